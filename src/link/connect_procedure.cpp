/*
 * Connects to a concentrator one step per engine tick and tears the link down again.
 * RunConnectStep picks SerialStep or EthernetStep by link kind. Each keeps its place in
 * COM_HW.connectStep and returns true only on the tick the link comes up. Both steps draw pauses
 * from a single pausing flag and pauseUntil in c.connect, so only one pause can run at a time, and
 * a path that starts a new pause clears the flag first. ConnectSerial and ConnectEthernet set this
 * state and start the engine timer, whose ticks drive the steps. CloseLink and Disconnect end a
 * connection. The socket event handlers set and clear the SocketError bit that EthernetStep reads.
 */
#include "link/connect_procedure.h"

#include <algorithm>
#include <string>

#include "engine/access_mode.h"
#include "engine/console.h"
#include "engine/device_model.h"
#include "engine/machine.h"
#include "engine/model_writer.h"
#include "link/console_tick.h"
#include "link/frame.h"

namespace zmr {
namespace {

// Each socket open gets 6 s to connect before it counts as a failed attempt.
constexpr uint32_t kAttemptMs = 6000;
// How long the failure text stays up before the window goes back to the Ethernet page.
constexpr uint32_t kFailureShownMs = 2000;
// Short settling time after the socket is recreated following an error, before a new open is
// tried.
constexpr uint32_t kAfterSocketErrorMs = 50;
// How long the search waits on a port that another program holds before it moves on. Long
// enough for a technician to close the other program, short enough not to look hung.
constexpr uint32_t kBusyPortWaitMs = 5000;

void SetInfo(Console& c, std::string text) {
  SetText(c, WindowId::Connect, "Lbl_ConnectionInfo", std::move(text));
}

// Announces only on a real change, so repeated calls from every tick don't flood the model
// listeners.
void ShowPage(Console& c, ConnectPage page) {
  if (c.model.connectPage == page) return;
  c.model.connectPage = page;
  Announce(c, ModelSection::ConnectPage);
}

void ShowConnectWindow(Console& c) {
  if (c.uiShell) c.uiShell->showWindow(WindowId::Connect, true);
}

// A pause of the procedure: false while it lasts.
bool PauseOver(Console& c, uint32_t ms) {
  ConnectProcedure& p = c.connect;
  if (!p.pausing) {
    p.pausing = true;
    p.pauseUntil = ConsoleTick(c) + ms;
    return false;
  }
  if (!DeadlinePassed(ConsoleTick(c), p.pauseUntil)) return false;
  p.pausing = false;
  return true;
}

// Names and kinds are rebuilt as parallel lists that share one index. With no serial-port service,
// both stay empty and portCount is 0.
void EnumerateSerialPorts(Console& c) {
  ComHw& hw = c.COM_HW;
  hw.portNames.clear();
  hw.portKinds.clear();
  if (c.serialPorts) {
    for (const SerialPortInfo& port : c.serialPorts->enumerate()) {
      hw.portNames.push_back(port.name);
      hw.portKinds.push_back(port.kind);
    }
  }
  hw.portCount = static_cast<int32_t>(hw.portNames.size());
}

// Wraps past the last port. With 3 ports, index 2 becomes 3, which wraps to 0.
void NextPort(Console& c) {
  ComHw& hw = c.COM_HW;
  if (++hw.portIndex >= hw.portCount) {
    hw.portIndex = 0;
    hw.connectStep = 0;
  }
}

// A port that is already closed, or has no service, only clears serialOpen. A close that fails
// stops the engine's timers and raises a fatal error instead of carrying on with a stuck port.
void CloseSerialLink(Console& c) {
  if (!c.serialPorts || !c.serialPorts->isOpen()) {
    c.COM_HW.serialOpen = 0;
    return;
  }
  if (c.serialPorts->close()) {
    c.COM_HW.serialOpen = 0;
    return;
  }
  if (c.timers) {
    c.timers->stop(TimerId::Housekeeping);
    c.timers->stop(TimerId::StateMachine);
    c.timers->stop(TimerId::UartFind);
  }
  if (c.uiShell) {
    c.uiShell->fatalError("   A comunicação da porta " + c.COM_HW.serialPortName +
                          " parou de funcionar \r\ne o KvlManager não consegue encerrá-la...\r\n\r\n"
                          ">>>> O aplicativo será automaticamente fechado <<<<");
  }
}

// Only a connected socket shows the closing page. The window is hidden and the previous page is
// restored in the same call.
void CloseEthernetLink(Console& c) {
  EthernetSocket* socket = c.ethernetSocket;
  if (!socket) return;
  if (socket->isConnected()) {
    // The closing page is shown while the socket goes down; nothing waits for it, and the window
    // goes back to the page it showed before.
    const ConnectPage before = c.model.connectPage;
    SetText(c, WindowId::Connect, "Lbl_Close", "Fechando conexão");
    ShowPage(c, ConnectPage::Finish);
    socket->deactivate();
    if (c.uiShell) c.uiShell->showWindow(WindowId::Connect, false);
    ShowPage(c, before);
  }
  // Deactivation also covers a socket that is active but not connected, such as one still opening.
  socket->deactivate();
}

// Steps: 0 closes a port left open or enumerates; 1 waits for ports; 2 takes the port name and
// advances the index; 3 opens; 5 drains and reports success; 6 waits on a busy port. Any other
// value restarts at 0.
bool SerialStep(Console& c) {
  ComHw& hw = c.COM_HW;
  switch (hw.connectStep) {
    case 0:
      ShowConnectWindow(c);
      // A port still open from an earlier cycle is closed first and the engine tick is set back to
      // 100 ms. CloseLink also sets the engine state to Restart.
      if (hw.serialOpen) {
        hw.serialOpen = 0;
        if (c.timers) c.timers->setInterval(TimerId::StateMachine, 100);
        CloseLink(c);
      } else {
        SetInfo(c, "Conectando ... ");
        EnumerateSerialPorts(c);
      }
      hw.connectStep = 1;
      return false;
    case 1: {
      EnumerateSerialPorts(c);
      // Stays in step 1, enumerating again every tick, until some port appears.
      if (hw.portCount == 0) return false;
      // The list may have shrunk since the index was set, so an index out of range starts over at
      // the first port.
      if (hw.portIndex < 0 || hw.portIndex >= hw.portCount) hw.portIndex = 0;
      const std::string& name = hw.portNames[static_cast<size_t>(hw.portIndex)];
      SetInfo(c, "Conectando...\r\nTentativa na porta " + name);
      // The port is present: it comes from the list just read.
      hw.connectStep = 2;
      return false;
    }
    case 2:
      hw.serialOpen = 0;
      if (hw.portIndex < 0 || hw.portIndex >= hw.portCount) {
        hw.connectStep = 0;
        return false;
      }
      hw.serialPortName = hw.portNames[static_cast<size_t>(hw.portIndex)];
      // Advancing before the open means a failed or busy port is followed by the next one on the
      // next cycle. A manual pick is only where the search starts.
      NextPort(c);
      hw.connectStep = 3;
      return false;
    case 3: {
      // Always opened at 9600 baud. A missing serial service counts as a plain failure.
      const int result =
          c.serialPorts ? c.serialPorts->open(hw.serialPortName, 9600) : OpenResult::Failed;
      if (result == OpenResult::Ok) {
        c.model.footer.portLabel = "Porta: " + hw.serialPortName;
        Announce(c, ModelSection::Footer);
        hw.serialOpen = 1;
        hw.serialBaud = 9600;
        hw.connectStep = 5;
      } else if (result == OpenResult::Busy) {
        // A busy port gets a fresh 5 s wait, so any pause left running is dropped.
        c.connect.waitCount = 0;
        c.connect.pausing = false;
        hw.connectStep = 6;
      } else {
        hw.connectStep = 0;
      }
      return false;
    }
    case 5:
      // The port is drained before success is reported, and the step resets so a later search
      // starts clean.
      if (c.serialPorts) c.serialPorts->drain();
      hw.connectStep = 0;
      return true;
    case 6:
      ++c.connect.waitCount;
      // After the wait the search restarts at step 0. portIndex already points past the busy port.
      if (PauseOver(c, kBusyPortWaitMs)) hw.connectStep = 0;
      return false;
    default:
      hw.connectStep = 0;
      return false;
  }
}

std::string AttemptText(const Console& c) {
  return "Conectando" + c.connect.connectingDots + "\r\nIp: " + c.COM_HW.hostIp +
         " Porta: " + std::to_string(c.COM_HW.tcpPort) +
         " Tentativa: " + std::to_string(c.COM_HW.tries);
}

// Steps: 0 recovers from socket errors and opens; 1 waits for the connection; 4 shows the failure
// and returns to the Ethernet page. Without a socket the procedure does not advance.
bool EthernetStep(Console& c) {
  ComHw& hw = c.COM_HW;
  EthernetSocket* socket = c.ethernetSocket;
  if (!socket) return false;
  switch (hw.connectStep) {
    case 0:
      ShowConnectWindow(c);
      if (c.ethernetLink.status & LinkStatus::SocketError) {
        // The socket is recreated only on the first pass of the error pause, while pausing is
        // still false, not on every tick of it.
        if (!c.connect.pausing) {
          socket->recreate();
          SetText(c, WindowId::Connect, "Lbl_TcpErrorCode", "");
        }
        if (!PauseOver(c, kAfterSocketErrorMs)) return false;
        c.ethernetLink.status &= static_cast<uint8_t>(~LinkStatus::SocketError);
      }
      // A socket still active from an earlier attempt is left alone until its deadline passes,
      // then deactivated. The new open happens on a later tick.
      if (socket->isActive()) {
        if (DeadlinePassed(ConsoleTick(c), c.connect.connectDeadline)) socket->deactivate();
        return false;
      }
      SetInfo(c, AttemptText(c));
      ShowPage(c, ConnectPage::Start);
      socket->open(hw.hostIp, hw.tcpPort);
      c.connect.connectDeadline = ConsoleTick(c) + kAttemptMs;
      hw.connectStep = 1;
      return false;
    case 1:
      if (socket->isConnected()) {
        SetInfo(c, "Conectado!");
        hw.connectStep = 0;
        return true;
      }
      // A timeout or a socket error ends the attempt, and step 0 opens again on the next tick.
      if (DeadlinePassed(ConsoleTick(c), c.connect.connectDeadline) ||
          (c.ethernetLink.status & LinkStatus::SocketError)) {
        socket->deactivate();
        hw.connectStep = 0;
        // ConnectEthernet sets tries to 1, so the three failed attempts raise it to 2, 3 and 4,
        // and the third failure ends the procedure.
        if (++hw.tries >= 4) {
          SetInfo(c, "Falha de Conexão...\r\n");
          ResetToDisconnected(c);
          hw.flags &= static_cast<uint8_t>(~LinkFlag::FromDiscovery);
          // Clears the pause so the failure text gets its full 2 s.
          c.connect.pausing = false;
          hw.connectStep = 4;
        }
        return false;
      }
      // The dots cycle from "." to "....." and back, one per tick while waiting.
      if (c.connect.connectingDots.size() < 5) {
        c.connect.connectingDots += ".";
      } else {
        c.connect.connectingDots = ".";
      }
      SetInfo(c, AttemptText(c));
      return false;
    case 4:
      if (!PauseOver(c, kFailureShownMs)) return false;
      // Once the failure has been shown, the link is closed and polling stops.
      CloseLink(c);
      StopPolling(c);
      hw.connectStep = 0;
      ShowPage(c, ConnectPage::Ethernet);
      return false;
    default:
      hw.connectStep = 0;
      return false;
  }
}

// Both connect buttons leave the terminal running at its shortest useful interval.
void PrepareTerminalForConnection(Console& c) {
  SetVisible(c, WindowId::Terminal, "GB_Warning", false);
  SetText(c, WindowId::Terminal, "Btn_PlayPause", "Pausar Terminal");
  SetValue(c, WindowId::Terminal, "TrackBar1", 50);
  SetIdleInterval(c, 50);
}

// The engine's state-machine timer ticks every 100 ms; these ticks drive RunConnectStep.
void StartEngineTimer(Console& c) {
  if (!c.timers) return;
  c.timers->setInterval(TimerId::StateMachine, 100);
  c.timers->start(TimerId::StateMachine);
}

}  // namespace

bool RunConnectStep(Console& c) {
  switch (c.COM_HW.kind) {
    case ConnectionKind::Serial:
      return SerialStep(c);
    case ConnectionKind::Ethernet:
      return EthernetStep(c);
    default:
      // An unknown link kind resets the step and never reports a connection.
      c.COM_HW.connectStep = 0;
      return false;
  }
}

void CloseLink(Console& c) {
  // The engine is put into Restart before the link closes. Clearing wirelessStartupDone makes the
  // next connection send the wireless start-up again.
  c.ZMR.state = State::Restart;
  c.ZMR.wirelessStartupDone = false;
  // Any kind other than serial is closed as Ethernet.
  if (c.COM_HW.kind == ConnectionKind::Serial) {
    CloseSerialLink(c);
  } else {
    CloseEthernetLink(c);
  }
}

void Disconnect(Console& c) {
  // Polling is switched off first, so no further request is queued while the link goes down.
  c.ZMR.RequestFlags &= ~Request::PollingEnabled;
  ResetToDisconnected(c);
  ResetNozzleCells(c);
  if (c.timers) {
    c.timers->stop(TimerId::StateMachine);
    c.timers->setInterval(TimerId::StateMachine, 100);
    c.timers->stop(TimerId::UartFind);
  }
  CloseLink(c);
  if (c.uiShell) c.uiShell->showWindow(WindowId::Certificate, false);
}

void SetIdleInterval(Console& c, int ms) {
  // Clamped to 10–5000 ms: 3 becomes 10 and 8000 becomes 5000.
  c.ui.idleIntervalSlider = std::clamp(ms, 10, 5000);
  c.ZMR.IdleInterval = static_cast<uint16_t>(c.ui.idleIntervalSlider);
  // In the Wait state, the deadline is set to now so the current pause ends at once instead of
  // running out the old interval.
  if (c.ZMR.state == State::Wait) c.ZMR.WaitDeadline = ConsoleTick(c);
}

void ConnectSerial(Console& c, bool manual, int portIndex) {
  ComHw& hw = c.COM_HW;
  // CloseLink dispatches on hw.kind, so an open Ethernet link must be closed before kind is
  // switched to Serial.
  if (hw.kind == ConnectionKind::Ethernet && IsLinkUp(c)) CloseLink(c);
  hw.flags |= LinkFlag::LogTraffic;
  StartPolling(c);
  hw.appMode = AppMode::Concentrator;
  hw.kind = ConnectionKind::Serial;
  // The automatic search always starts at the first port.
  hw.portIndex = manual ? portIndex : 0;
  hw.connectStep = 0;
  if (manual) {
    c.ZMR.RequestFlags |= Request::ManualSerialPort;
  } else {
    c.ZMR.RequestFlags &= ~Request::ManualSerialPort;
  }
  StartEngineTimer(c);
  PrepareTerminalForConnection(c);
  if (c.timers) c.timers->stop(TimerId::UartFind);
  ShowPage(c, ConnectPage::Start);
}

void ConnectEthernet(Console& c, const std::string& host, int port) {
  ComHw& hw = c.COM_HW;
  // Same order as in ConnectSerial: an open serial link is closed while kind still says Serial.
  if (hw.kind == ConnectionKind::Serial && IsLinkUp(c)) CloseLink(c);
  hw.flags |= LinkFlag::LogTraffic;
  hw.flags &= static_cast<uint8_t>(~LinkFlag::FromDiscovery);
  // Starts the attempt count at 1, so three attempts are made before the failure path.
  hw.tries = 1;
  hw.connectStep = 0;
  hw.tcpPort = port;
  StartPolling(c);
  hw.appMode = AppMode::Concentrator;
  hw.kind = ConnectionKind::Ethernet;
  hw.hostIp = host;
  // Runs with kind already set to Ethernet, so it closes any socket left over.
  CloseLink(c);  // a leftover connection is dropped
  StartEngineTimer(c);
  PrepareTerminalForConnection(c);
  ShowPage(c, ConnectPage::Start);
}

// Maps Winsock error codes to Portuguese descriptions. Any other code is returned as its number in
// text.
std::string SocketErrorText(int code) {
  switch (code) {
    case 10004:
      return "Chamada de função interrompida. Esse erro é retornado quando um socket é fechado ou "
             "um processo é encerrado, em uma operação de Winsock pendente para que socket.  ";
    case 10013:
      return "Permissão negada. Foi feita uma tentativa de acesso a um soquete de uma maneira "
             "proibida por suas permissões de acesso.";
    case 10014:
      return "Bad endereço. O sistema detectou um endereço de ponteiro inválido ao tentar usar um "
             "argumento de ponteiro de uma chamada. Este erro ocorre quando uma aplicação transmite "
             "um valor de apontador inválido, ou, se o comprimento do buffer é muito pequena. Por "
             "exemplo, se o comprimento de um argumento, que é um sockaddr estrutura, é menor do que "
             "o sizeof (SOCKADDR).  ";
    case 10038:
      return "Operação de soquete em nonsocket. Foi tentada uma operação em algo que não é um "
             "soquete. Ou o parâmetro identificador de soquete não faz referência a um soquete "
             "válido, ou para a escolha de função, um membro de uma fd_set estrutura não era "
             "válido.  ";
    case 10053:
      return "Software causou a anulação da conexão. Uma conexão estabelecida foi anulada pelo "
             "software no computador host, possivelmente devido a uma transmissão de dados de tempo "
             "ou erro de protocolo.  ";
    case 10060:
      return "Conexão expirou. Uma tentativa de conexão falhou porque o componente  conectado não "
             "respondeu corretamente após um período de tempo ou a conexão estabelecida falhou "
             "porque o host conectado não respondeu.  ";
    default:
      return std::to_string(code);
  }
}

void OnSocketConnecting(Console& c) {
  c.ethernetLink.status &= static_cast<uint8_t>(~LinkStatus::SocketError);
  SetText(c, WindowId::Terminal, "Label7", "Conectando...");
}

void OnSocketConnected(Console& c, int port) {
  std::string label = "Porta: Desconhecida";
  // Only the four ports the port box offers are shown by number; any other port shows as unknown.
  if (port == 1771 || port == 857 || port == 771 || port == 2001) {
    label = "Porta: " + std::to_string(port);
  }
  c.model.footer.portLabel = label;
  Announce(c, ModelSection::Footer);
  SetText(c, WindowId::Terminal, "Label7", "Status.");
  c.ethernetLink.status &= static_cast<uint8_t>(~LinkStatus::SocketError);
}

void OnSocketDisconnected(Console& c) {
  c.model.footer.portLabel = "Porta: ";
  Announce(c, ModelSection::Footer);
  SetText(c, WindowId::Terminal, "Label7", "Status?");
  c.ethernetLink.status &= static_cast<uint8_t>(~LinkStatus::SocketError);
}

// Sets the SocketError bit that EthernetStep reads, which ends the current attempt and makes the
// next one recreate the socket.
void OnSocketError(Console& c, int code) {
  c.ethernetLink.status |= LinkStatus::SocketError;
  const std::string text = SocketErrorText(code);
  SetText(c, WindowId::Connect, "Lbl_TcpErrorCode",
          DateTimeText(c) + " - " + text + std::to_string(code));
  ShowStatusMessage(c, text, Colour::Red, 5000, 7);
}

}  // namespace zmr
