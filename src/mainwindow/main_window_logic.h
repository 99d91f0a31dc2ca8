// The main window's rules that need no widget: what a cell control's name says, where a nozzle's
// cell sits in the panel, which commands each menu state enables, Escape's effect, the message
// window's pictures. Kept apart from the widgets so they are tested on their own.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/console_model.h"
#include "engine/prepared_commands.h"  // the hover selection rule

namespace zmr {

class Console;

// --- Nozzle cells -------------------------------------------------------------------------------

// The panel is 20 columns by 5 rows, filled in number order; the hundredth slot stays empty.
inline constexpr int kPanelColumns = 20;
inline constexpr int kPanelRows = 5;

struct CellPosition {
  int row = 0;
  int column = 0;
  bool operator==(const CellPosition&) const = default;
};
// Nozzle n (1-99): nozzle 1 top left, 20 top right, 21 first of the second row.
CellPosition NozzleCellPosition(int n);

// The cell's controls, named "Img_Beak__07", "Lbl_BSup__42": kind prefix, element, the nozzle.
std::string CellControlName(std::string_view prefix, std::string_view element, int n);

// The elements whose click opens the nozzle's popup: the state picture, the sensor and card marks,
// the number and value labels (element "Beak" covers both the picture and the number label). The
// wireless mark only selects.
bool OpensNozzlePopup(std::string_view element);

// --- Menus and toolbar --------------------------------------------------------------------------

// What a menu state does to one command: switch it off, on, or leave it as it was.
enum class Enable : uint8_t { Off, On, Unchanged };

struct CommandEnableRow {
  const char* name;  // the menu item's, menu's or toolbar button's objectName
  Enable disconnected;
  Enable readOnly;
  Enable edit;
};

// Every command that the three states touch. Commands not listed ("Iniciar", "Sobre", the hidden
// "Rede" items) are always available.
std::span<const CommandEnableRow> CommandEnableTable();
Enable CommandEnable(const CommandEnableRow& row, MenuMode mode);
// The row of the named command, or nullptr.
const CommandEnableRow* FindCommandEnable(std::string_view name);

// What the "Linquaris" button may do: refuse for want of a link, tell that the firmware is too old
// for it (5.03 → 503; the cloud information needs more than 805), or open the window.
enum class LinquarisChoice : uint8_t { NoLink, FirmwareTooOld, Open };
LinquarisChoice ChooseLinquaris(bool linkUp, int firmwareVersion);

// --- Certificate from a file --------------------------------------------------------------------

// What a chosen certificate file is, told by the third-last character of its name: 'p' for
// ".pfx", 'c' for ".crt"; any other name is no certificate.
enum class CertificateFileKind : uint8_t { None, Pfx, Crt };
CertificateFileKind ChosenCertificateKind(std::string_view fileName);

// The open dialog's filter, in Qt's "text(pattern)" form: ".crt" files for the other controller
// model ("Pel"), ".pfx" files otherwise.
std::string CertificateFileFilter(std::string_view modelText);

// The footer line written as it is: no time in front and no deadline of its own.
void SetStatusLine(Console& c, std::string text, Colour colour);

// The device is locked to a certificate other than the one just read: it reports its lock, has a
// lock code set ("00000000" and "99999999" mean none), and the certificate held is neither that
// code nor the universal "99999999".
bool LockedToAnotherCertificate(const Console& c);

// "Carregar de arquivo" once the user chose a file: the name check, the load, edit mode and the
// status line; after a ".pfx" load on a device locked to another certificate, the load is asked
// for and the certificate window's locked face gets the lock code. True when that face is to be
// shown.
bool LoadChosenCertificate(Console& c, const std::string& path);

// --- Keyboard -----------------------------------------------------------------------------------

// Escape: a nozzle inversion waiting for its second nozzle is given up and its prepared command
// dropped. True when there was one.
bool CancelNozzleInversion(Console& c);

// --- Message window -----------------------------------------------------------------------------

// The picture for a message kind: 0 warning, 1 error, 2 information, anything else confirmation.
const char* MessagePicture(int kind);

}  // namespace zmr
