// Decoding the concentrator's information answers into the information, firmware and wireless
// windows and the engine's record.
#pragma once

#include <string>

namespace zmr {

class Console;

void InformationReply(Console& c);
void PellionInformationReply(Console& c);

// The H4 board or the standard board: what the windows offer differs.
void ApplyModelKind(Console& c);

// A device-supplied text as a single folder name: separators, "..", control characters and
// leading dots are not allowed to reach the file system.
bool IsSafeFolderName(const std::string& name);

}  // namespace zmr
