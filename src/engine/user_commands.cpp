/*
 * Carries a user command from the record in c.ZMR.userCommand to the concentrator and back, as two
 * states of the engine's machine. UserCommandSend checks the link and the access mode, builds the
 * payload with UserCommandWireForm, saves the link flags and forces traffic logging, sends, sets
 * AnswerDeadline and moves to State::UserCommandReply. UserCommandReply restores those flags,
 * waits for the answer or a timeout, and either retries or gives up. On an answer,
 * HandleReplyByCode fills the window that asked, and a labelled command's result is reported.
 */
#include "engine/user_commands.h"

#include <cstdio>
#include <string>

#include "engine/answer_fields.h"
#include "engine/console.h"
#include "engine/machine.h"
#include "engine/model_writer.h"
#include "engine/polling_reads.h"
#include "engine/report_result.h"
#include "engine/text_format.h"
#include "link/console_tick.h"
#include "link/frame.h"

namespace zmr {
namespace {

// Empties only the code and the label. The payload, length and numbers keep their old values until
// the next command writes them.
void ClearCommand(Console& c) {
  c.ZMR.userCommand.userCommandCode = 0;
  c.ZMR.userCommand.userCommandLabel.clear();
}

// A green separator in the traffic log after every user command.
void LogSeparator(Console& c) {
  if (!c.trafficLog) return;
  // One green segment of 15 tabs, then an empty line, so that consecutive commands stand apart in
  // the log.
  c.trafficLog->appendLine({LogSegment{std::string(15, '\t'), LogColour::Green, true, true}});
  c.trafficLog->appendLine({});
}

// The answer as the terminal shows it: from '>' to the last byte received, the echoed code as
// two upper-case digits.
std::string TerminalAnswerText(const LinkBuffer& link) {
  std::string text = FrameText(link, 0, link.rxLength);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  // Only an answer of 8 or more characters, after the line ends are removed, gets the replacement;
  // a shorter one is shown as received.
  if (text.size() >= 8) text.replace(6, 2, HexByteText(AnswerCode(link)));
  return text;
}

// Dispatches on the code of the command that was sent. Only these eight codes update a window, and
// every other code falls to default.
void HandleReplyByCode(Console& c, const LinkBuffer& link) {
  const UserCommandRecord& u = c.ZMR.userCommand;
  const uint8_t data0 = DataChar(link, 0);
  switch (u.userCommandCode) {
    case 0x0E:
      if (data0 == '0') {
        AppendWindowLog(c, WindowId::Identifiers, "Cartão Deletado Com Sucesso!", Colour::Blue);
      } else {
        AppendWindowLog(c, WindowId::Identifiers, "Erro ao Deletar Registro!", Colour::Red);
      }
      break;
    case 0x27: {
      const std::string_view data = AnswerData(link);
      // The first two data characters are skipped; data of two characters or fewer leaves rest
      // empty.
      const std::string_view rest = data.size() > 2 ? data.substr(2) : std::string_view();
      // Cut at every ';', keeping empty pieces: the fields have fixed places.
      std::vector<std::string> pieces;
      size_t start = 0;
      // With <=, an empty rest gives one empty piece and a trailing ';' gives a final empty piece.
      // For example, "a;b;;c" gives a, b, an empty piece and c.
      while (start <= rest.size()) {
        const size_t stop = std::min(rest.find(';', start), rest.size());
        pieces.emplace_back(rest.substr(start, stop - start));
        start = stop + 1;
      }
      // A record counts as valid only with more than seven pieces (at least seven ';') and a first
      // character other than CR. Only pieces 1 and 2 are shown.
      if (pieces.size() > 7 && !rest.empty() && rest[0] != '\r') {
        AppendWindowLog(c, WindowId::Identifiers, pieces[1] + "  |  " + pieces[2], Colour::Blue);
      } else {
        AppendWindowLog(c, WindowId::Identifiers, "Registro Invalido !", Colour::Red);
      }
      break;
    }
    case 0x05: {
      // The fourth payload character picks the follow-up window, and the first two characters are
      // taken as the nozzle. Any other value opens nothing.
      const uint8_t kind = u.userCommandPayload[3];
      if (kind == '3' || kind == '7') {
        const std::string nozzle(u.userCommandPayload.begin(), u.userCommandPayload.begin() + 2);
        SetText(c, WindowId::Price, "Lbl_BeakPrice", nozzle);
        if (c.uiShell) c.uiShell->showWindow(WindowId::Price, true);
      } else if (kind == '4' || kind == '8') {
        // The nozzle information window fills itself from this answer once it exists.
        if (c.uiShell) c.uiShell->showWindow(WindowId::NozzleInfo, true);
      }
      break;
    }
    case 0x24: {
      // True only when the payload is exactly 16 characters, all '0'.
      bool allZero = u.userCommandLength == 16;
      for (int i = 0; allZero && i < 16; ++i) allZero = u.userCommandPayload[static_cast<size_t>(i)] == '0';
      if (data0 == '0' && allZero) {
        ShowWarningBox(c, " O próximo cartão comum lido será transformado em 'MASTER'\r\n" +
                              std::string(40, '#'));
      }
      break;
    }
    case 0x0D: {
      const std::string card(u.userCommandPayload.begin(),
                             u.userCommandPayload.begin() + std::min<int>(16, u.userCommandLength));
      // Success is judged only by the answer being longer than 5 bytes, not by its data.
      if (link.rxLength > 5) {
        AppendWindowLog(c, WindowId::Identifiers, "Cartão " + card + " Gravado com sucesso !",
                        Colour::Green);
      } else {
        AppendWindowLog(c, WindowId::Identifiers, "Erro na gravação do Cartão " + card + " !!",
                        Colour::Red);
      }
      break;
    }
    case 0xA1:
      SetText(c, WindowId::Terminal, "Edt_ManualRx", TerminalAnswerText(link));
      break;
    case 0xA3:
      SetText(c, WindowId::Terminal, "Edt_AnswerCommandProtocol", TerminalAnswerText(link));
      break;
    case 0xA2:
      SetText(c, WindowId::Terminal, "Edt_PresetRx", data0 == '0' ? "Sucesso!" : "Falha!");
      break;
    default:
      break;
  }
}

}  // namespace

// The only five codes allowed in read-only mode; UserCommandSend refuses every other code in that
// mode.
bool AllowedReadOnly(uint8_t code) {
  return code == 0x05 || code == 0x0D || code == 0x0E || code == 0x17 || code == 0x27;
}

bool UserCommandWireForm(const Console& c, std::string& payload) {
  const UserCommandRecord& u = c.ZMR.userCommand;
  const uint8_t code = u.userCommandCode;
  // At most 200 characters, and never more than userCommandLength.
  const std::string raw(u.userCommandPayload.begin(),
                        u.userCommandPayload.begin() + std::min<size_t>(u.userCommandLength, 200));
  switch (code) {
    case 0x07:
      // With number1 3 and number2 150, this gives "07030150" on firmware 608 or below and
      // "0703000150" on later firmware. A number wider than its field keeps all its digits.
      payload = HexByteText(code) + DecimalText(u.userCommandNumber1, 2) +
                DecimalText(u.userCommandNumber2, c.ZMR.firmwareVersion <= 608 ? 4 : 6);
      return true;
    case 0x09:
      // With number1 7, text1 "AB" and number2 1, this gives "0907AB130".
      payload = HexByteText(code) + DecimalText(u.userCommandNumber1, 2) + u.userCommandText1 +
                DecimalText(u.userCommandNumber2, 1) + HexByteText(0x30);
      return true;
    case 0x20:
      payload = HexByteText(code) + DecimalText(u.userCommandNumber1, 3);
      return true;
    case 0x31:
      payload = HexByteText(code) + DecimalText(u.userCommandNumber1, 2) + u.userCommandText1 +
                DecimalText(u.userCommandNumber2, 1) + u.userCommandText2;
      return true;
    case 0x32:
      payload = HexByteText(code) + u.userCommandText1;
      return true;
    case 0xA1:
    case 0xA2:
      payload = raw;
      return true;
    case 0xA3:
      // The typed frame as it is. UserCommandSend writes it straight into the buffer instead of
      // going through SendCommand.
      payload = u.userCommandText1;
      return true;
    case 0x05: case 0x0A: case 0x0D: case 0x0E: case 0x13: case 0x16: case 0x17: case 0x19:
    case 0x1C: case 0x1D: case 0x1E: case 0x21: case 0x23: case 0x24: case 0x27: case 0x29:
      // The code as two hex digits, then the stored payload unchanged: 0x0E with "1234" gives
      // "0E1234".
      payload = HexByteText(code) + raw;
      return true;
    default:
      return false;
  }
}

void UserCommandSend(Console& c) {
  ZmrRecord& z = c.ZMR;
  UserCommandRecord& u = z.userCommand;
  // Unlike the two refusals below, this path leaves the record uncleared.
  if (!IsLinkUp(c)) {
    z.state = State::Connect;
    return;
  }
  if (c.consoleState.AccessMode == Access::ReadOnly && !AllowedReadOnly(u.userCommandCode)) {
    ShowEngineError(c, "No modo somente leitura você não possui permissão para executar o comando '" +
                           u.userCommandLabel + "'...");
    ClearCommand(c);
    GoWait(c, State::ConnectWait, z.IdleInterval);
    return;
  }
  std::string payload;
  if (!UserCommandWireForm(c, payload)) {
    ShowEngineError(c, "Comando desconhecido...");
    ClearCommand(c);
    GoWait(c, State::Connect, z.IdleInterval);
    return;
  }
  // A user command is always logged, whatever the terminal's view.
  SaveLinkFlags(c);
  c.COM_HW.flags |= LinkFlag::LogTraffic;
  c.COM_HW.flags &= static_cast<uint8_t>(~(LinkFlag::DebugView | LinkFlag::QuietPoll));
  if (u.userCommandCode == 0xA3) {
    // A typed frame goes out exactly as typed. Both sides are emptied so that neither the previous
    // command's bytes nor its answer are taken for this one's.
    LinkBuffer& link = *ActiveLink(c);
    ResetTransmit(c);
    ResetReceive(link);
    PutText(c, payload);
    SendBuffer(c);
  } else {
    SendCommand(c, payload);
  }
  z.AnswerDeadline = ConsoleTick(c) + AnswerTimeout(c);
  z.state = State::UserCommandReply;
}

void UserCommandReply(Console& c) {
  ZmrRecord& z = c.ZMR;
  UserCommandRecord& u = z.userCommand;
  const LinkBuffer* link = ActiveLink(c);
  // Restored on every call, including the calls still waiting for the answer.
  RestoreLinkFlags(c);
  if (!(link->status & LinkStatus::AnswerPresent)) {
    if (!AnswerTimedOut(c)) return;
    // While CountFailedAttempt returns false, the state goes back to State::UserCommand with the
    // record intact; only a true result abandons the command.
    if (!CountFailedAttempt(c)) {
      z.state = State::UserCommand;
      return;
    }
    ShowEngineError(c, "Erro: ZelMarion não respondeu ao comando solicitado pelo usuário...");
    ClearCommand(c);
    GoWait(c, State::Connect, z.IdleInterval);
    return;
  }
  if (AnswerCode(*link) != u.userCommandCode && CountFailedAttempt(c)) {
    ShowEngineError(c, "Erro ao executar comando do usuário...");
    ClearCommand(c);
    GoWait(c, State::ConnectWait, z.IdleInterval);
    return;
  }
  z.RetryCounter = 0;
  ClearStatusMessage(c);
  HandleReplyByCode(c, *link);
  // Only labelled commands report on the status line. The second data character is passed as both
  // status and code, so the colour and ReportResult's result agree; that result is not used.
  if (!u.userCommandLabel.empty()) {
    const char result = static_cast<char>(DataChar(*link, 1));
    ReportResult(c, "Configuração do usuário '" + u.userCommandLabel + "': ", result, result,
                 ResultPlace::StatusLine);
  }
  // The record is cleared only after HandleReplyByCode, which still reads its code and payload.
  ClearCommand(c);
  WaitForNextCycle(c);
  LogSeparator(c);
}

}  // namespace zmr
