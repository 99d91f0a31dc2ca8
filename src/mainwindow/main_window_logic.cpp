/*
 * Widget-free rules of the main window: pure functions that map nozzle numbers to grid cells and
 * control names, a static table of which commands each menu mode switches, with lookups over it,
 * and certificate-file and lock checks that write into the Console's model. LoadChosenCertificate
 * chains these steps in order: the kind check, the load, the access mode change and SetStatusLine.
 * SetStatusLine announces the footer only when its text or colour actually changes.
 */
#include "mainwindow/main_window_logic.h"

#include <algorithm>
#include <cstdio>

#include "engine/access_mode.h"
#include "engine/certificate.h"
#include "engine/console.h"
#include "engine/cp1252.h"
#include "engine/model_writer.h"

namespace zmr {

// Zero-based division by the 20 columns. Nozzle 21 gives (20/20, 20%20) = row 1, column 0. Nozzle
// 99 gives row 4, column 18, so row 4, column 19 is left empty.
CellPosition NozzleCellPosition(int n) {
  return {(n - 1) / kPanelColumns, (n - 1) % kPanelColumns};
}

std::string CellControlName(std::string_view prefix, std::string_view element, int n) {
  char number[8];
  // Zero-padded to at least two digits, so ("Img", "Beak", 7) gives "Img_Beak__07"; the 8-byte
  // buffer also holds a three-digit number.
  std::snprintf(number, sizeof number, "%02d", n);
  return std::string(prefix) + "_" + std::string(element) + "__" + number;
}

bool OpensNozzlePopup(std::string_view element) {
  // Exact, case-sensitive match; "Wifi" and any other element give false.
  return element == "Beak" || element == "Vtgd" || element == "Card" || element == "BSup";
}

namespace {

// Short aliases so each table row fits on one line.
constexpr Enable Off = Enable::Off;
constexpr Enable On = Enable::On;
constexpr Enable Keep = Enable::Unchanged;

// Disconnected / read-only / edit. A read-only user may look (fuelings, information, firmware,
// files, identifiers, the live view) but not reach the terminal, diagnostics, wireless,
// configuration or cloud windows, nor the menus that change the device.
constexpr CommandEnableRow kCommandEnable[] = {
    {"Mnu_Desconectar", Off, On, On},
    {"Mnu_ConectarEthernet", On, Off, Off},
    {"Mnu_ConectarRS232", On, Off, Off},
    {"Mnu_Certificado", Keep, On, On},
    {"Mnu_CarregarArquivo", Keep, On, On},
    {"Mnu_Logoff", Off, Off, On},
    {"Mnu_Copiar", On, Off, On},
    {"Mnu_Colar", Off, On, Keep},
    {"Mnu_Bloquear", Off, Off, On},
    {"Mnu_Desbloquear", Off, Off, On},
    {"Mnu_Protocolo", Off, Off, On},
    {"Mnu_Desligamento", Off, Off, On},
    {"Mnu_Rede", Off, Off, On},
    {"Mnu_Janelas", Off, Off, On},
    {"Mnu_Ativacoes", Off, Off, On},
    {"Mnu_Ponteiros", Off, Off, On},
    {"Mnu_Configuracao", Off, Off, On},
    {"ToolButton1", Off, On, On},    // Abastecimentos
    {"ToolButton5", Off, On, On},    // Informações
    {"ToolButton10", Off, On, On},   // Firmware
    {"ToolButton3", Off, On, On},    // Arquivos
    {"ToolButton8", Off, On, On},    // Identificadores
    {"ToolButton4", Off, Off, On},   // Diagnósticos
    {"ToolButton2", Off, Off, On},   // Terminal
    {"ToolButton6", Off, Off, On},   // Wireless
    {"ToolButton7", Off, Off, On},   // Configuração
    {"ToolButton9", Off, On, On},    // Visualização
    {"ToolButton13", Off, Off, On},  // Linquaris
    {"ToolButton11", Off, On, On},   // Downloads (hidden)
    // Atualização stays usable while disconnected: a new console version needs no concentrator.
    {"ToolButton12", Keep, On, On},
};

}  // namespace

// The span refers to the static table, so it and the pointers from FindCommandEnable stay valid
// for the whole program.
std::span<const CommandEnableRow> CommandEnableTable() { return kCommandEnable; }

Enable CommandEnable(const CommandEnableRow& row, MenuMode mode) {
  switch (mode) {
    case MenuMode::Disconnected:
      return row.disconnected;
    case MenuMode::ReadOnly:
      return row.readOnly;
    case MenuMode::Edit:
      return row.edit;
  }
  // Reached only for a MenuMode value outside the three enumerators, and then the command is left
  // as it is.
  return Enable::Unchanged;
}

// Linear scan that returns the first exact name match; the table's names are all distinct, so
// there is at most one.
const CommandEnableRow* FindCommandEnable(std::string_view name) {
  const auto table = CommandEnableTable();
  const auto it = std::find_if(table.begin(), table.end(),
                               [name](const CommandEnableRow& r) { return name == r.name; });
  return it == table.end() ? nullptr : &*it;
}

LinquarisChoice ChooseLinquaris(bool linkUp, int firmwareVersion) {
  if (!linkUp) return LinquarisChoice::NoLink;
  // The link check comes before the version check. The comparison is strict, so version 805 still
  // gives FirmwareTooOld and 806 opens the window.
  return firmwareVersion > 805 ? LinquarisChoice::Open : LinquarisChoice::FirmwareTooOld;
}

CertificateFileKind ChosenCertificateKind(std::string_view fileName) {
  // A name shorter than three characters has no third-last character to look at.
  if (fileName.size() < 3) return CertificateFileKind::None;
  // Only this one character decides, and case counts. "cert.pfx" (size 8, index 5) holds 'p' and
  // gives Pfx, while "CERT.PFX" holds 'P' and gives None.
  switch (fileName[fileName.size() - 3]) {
    case 'p':
      return CertificateFileKind::Pfx;
    case 'c':
      return CertificateFileKind::Crt;
    default:
      return CertificateFileKind::None;
  }
}

std::string CertificateFileFilter(std::string_view modelText) {
  // Exact match on "Pel"; any other text, empty included, gets the .pfx filter.
  return modelText == "Pel" ? "Certificado Digital(*.crt)" : "Certificado Digital (*.pfx)";
}

void SetStatusLine(Console& c, std::string text, Colour colour) {
  Footer& footer = c.model.footer;
  // Writing the same text and colour again announces nothing, so it causes no Footer notification.
  if (footer.message == text && footer.colour == colour) return;
  footer.message = std::move(text);
  footer.colour = colour;
  Announce(c, ModelSection::Footer);
}

bool LockedToAnotherCertificate(const Console& c) {
  const std::string& code = c.ZMR.lockCode;
  const std::string held = CertificateIdentifier(c);
  // An empty code, all zeros and all nines all count as no lock code.
  const bool codeSet = !code.empty() && code != "00000000" && code != "99999999";
  // All four conditions must hold: the device reports DeviceLocked, a real code is set, and the
  // held identifier is neither the universal one nor equal to that code.
  return (c.ZMR.RequestFlags & Request::DeviceLocked) && codeSet && held != "99999999" &&
         held != code;
}

bool LoadChosenCertificate(Console& c, const std::string& path) {
  const CertificateFileKind kind = ChosenCertificateKind(path);
  if (kind == CertificateFileKind::None) {
    SetStatusLine(c, "Este arquivo não corresponde a um certificado digital.", Colour::Red);
    return false;
  }
  if (!LoadCertificateFile(c, path)) {
    // Only the ".pfx" kind reports an unreadable file; a ".crt" one leaves the line alone.
    if (kind == CertificateFileKind::Pfx) {
      SetStatusLine(c, "Erro: O certificado não pôde ser carregado ...", Colour::Red);
    }
    return false;
  }
  // Edit access is granted before the lock check, so even the locked case leaves the user in edit
  // mode with an empty black footer.
  SetAccessMode(c, Access::Edit);
  SetStatusLine(c, "", Colour::Black);
  // Gives false for a successful .crt load and for a .pfx load on a device not locked to another
  // certificate; only the locked .pfx case goes on.
  if (kind != CertificateFileKind::Pfx || !LockedToAnotherCertificate(c)) return false;
  // Adds the load-block request without disturbing the other request bits.
  c.ZMR.RequestFlags |= Request::LoadCertificateBlock;
  // The lock code is converted from CP-1252 to UTF-8 before it reaches the label.
  SetText(c, WindowId::Certificate, "Lbl_AutoLockedId", Cp1252ToUtf8(c.ZMR.lockCode));
  SetVisible(c, WindowId::Certificate, "GB_AutoLocked", true);
  return true;
}

bool CancelNozzleInversion(Console& c) {
  // With no inversion waiting for its second nozzle, the flags and the prepared command are left
  // untouched.
  if (!(c.consoleState.uiFlags & UiFlag::InversionSelecting)) return false;
  // Clears only the InversionSelecting bit; the inverted mask is narrowed to 8 bits before the
  // and-assignment.
  c.consoleState.uiFlags &= static_cast<uint8_t>(~UiFlag::InversionSelecting);
  // A zero code drops the prepared inversion command.
  c.ZMR.userCommand.userCommandCode = 0;
  return true;
}

const char* MessagePicture(int kind) {
  switch (kind) {
    case 0:
      return "ImgWarning";
    case 1:
      return "imgError";
    case 2:
      return "imgInformation";
    default:
      // Any kind other than 0 to 2, negatives included, gets the confirmation picture.
      return "imgConfirmation";
  }
}

}  // namespace zmr
