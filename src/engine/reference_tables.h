// The fixed tables that turn the concentrator's small codes into the Portuguese texts the console
// shows: pump protocols and their usual settings, fuels, command results, the cloud (MQTT) link
// state and the codes inside cloud event records. All texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace zmr {

// The pump protocol of a channel (0 to 72); any other code gives "desconhecida".
std::string PumpProtocolName(uint8_t code);

// Hardware interfaces a pump channel can use, as the configuration window numbers them.
inline constexpr int kHardwareNone = 0;
inline constexpr int kHardwareLoopHigh = 1;
inline constexpr int kHardwareLoopLow = 2;
inline constexpr int kHardwareRs485 = 4;

// The usual hardware interface of a protocol: kHardwareNone for code 0, kHardwareLoopHigh for
// every protocol not known to use another one, unknown codes included.
int PumpDefaultHardware(uint8_t code);

struct PumpDecimals {
  int amount;
  int volume;
  int price;
  bool operator==(const PumpDecimals&) const = default;
};

// The usual decimals of a protocol's amount, volume and price; all 0 for code 0 (no protocol).
PumpDecimals PumpDefaultDecimals(uint8_t code);

// The fuel of a nozzle on a Zel concentrator (1 to 26); code 0 and unknown codes give "".
std::string FuelName(uint8_t code);

// The fuel of a nozzle on other concentrator models (1 to 12); code 0 and unknown codes give "".
std::string PellionFuelName(uint8_t code);

// The result of a configuration or certificate command. `code` is the answer's byte as it
// travelled (Windows-1252); an unknown code is quoted in the text.
std::string ResultText(char code);

// The state of the cloud link for the MQTT window. An unknown state character (Windows-1252) is
// shown as it is.
std::string CloudStateText(char code);

// The code byte of a cloud command event; unknown codes give "?????".
std::string CloudCommandEventText(uint8_t code);

// The code byte of a cloud error event; unknown codes (15 among them) give "?????".
std::string CloudErrorEventText(uint8_t code);

}  // namespace zmr
