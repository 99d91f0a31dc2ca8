// A small scripted station for engine tests: eight nozzles, answers laid out as the device sends
// them, and switches to make it misbehave.
#pragma once

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace zmr::test {

struct TestStation {
  std::string firmware = "06.08";
  std::string certificateDate = "00/00/00";  // nobody logged in
  char protocol = 'D';
  char modelLetter = 'Z';
  std::string serial = "ZMR0001234";
  std::string status = "LLLLLLLL";
  std::string diagnostics = "R0001R0001";  // two cabled pumps
  std::set<std::string> silent;                 // payloads never answered
  std::map<std::string, std::string> wrongEcho;  // payload -> answer payload sent instead

  // The information answer's payload: the 06.08 device of the fixtures with this station's
  // fields at their frame positions (payload index = frame position - 6).
  std::string information() const {
    std::ifstream in(std::string(ZMR_FIXTURES_DIR) + "/information/zelmarion_06.08.answer",
                     std::ios::binary);
    const std::string frame((std::istreambuf_iterator<char>(in)), {});
    std::string p = frame.substr(6, frame.size() - 9);
    auto put = [&](int at, const std::string& text) { p.replace(at - 6, text.size(), text); };
    put(16, firmware);
    put(46, serial);
    put(109, certificateDate);
    put(120, std::string(1, protocol));
    put(135, std::string(1, modelLetter));
    return p;
  }

  std::optional<std::string> operator()(const std::string& payload) const {
    if (silent.count(payload)) return std::nullopt;
    if (auto it = wrongEcho.find(payload); it != wrongEcho.end()) return it->second;
    if (payload == "12") return information();
    if (payload == "0B") return std::string("0B26121503090507");
    if (payload == "332") return std::string("332\"10.0.0.5\"");
    if (payload == "01") return "01" + status;
    if (payload == "28") {
      std::string view = "28";
      for (size_t i = 0; i < status.size(); ++i) {
        const std::string number = (i < 9 ? "0" : "") + std::to_string(i + 1);
        view += number + "001250" + std::string(16, '0');
      }
      return view;
    }
    if (payload == "1B5A") return "1B5A" + diagnostics;
    if (payload == "1B5E") return std::string("1B5E");
    if (payload == "1B5B") return std::string("1B5B0102000003040000");
    if (payload == "1B5C" || payload == "1B5D") return payload;
    if (payload == "25") return std::string("25R00R00");
    if (payload.rfind("1A0", 0) == 0) {
      return "1A" + std::string("010203A1") + "223" + "A00101" "01" + "B00201" "02" +
             "C10000" "00" + "D10000" "00" + "N";
    }
    if (payload.size() >= 2) return payload.substr(0, 2) + "00";
    return std::nullopt;
  }
};

}  // namespace zmr::test
