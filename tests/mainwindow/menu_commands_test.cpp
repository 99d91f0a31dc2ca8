// The main menu's commands offscreen: what each prepares for the engine, the certificate from a
// file, and the certificate through the clipboard.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "app/console_windows.h"
#include "command_fixture.h"
#include "engine/access_mode.h"
#include "engine/certificate.h"
#include "mainwindow/main_window_logic.h"
#include "windows/certificate_window.h"

namespace zmr {
namespace {

namespace fs = std::filesystem;

// The constructor passes through ReadOnly before Edit, so each test starts with the edit commands
// enabled.
class MenuCommands : public test::CommandFixture {
 protected:
  MenuCommands() {
    EnableReadOnlyCommands(console());
    EnableEditCommands(console());
    allowEdit();
  }
};

// Each item sets a code, a hex payload and a label for the engine, the label staying empty for the
// power and meter items; "Mnu_ProtCBC", for one, gives 0x1C with "A2". The model text is set first
// because some items depend on it: "Mnu_ReiniciarEquipamento" runs only on "Pel".
TEST_F(MenuCommands, PrepareTheirCommands) {
  const struct {
    const char* item;
    const char* model;
    uint8_t code;
    const char* payload;
    const char* label;
  } cases[] = {
      {"Mnu_ProtCBC", "ZEL", 0x1C, "A2", "Protocolo Emulado: CBC"},
      {"Mnu_ProtQuenvaltor", "ZEL", 0x1C, "A1", "Protocolo Emulado: Quenvaltor"},
      {"Mnu_ProtCPI", "ZEL", 0x1C, "A3", "Protocolo Emulado: CPI"},
      {"Mnu_ProtDesativar", "ZEL", 0x1C, "A0", "Protocolo Emulado: Desativado"},
      {"Mnu_Bloquear", "ZEL", 0x21, "5A", "Travar Certificado Digital"},
      {"Mnu_Desbloquear", "ZEL", 0x21, "5C", "Destravar Certificado Digital"},
      {"Mnu_DesligarEquipamento", "ZEL", 0x1C, "5A", ""},
      {"Mnu_ReiniciarEquipamento", "Pel", 0x1C, "5B", ""},
      {"Mnu_PermitirDesligamento", "ZEL", 0x1C, "B0", ""},
      {"Mnu_NaoPermitirDesligamento", "ZEL", 0x1C, "B1", ""},
      {"Mnu_AtivarReconciliacao", "ZEL", 0x1C, "B4", ""},
      {"Mnu_DesativarReconciliacao", "ZEL", 0x1C, "B2", ""},
      {"Mnu_AtivarSelecaoPreco", "ZEL", 0x1C, "B7", ""},
      {"Mnu_DesativarSelecaoPreco", "ZEL", 0x1C, "B8", ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.item);
    forgetCommand();
    console().ZMR.modelText = k.model;
    // A disabled QAction ignores trigger(), so each item must be enabled for its case to mean
    // anything.
    ASSERT_TRUE(window->command(k.item)->isEnabled());
    trigger(k.item);
    EXPECT_TRUE(commandRequested());
    EXPECT_EQ(console().ZMR.userCommand.userCommandCode, k.code);
    EXPECT_EQ(payload(), k.payload);
    EXPECT_EQ(console().ZMR.userCommand.userCommandLabel, k.label);
  }
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
  // The protocol items also record the chosen emulation, and "Desativar" left it at 0.
  EXPECT_EQ(console().ZMR.emulationChoice, 0);  // "Desativar" was the last protocol chosen
}

// On "ZEL" the restart is refused with a message, and no code is set or requested.
TEST_F(MenuCommands, RestartOnlyOnTheOtherModel) {
  forgetCommand();
  console().ZMR.modelText = "ZEL";
  trigger("Mnu_ReiniciarEquipamento");
  EXPECT_FALSE(commandRequested());
  EXPECT_EQ(console().ZMR.userCommand.userCommandCode, 0);
  EXPECT_EQ(messages,
            QStringList({"Erro, Comando não habilitado para este modelo de equipamento!"}));
}

// Both answers ask exactly once, with title and text joined by "|". No leaves the code at 0 and
// the label empty; yes sets 0x16 with length 0 and the label "Limpar Configuração".
TEST_F(MenuCommands, ClearAsksFirst) {
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    forgetCommand();
    shell.asked.clear();
    shell.answer = yes;
    trigger("Mnu_Limpar");
    ASSERT_EQ(shell.asked.size(), 1u);
    EXPECT_EQ(shell.asked[0],
              "Confirmação de Limpeza|Você realmente deseja 'LIMPAR A CONFIGURAÇÃO' da ZelMarion?");
    EXPECT_EQ(commandRequested(), yes);
    EXPECT_EQ(console().ZMR.userCommand.userCommandCode, yes ? 0x16 : 0);
    EXPECT_EQ(console().ZMR.userCommand.userCommandLength, 0);
    EXPECT_EQ(console().ZMR.userCommand.userCommandLabel, yes ? "Limpar Configuração" : "");
  }
}

// Logoff raises Request::Logoff in RequestFlags for the engine instead of filling a user command.
TEST_F(MenuCommands, LogoffAsksTheEngine) {
  ASSERT_EQ(console().ZMR.RequestFlags & Request::Logoff, 0u);
  trigger("Mnu_Logoff");
  EXPECT_NE(console().ZMR.RequestFlags & Request::Logoff, 0u);
}

// Triggering before the window is added to the app's window list does nothing; once it is added,
// the same item shows it.
TEST_F(MenuCommands, WindowsThatExistAreShown) {
  const std::pair<const char*, WindowId> cases[] = {
      {"Mnu_Sincronizar", WindowId::JumpSupplyPointer},
      {"Mnu_Sobre", WindowId::About},
  };
  showAt(1280, 900);
  for (const auto& [item, id] : cases) {
    SCOPED_TRACE(item);
    trigger(item);  // not built yet: nothing happens
    app->windows().addChild(id, new QWidget());
    trigger(item);
    EXPECT_TRUE(app->windows().isWindowVisible(id));
  }
}

// --- Certificate from a file --------------------------------------------------------------------

std::string Header(const std::string& id) { return "[CN=Tecnico Um;ID=...." + id + ";OU=Campo]"; }

// Each test gets an emptied folder under the test temp directory and starts in read-only mode, so
// the switch to edit on a good file can be seen.
class CertificateMenu : public MenuCommands {
 protected:
  CertificateMenu() : folder(fs::path(testing::TempDir()) / "zmr_certificate_menu") {
    fs::remove_all(folder);
    fs::create_directories(folder);
    console().consoleState.AccessMode = Access::ReadOnly;
  }
  // Writes a file and makes it the one the user picks.
  void choose(const std::string& name, const std::string& bytes) {
    const fs::path path = folder / name;
    // Binary mode keeps every byte of header and body as written.
    std::ofstream(path, std::ios::binary) << bytes;
    chosenFile = QString::fromStdString(path.string());
  }
  QString statusLine() { return find<QLabel>("Lbl_Msg")->text(); }
  // Windows draw what the engine wrote once control returns to the event loop. Edit mode started
  // the engine's timers: stopped again, so that only the drawing runs.
  void drawWindows() {
    app->timers().stop(TimerId::Housekeeping);
    app->timers().stop(TimerId::StateMachine);
    // processEvents runs the drawing queued by the engine's writes.
    QCoreApplication::processEvents();
  }

  fs::path folder;
};

// A .pfx file with the header and 256 body bytes passes: the mode becomes Edit, the load is
// requested, the header is stored, and the earlier red line is cleared to empty black.
TEST_F(CertificateMenu, AGoodFileSwitchesToEditAndAsksForTheLoad) {
  SetStatusLine(console(), "antes", Colour::Red);
  choose("tecnico.pfx", Header("12345678") + std::string(256, 'b'));
  trigger("Mnu_CarregarArquivo");
  EXPECT_EQ(console().consoleState.AccessMode, Access::Edit);
  EXPECT_NE(console().ZMR.RequestFlags & Request::LoadCertificateBlock, 0u);
  EXPECT_EQ(console().ZMR.certificate.certificateHeader, Header("12345678"));
  EXPECT_EQ(statusLine(), "");
  EXPECT_EQ(console().model.footer.colour, Colour::Black);
}

// The 255 body bytes are one short of the 256 the good file carries. A wrong extension and a short
// .pfx each give a red reason; a short .crt leaves the line empty and black. None of them changes
// the mode or requests a load.
TEST_F(CertificateMenu, RefusedFilesSayWhy) {
  const struct {
    const char* name;
    std::string bytes;
    const char* status;
  } cases[] = {
      {"tecnico.txt", Header("12345678") + std::string(256, 'b'),
       "Este arquivo não corresponde a um certificado digital."},
      {"tecnico.pfx", Header("12345678") + std::string(255, 'b'),
       "Erro: O certificado não pôde ser carregado ..."},
      {"tecnico.crt", Header("12345678") + std::string(255, 'b'), ""},  // says nothing
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    SetStatusLine(console(), "", Colour::Black);
    choose(k.name, k.bytes);
    trigger("Mnu_CarregarArquivo");
    EXPECT_EQ(statusLine(), k.status);
    EXPECT_EQ(console().model.footer.colour, *k.status ? Colour::Red : Colour::Black);
    EXPECT_EQ(console().consoleState.AccessMode, Access::ReadOnly);
    EXPECT_EQ(console().ZMR.RequestFlags & Request::LoadCertificateBlock, 0u);
  }
}

// With an empty chosen path nothing changes: the mode stays read-only and the status line empty.
TEST_F(CertificateMenu, CancellingTheDialogDoesNothing) {
  chosenFile.clear();
  trigger("Mnu_CarregarArquivo");
  EXPECT_EQ(console().consoleState.AccessMode, Access::ReadOnly);
  EXPECT_EQ(statusLine(), "");
}

// The lock code 87654321 differs from the file's ID 12345678, so the load still goes ahead in Edit
// while the certificate window opens on its locked face showing the lock code; drawWindows lets
// the window draw what the engine wrote.
TEST_F(CertificateMenu, ADeviceLockedToAnotherCertificateShowsTheLockedFace) {
  showAt(1280, 900);
  auto* certificateWindow = new TFrm_Certif(*app);
  app->windows().addChild(WindowId::Certificate, certificateWindow);
  console().ZMR.RequestFlags |= Request::DeviceLocked;
  console().ZMR.lockCode = "87654321";
  choose("tecnico.pfx", Header("12345678") + std::string(256, 'b'));
  trigger("Mnu_CarregarArquivo");
  drawWindows();
  EXPECT_TRUE(app->windows().isWindowVisible(WindowId::Certificate));
  EXPECT_TRUE(certificateWindow->findChild<QWidget*>("GB_AutoLocked")->isVisible());
  EXPECT_EQ(certificateWindow->findChild<QLabel*>("Lbl_AutoLockedId")->text(), "87654321");
  EXPECT_NE(console().ZMR.RequestFlags & Request::LoadCertificateBlock, 0u);
  EXPECT_EQ(console().consoleState.AccessMode, Access::Edit);
}

// With the lock code equal to the file's ID the load proceeds in Edit and the certificate window
// stays hidden.
TEST_F(CertificateMenu, ADeviceLockedToThisCertificateShowsNothing) {
  showAt(1280, 900);
  app->windows().addChild(WindowId::Certificate, new TFrm_Certif(*app));
  console().ZMR.RequestFlags |= Request::DeviceLocked;
  console().ZMR.lockCode = "12345678";
  choose("tecnico.pfx", Header("12345678") + std::string(256, 'b'));
  trigger("Mnu_CarregarArquivo");
  EXPECT_FALSE(app->windows().isWindowVisible(WindowId::Certificate));
  EXPECT_EQ(console().consoleState.AccessMode, Access::Edit);
}

// Built without the fixture: an app in its own folder with both timers stopped, and its windows.
// The certificate window's load button goes through the main window's chooseCertificateFile, which
// is asked exactly once and returns an empty path.
TEST(CertificateWindowButton, RunsTheMainMenusLoadFromFile) {
  test::QtWidgetsApp();
  ConsoleApp app(QString::fromStdString(testing::TempDir() + "/zmr_certificate_button"));
  app.timers().stop(TimerId::Housekeeping);
  app.timers().stop(TimerId::StateMachine);
  ConsoleWindows windows(app);
  int asked = 0;
  windows.main().chooseCertificateFile = [&asked] {
    ++asked;
    return QString();
  };
  auto* button = windows.certificate().findChild<QPushButton*>("Btn_LoadCertifFile");
  ASSERT_NE(button, nullptr);
  button->click();
  EXPECT_EQ(asked, 1);
}

// --- Certificate through the clipboard ----------------------------------------------------------

TEST_F(MenuCommands, CopyThenPasteRoundTripsTheCertificate) {
  // A name with Windows-1252 letters ("João Š", 0xE3 and 0x8A) and a body with every byte value.
  std::string body;
  // The body holds each byte value from 0 to 255 once, in order.
  for (int i = 0; i < 256; ++i) body.push_back(static_cast<char>(i));
  const std::string header = "[CN=Jo\xE3o \x8A;ID=12345678]";
  const fs::path path = fs::path(testing::TempDir()) / "zmr_copy.pfx";
  std::ofstream(path, std::ios::binary) << header + body;
  // Loading from a file raises the load request; it is cleared here so that the request checked
  // after the paste comes from the paste itself.
  ASSERT_TRUE(LoadCertificateFile(console(), path.string()));
  console().ZMR.RequestFlags &= ~Request::LoadCertificateBlock;

  trigger("Mnu_Copiar");
  const QString copied = QGuiApplication::clipboard()->text();
  // The clipboard text is the 17-character marker, the 23-character header turned to text from
  // Windows-1252, and two upper-case hex digits per body byte, 512 in all: 17 + 23 + 512.
  EXPECT_TRUE(copied.startsWith("{ZELMA CLIPBOARD}[CN=João Š;ID=12345678]000102030405"));
  EXPECT_TRUE(copied.endsWith("FDFEFF"));
  EXPECT_EQ(copied.size(), 17 + 23 + 512);

  // With the certificate emptied and the mode back to read-only, the paste must restore all three
  // fields and switch to Edit on its own.
  console().ZMR.certificate = {};
  console().consoleState.AccessMode = Access::ReadOnly;
  trigger("Mnu_Colar");
  const CertificateBlock& cert = console().ZMR.certificate;
  EXPECT_EQ(cert.certificateHeader, header);
  EXPECT_EQ(cert.certificateLength, 256);
  EXPECT_EQ(std::string(cert.certificateBuffer.begin(), cert.certificateBuffer.begin() + 256),
            body);
  EXPECT_NE(console().ZMR.RequestFlags & Request::LoadCertificateBlock, 0u);
  EXPECT_EQ(console().consoleState.AccessMode, Access::Edit);
  EXPECT_TRUE(errors.isEmpty());
}

// With no certificate loaded, copying reports an error and leaves the clipboard's earlier text
// untouched.
TEST_F(MenuCommands, CopyWithoutACertificateSaysSo) {
  QGuiApplication::clipboard()->setText("antes");
  trigger("Mnu_Copiar");
  EXPECT_EQ(errors, QStringList({"Erro ao copiar certificado|Não foi encontrado um certificado "
                                 "válido para copiar para a memória ram do computador."}));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "antes");
}

TEST_F(MenuCommands, PasteWithoutTheMarkerChangesNothing) {
  console().consoleState.AccessMode = Access::ReadOnly;
  const uint32_t flags = console().ZMR.RequestFlags;
  // The empty text, a header and hex without the marker, and the marker missing its closing brace
  // are each refused with the same error, leaving certificate, flags and mode as they were.
  for (const char* text : {"", "[CN=X]00FF", "{ZELMA CLIPBOARD"}) {
    SCOPED_TRACE(text);
    errors.clear();
    QGuiApplication::clipboard()->setText(text);
    trigger("Mnu_Colar");
    EXPECT_EQ(errors, QStringList({"Erro ao copiar certificado|Erro, os dados contidos na memória "
                                   "não é um certificado digital válido"}));
    EXPECT_EQ(console().ZMR.certificate.certificateHeader, "");
    EXPECT_EQ(console().ZMR.RequestFlags, flags);
    EXPECT_EQ(console().consoleState.AccessMode, Access::ReadOnly);
  }
}

}  // namespace
}  // namespace zmr
