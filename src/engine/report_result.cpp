/*
 * Turns a command's result code into a message placed either on the status line or in the
 * configuration window's log. Status and code are separate arguments, so a caller can colour the
 * message by one and decide success by the other.
 */
#include "engine/report_result.h"

#include <string>

#include "engine/console.h"
#include "engine/model_writer.h"
#include "engine/reference_tables.h"

namespace zmr {

bool ReportResult(Console& c, std::string_view prefix, char status, char code, ResultPlace where) {
  const std::string text = std::string(prefix) + ResultText(code);
  const Colour colour = code == '0' ? Colour::Blue : Colour::Red;
  if (where == ResultPlace::StatusLine) {
    ShowStatusMessage(c, text, colour, 5000);
  } else {
    AppendWindowLog(c, WindowId::Configuration, text, colour);
  }
  return status == '0';
}

}  // namespace zmr
