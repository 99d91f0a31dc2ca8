#pragma once

namespace zmr {

inline constexpr char kProgramVersion[] = "1.6.12";
// The main window's title before any connection; the access mode and link kind extend it.
inline constexpr char kProgramTitle[] = "ZMRConsole Vr 1.6.12 | Quenvaltor";

}  // namespace zmr
