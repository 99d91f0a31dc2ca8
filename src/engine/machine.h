// ConcentratorMachine: one command at a time, answer time-outs, at most four transmissions, the
// endless polling cycle, and the dispatcher that turns window requests into states.
#pragma once

#include <cstdint>
#include <string_view>

namespace zmr {

class Console;

// State numbers. The numbers the device documentation names are kept; the others fill the gaps.
namespace State {
inline constexpr uint8_t Restart = 0;
inline constexpr uint8_t Connect = 1;
inline constexpr uint8_t ConnectWait = 2;
inline constexpr uint8_t ReadInformation = 3;
inline constexpr uint8_t ReadInformationReply = 4;
inline constexpr uint8_t UserCommand = 5;
inline constexpr uint8_t UserCommandReply = 6;
inline constexpr uint8_t ReadCalendar = 7;
inline constexpr uint8_t ReadCalendarReply = 8;
inline constexpr uint8_t PellionReadInformation = 9;
inline constexpr uint8_t PellionReadInformationReply = 10;
inline constexpr uint8_t ReadRemoteServer = 13;
inline constexpr uint8_t ReadRemoteServerReply = 14;
inline constexpr uint8_t ReadStatus = 15;
inline constexpr uint8_t ReadStatusReply = 16;
inline constexpr uint8_t ReadDiagnostics = 17;
inline constexpr uint8_t ReadDiagnosticsReply = 18;
inline constexpr uint8_t ConfigurationScanStart = 19;
inline constexpr uint8_t ConfigurationScanNext = 20;  // sends ReadConfiguration for the next slot
inline constexpr uint8_t ReadConfigurationReply = 21;
inline constexpr uint8_t ReadView = 22;
inline constexpr uint8_t ReadViewReply = 23;
inline constexpr uint8_t ReadCards = 24;
inline constexpr uint8_t ReadCardsReply = 25;
inline constexpr uint8_t IncrementCards = 26;
inline constexpr uint8_t IncrementCardsReply = 27;
inline constexpr uint8_t ReadVtgDiagnostics = 28;
inline constexpr uint8_t ReadVtgDiagnosticsReply = 29;
inline constexpr uint8_t ReadNozzleMap1 = 30;
inline constexpr uint8_t ReadNozzleMap1Reply = 31;
inline constexpr uint8_t ReadNozzleMap2 = 32;
inline constexpr uint8_t ReadNozzleMap2Reply = 33;
inline constexpr uint8_t ReadNozzleMap3 = 34;
inline constexpr uint8_t ReadNozzleMap3Reply = 35;
inline constexpr uint8_t ReadWirelessDiagnostics = 36;
inline constexpr uint8_t ReadWirelessDiagnosticsReply = 37;
inline constexpr uint8_t ReadFueling = 38;
inline constexpr uint8_t KvlServerTurn = 43;
inline constexpr uint8_t LoadCertificateBlock = 44;
inline constexpr uint8_t LoadCertificateBlockReply = 45;
inline constexpr uint8_t LoadCertificatePassword = 46;
inline constexpr uint8_t LoadCertificatePasswordReply = 47;
inline constexpr uint8_t Login = 48;
inline constexpr uint8_t LoginReply = 49;
inline constexpr uint8_t ReadCpiMap = 110;
inline constexpr uint8_t ReadCpiMapReply = 111;
inline constexpr uint8_t ReadPamMap = 112;
inline constexpr uint8_t ReadPamMapReply = 113;
inline constexpr uint8_t Wait = 116;
}  // namespace State

void RunConcentratorMachine(Console& c);
void StartPolling(Console& c);
void StopPolling(Console& c);
void ResetEngine(Console& c);
bool RequestDispatcher(Console& c);

uint32_t AnswerTimeout(const Console& c);
bool CountFailedAttempt(Console& c);
bool AnswerTimedOut(const Console& c);
bool AnswerPresent(Console& c);

// Pause, then continue with returnState.
void GoWait(Console& c, uint8_t returnState, uint32_t ms);
// The first state of a polling cycle for the connected model.
uint8_t CycleStart(const Console& c);
// Wait for the idle interval, then start the next cycle.
void WaitForNextCycle(Console& c);

// Engine errors go to the footer in red for 2500 ms.
void ShowEngineError(Console& c, std::string_view text);

// Sends a concentrator command whose payload is the given characters.
void SendCommand(Console& c, std::string_view payload);

}  // namespace zmr
