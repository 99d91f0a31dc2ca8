/*
 * Drives the concentrator conversation as a state machine kept in c.ZMR. RunConcentratorMachine
 * runs Step up to four times per engine tick. Step hands each state to the connect, pause,
 * wireless-server, user-command, certificate and login handlers, and passes any other state below
 * Wait to RunPollingState. Pauses go through GoWait, which sets ReturnState and WaitDeadline.
 * While a pause lasts, RequestDispatcher turns window request flags into states, taking the first
 * set flag in kDispatchOrder that has a state. RetryCounter is shared by CountFailedAttempt and
 * cleared whenever a request starts or a connection settles.
 */
#include "engine/machine.h"

#include <string>

#include "engine/access_mode.h"
#include "engine/answer_fields.h"
#include "engine/certificate.h"
#include "engine/console.h"
#include "engine/model_writer.h"
#include "engine/polling_reads.h"
#include "engine/user_commands.h"
#include "link/connect_procedure.h"
#include "link/console_tick.h"
#include "link/frame.h"

namespace zmr {
namespace {

// Engine timer interval passed to setInterval right after a connection step succeeds;
// CalendarReply replaces it with the polling interval once the first calendar answer arrives.
constexpr int kTickFirstExchanges = 1;
// Time on ConsoleTick between a finished connect step and the check of the link.
constexpr uint32_t kConnectSettleMs = 250;

// Without a timer service attached this does nothing, so the engine can still step.
void SetEngineInterval(Console& c, int ms) {
  if (c.timers) c.timers->setInterval(TimerId::StateMachine, ms);
}

// The main window's connected look: the menus follow whether a user is logged in on the device.
void ShowConnectedState(Console& c) {
  if (c.ZMR.RequestFlags & Request::DeviceLoggedIn) {
    EnableEditCommands(c);
  } else {
    EnableReadOnlyCommands(c);
  }
  // The connect window is hidden only after a connection has settled with the link up.
  if (c.uiShell) c.uiShell->showWindow(WindowId::Connect, false);
}

// A step that reports not done leaves the state at Connect, so it is tried again on the next tick.
// A step that reports done sets the fast interval and the settle deadline.
void StepConnect(Console& c) {
  if (!RunConnectStep(c)) return;
  SetEngineInterval(c, kTickFirstExchanges);
  c.ZMR.WaitDeadline = ConsoleTick(c) + kConnectSettleMs;
  c.ZMR.state = State::ConnectWait;
}

// Returns at once until the settle deadline passes. A link still down goes back to Connect. A link
// that is up shows the menus, clears RetryCounter and starts a polling cycle.
void StepConnectWait(Console& c) {
  if (!DeadlinePassed(ConsoleTick(c), c.ZMR.WaitDeadline)) return;
  if (!IsLinkUp(c)) {
    c.ZMR.state = State::Connect;
    return;
  }
  ShowConnectedState(c);
  c.ZMR.RetryCounter = 0;
  c.ZMR.state = CycleStart(c);
}

// Window requests are checked on every tick of a pause, so a request can replace the pause before
// it ends. When the deadline passes, ReturnState becomes the state, except that a ReturnState of
// Wait becomes Restart so the pause cannot repeat itself. QuietPoll is cleared on both paths.
void StepWait(Console& c) {
  ZmrRecord& z = c.ZMR;
  if (DeadlinePassed(ConsoleTick(c), z.WaitDeadline)) {
    if (z.ReturnState == State::Wait) {
      z.state = State::Restart;
      z.ReturnState = 0;
    } else {
      z.state = z.ReturnState;
    }
    c.COM_HW.flags &= static_cast<uint8_t>(~LinkFlag::QuietPoll);
    return;
  }
  RequestDispatcher(c);
}

// An answer of 2 keeps the server's turn until WaitDeadline passes; EndFuelingReads sets that
// deadline 5000 ms ahead. After it passes, QuietPoll is cleared and a new cycle starts. Any other
// answer, or no server attached, pauses for the idle interval before the next cycle.
void StepKvlServerTurn(Console& c) {
  const int answer = c.wirelessServer ? c.wirelessServer->step() : 0;
  if (answer == 2) {
    if (!DeadlinePassed(ConsoleTick(c), c.ZMR.WaitDeadline)) return;
    c.COM_HW.flags &= static_cast<uint8_t>(~LinkFlag::QuietPoll);
    c.ZMR.state = CycleStart(c);
    return;
  }
  WaitForNextCycle(c);
}

}  // namespace

// Ethernet answers are awaited 500 ms; every other connection kind waits 1000 ms.
uint32_t AnswerTimeout(const Console& c) {
  return c.COM_HW.kind == ConnectionKind::Ethernet ? 500 : 1000;
}

// Returns true on the fourth consecutive failure. With RetryCounter at 0, 1 and 2 it counts up and
// returns false. At 3 it resets to 0 and returns true. With the first try, that allows four
// transmissions.
bool CountFailedAttempt(Console& c) {
  const bool giveUp = c.ZMR.RetryCounter >= 3;
  c.ZMR.RetryCounter = giveUp ? 0 : static_cast<uint16_t>(c.ZMR.RetryCounter + 1);
  return giveUp;
}

bool AnswerTimedOut(const Console& c) { return DeadlinePassed(ConsoleTick(c), c.ZMR.AnswerDeadline); }

bool AnswerPresent(Console& c) {
  const LinkBuffer* link = ActiveLink(c);
  return link && (link->status & LinkStatus::AnswerPresent);
}

// StepWait moves to returnState once ms have elapsed on ConsoleTick; until then requests may take
// over.
void GoWait(Console& c, uint8_t returnState, uint32_t ms) {
  c.ZMR.ReturnState = returnState;
  c.ZMR.WaitDeadline = ConsoleTick(c) + ms;
  c.ZMR.state = State::Wait;
}

// A model text of "Pel" starts each cycle with the other information command; every other model
// starts with ReadInformation.
uint8_t CycleStart(const Console& c) {
  return c.ZMR.modelText == "Pel" ? State::PellionReadInformation : State::ReadInformation;
}

void WaitForNextCycle(Console& c) { GoWait(c, CycleStart(c), c.ZMR.IdleInterval); }

void ShowEngineError(Console& c, std::string_view text) {
  ShowStatusMessage(c, text, Colour::Red, 2500);
}

void SendCommand(Console& c, std::string_view payload) {
  BeginFrame(c);
  PutText(c, payload);
  EndFrameAndSend(c);
}

void StartPolling(Console& c) { c.ZMR.RequestFlags |= Request::PollingEnabled; }

// With the flag cleared, Restart stays where it is and the information sends fall back to Restart.
void StopPolling(Console& c) {
  c.ZMR.RequestFlags &= ~Request::PollingEnabled;
  c.COM_HW.tries = 4;  // no further connection attempts
}

// Replaces the whole record. It then marks every pump slot's unknown field as 0xFF until
// ConfigurationReply writes 0, and takes the idle interval from the window slider.
void ResetEngine(Console& c) {
  c.ZMR = ZmrRecord{};
  for (PumpSlot& slot : c.ZMR.pumps) slot.unknown = 0xFF;
  c.ZMR.modelKind = 0;
  c.ZMR.IdleInterval = static_cast<uint16_t>(c.ui.idleIntervalSlider);
}

namespace {

// One dispatcher row: the request flag, the state it starts, an optional setup run before entering
// it, and whether the flag stays set after dispatch.
struct Dispatch {
  uint32_t flag;
  uint8_t state;  // 0: the request's states come with a later feature; its flag waits
  void (*prepare)(Console&) = nullptr;
  bool keepsFlag = false;
};

// Certificate loads always start from offset 0.
void StartCertificateLoad(Console& c) { c.ZMR.certificate.certificateOffset = 0; }

// Logging off loads an erased certificate; the flag stays until the logoff's answer.
void StartLogoff(Console& c) {
  c.ZMR.certificate.certificateOffset = 0;
  c.ZMR.certificate.certificateBuffer.fill('U');
}

// In the order the dispatcher examines them: the first set flag wins.
constexpr Dispatch kDispatchOrder[] = {
    {Request::LoadCertificateBlock, State::LoadCertificateBlock, StartCertificateLoad},
    {Request::LoadCertificatePassword, State::LoadCertificatePassword, StartCertificateLoad},
    {Request::SendPumpConfigurationStart, 0},
    {Request::UnconfigurePumps, 0},
    {Request::Logoff, State::LoadCertificateBlock, StartLogoff, true},
    {Request::SetNetworkId, 0},
    {Request::BootStart, 0},
    {Request::BootErase, 0},
    {Request::ReadFile, 0},
    {Request::Import, 0},
    {Request::UserCommand, State::UserCommand},
    {Request::DisableDhcp, 0},
    {Request::SetServerIp, 0},
    {Request::SetServerUrl, 0},
    {Request::SetMqttServer, 0},
    {Request::SetCloudServer, 0},
    {Request::ReadCloudInfo, 0},
    {Request::ReadCloudServer, 0},
    {Request::ReadRemoteServer, State::ReadRemoteServer},
    {Request::SetFuelingPointer, 0},
    {Request::ReadFuelingPointers, 0},
};

}  // namespace

// Returns true only when it changed the state. Rows whose state is 0 are skipped and their flags
// stay set, so a later row can still win. Example: with Logoff and UserCommand both set, Logoff
// wins; it keeps its flag, fills the buffer and enters LoadCertificateBlock, while UserCommand
// waits for a later call.
bool RequestDispatcher(Console& c) {
  ZmrRecord& z = c.ZMR;
  for (const Dispatch& d : kDispatchOrder) {
    if (!(z.RequestFlags & d.flag) || d.state == 0) continue;
    if (!d.keepsFlag) z.RequestFlags &= ~d.flag;
    if (d.prepare) d.prepare(c);
    z.RetryCounter = 0;
    z.state = d.state;
    return true;
  }
  return false;
}

namespace {

// Restart waits there until polling is enabled. Any unlisted state above Wait, or one
// RunPollingState does not recognise, falls back to Restart.
void Step(Console& c) {
  ZmrRecord& z = c.ZMR;
  switch (z.state) {
    case State::Restart:
      if (z.RequestFlags & Request::PollingEnabled) z.state = State::Connect;
      return;
    case State::Connect:
      StepConnect(c);
      return;
    case State::ConnectWait:
      StepConnectWait(c);
      return;
    case State::Wait:
      StepWait(c);
      return;
    case State::KvlServerTurn:
      StepKvlServerTurn(c);
      return;
    case State::UserCommand:
      UserCommandSend(c);
      return;
    case State::UserCommandReply:
      UserCommandReply(c);
      return;
    case State::LoadCertificateBlock:
      CertificateBlockSend(c);
      return;
    case State::LoadCertificateBlockReply:
      CertificateBlockReply(c);
      return;
    case State::LoadCertificatePassword:
      CertificatePasswordSend(c);
      return;
    case State::LoadCertificatePasswordReply:
      CertificatePasswordReply(c);
      return;
    case State::Login:
      LoginSend(c);
      return;
    case State::LoginReply:
      LoginReply(c);
      return;
    default:
      if (z.state > State::Wait || !RunPollingState(c)) z.state = State::Restart;
      return;
  }
}

// States that only decide where to go next. Entering one, or leaving a pause that has ended,
// goes on at once instead of spending a whole engine tick on a step that does nothing.
bool GoesOnAtOnce(uint8_t from, uint8_t to) {
  // Leaving Wait always continues at once, whatever the target, so the command a pause returns to
  // is sent on the same tick.
  return from == State::Wait || to == State::ConfigurationScanStart ||
         to == State::KvlServerTurn || to == State::ReadFueling;
}

}  // namespace

// Nothing runs without an active link. At most four steps run per call. The loop stops after a
// step that sent a frame, left the state unchanged, or made a transition GoesOnAtOnce rejects.
// Example: ReadWirelessDiagnosticsReply moving to ReadFueling continues, and ReadFueling ending in
// KvlServerTurn continues again.
void RunConcentratorMachine(Console& c) {
  if (!ActiveLink(c)) return;
  for (int i = 0; i < 4; ++i) {
    const uint8_t before = c.ZMR.state;
    const uint32_t sent = c.framesSent;
    Step(c);
    // Still one command per step: a step that sent something ends here.
    if (c.framesSent != sent || c.ZMR.state == before) return;
    if (!GoesOnAtOnce(before, c.ZMR.state)) return;
  }
}

}  // namespace zmr
