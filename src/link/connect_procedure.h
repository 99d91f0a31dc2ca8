// Connecting to a concentrator over serial or Ethernet, step by step on the engine's ticks, and
// disconnecting. Also the socket's events, which report into the footer and the terminal.
#pragma once

#include <string>

namespace zmr {

class Console;

// One step of the connection procedure; true exactly when the link has just come up.
bool RunConnectStep(Console& c);

// The engine restarts, then the open link is closed.
void CloseLink(Console& c);
// The menu's "Desconectar".
void Disconnect(Console& c);

// The connection window's "Conectar" buttons. A serial search starts at the given port index
// (the one picked by hand, or 0 for the automatic search).
void ConnectSerial(Console& c, bool manual, int portIndex);
void ConnectEthernet(Console& c, const std::string& host, int port);

// The terminal's command-interval slider: the engine's idle interval, and the current pause ends.
void SetIdleInterval(Console& c, int ms);

// Socket events.
void OnSocketConnecting(Console& c);
void OnSocketConnected(Console& c, int port);
void OnSocketDisconnected(Console& c);
void OnSocketError(Console& c, int code);
std::string SocketErrorText(int code);

}  // namespace zmr
