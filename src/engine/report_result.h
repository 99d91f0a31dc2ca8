#pragma once

#include <string_view>

namespace zmr {

class Console;

enum class ResultPlace { StatusLine, ConfigurationLog };

// Shows prefix + the result text of `code` for 5000 ms, blue for '0' and red otherwise; true
// exactly when `status` is '0'.
bool ReportResult(Console& c, std::string_view prefix, char status, char code, ResultPlace where);

}  // namespace zmr
