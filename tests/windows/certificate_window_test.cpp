// The certificate window offscreen: its general and locked faces as the engine decides them, the
// way out into read-only mode and the load hook; the library window's Escape.
#include "windows/certificate_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>

#include "app/console_app.h"
#include "engine/certificate.h"
#include "engine/console.h"
#include "engine/model_writer.h"
#include "support/qt_app.h"
#include "support/widget_find.h"

namespace zmr {
namespace {

// Each test gets a ConsoleApp over a fresh temporary data folder and one certificate window bound
// to it. The window is registered under WindowId::Certificate, so engine calls such as
// CertificateFollowUp and SetVisible reach this widget.
class CertificateWindow : public ::testing::Test {
 protected:
  CertificateWindow() {
    // The QApplication must exist before any widget is built. If a plain QCoreApplication had been
    // made first, QtWidgetsApp could not turn it into a QApplication.
    test::QtWidgetsApp();
    app = std::make_unique<ConsoleApp>(data.path());
    // Both timers are stopped so that redraw()'s processEvents cannot run the engine on its own.
    // Every state change in these tests is made by hand.
    app->timers().stop(TimerId::StateMachine);
    app->timers().stop(TimerId::Housekeeping);
    window = std::make_unique<TFrm_Certif>(*app);
    // As the app registers it: the engine shows and hides it through the window set.
    app->windows().addTopLevel(WindowId::Certificate, window.get());
  }
  ~CertificateWindow() override {
    // The window was built from *app, so it is destroyed first, while the ConsoleApp it refers to
    // still exists.
    window.reset();
    app.reset();
  }

  Console& console() { return app->console(); }
  template <typename T = QWidget>
  T* find(const char* name) const {
    return test::FindChild<T>(window.get(), name);
  }
  std::string text(const char* name) { return test::WidgetText(find(name)); }
  // Engine changes reach the widgets through queued events, so a test calls this before reading
  // what the window shows.
  static void redraw() { QCoreApplication::processEvents(); }

  // Declared before app, so the folder whose path the ConsoleApp received is removed only after
  // the app is gone.
  QTemporaryDir data;
  std::unique_ptr<ConsoleApp> app;
  std::unique_ptr<TFrm_Certif> window;
};

TEST_F(CertificateWindow, GeneralFace) {
  window->show();
  EXPECT_EQ(window->windowTitle().toStdString(), "Certificado Digital");
  const std::pair<const char*, const char*> texts[] = {
      {"Label29", "O Equipamento está bloqueado por falta de um certificado digital."},
      {"Label30",
       "Para desbloquear a automação, insira um certificado válido através do pendrive ou clicando "
       "no botão abaixo:"},
      {"Label98", "O equipamento Zelmarion está  travado para o seguinte certificado digital:"},
      {"Lbl_AutoLockedName", "????"},
      {"Label104", "- Você precisa inserir este MESMO certificado digital... "},
      {"Label105",
       "- Caso este não seja o seu certificado digital, entre em contato com o Suporte Tecnico  "
       "Quenvaltor"},
      {"Btn_LoadCertifFile", " Carregar Certificado"},
      {"Btn_ReadMode", "     Modo de Leitura"},
  };
  // The control name is streamed into the failure message, so a wrong text names the control that
  // shows it.
  for (const auto& [name, expected] : texts) EXPECT_EQ(text(name), expected) << name;
  for (const char* button : {"Btn_LoadCertifFile", "Btn_ReadMode"}) {
    EXPECT_EQ(find(button)->toolTip().toStdString(),
              "Carregar Certificado Digital selecionando um arquivo dentro do seu computador");
  }
  // The general face shows the unlock message and keeps the locked-device group hidden.
  EXPECT_TRUE(find("Label29")->isVisible());
  EXPECT_FALSE(find("GB_AutoLocked")->isVisible());
}

// A device locked to another certificate than the one held, during a pending load.
TEST_F(CertificateWindow, LockedFaceShowsTheDevicesCodeFromTheEngine) {
  Console& c = console();
  // Edit access plus both request flags put the engine into a pending load on a device locked to a
  // certificate it does not hold.
  c.consoleState.AccessMode = Access::Edit;
  c.consoleState.uiFlags |= UiFlag::LoggedOffByUser;  // no search of this computer's folders
  c.ZMR.RequestFlags |= Request::DeviceLocked | Request::LoadCertificateBlock;
  c.ZMR.lockCode = "4F2A91C0";
  SetText(c, WindowId::Info, "lbl_AutoCode", "4F2A91C0");
  // The engine decides the face from these flags, shows the window with GB_AutoLocked, and copies
  // the code into Lbl_AutoLockedId.
  CertificateFollowUp(c);
  redraw();
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(find("GB_AutoLocked")->isVisible());
  EXPECT_EQ(text("Lbl_AutoLockedId"), "4F2A91C0");
  // The follow-up consumes the load request, so a second call would not repeat it.
  EXPECT_EQ(c.ZMR.RequestFlags & Request::LoadCertificateBlock, 0u);

  // The next general face hides it again.
  SetVisible(c, WindowId::Certificate, "GB_AutoLocked", false);
  redraw();
  EXPECT_FALSE(find("GB_AutoLocked")->isVisible());
}

TEST_F(CertificateWindow, ReadModeLeavesTheConsoleReadOnlyAndCloses) {
  window->show();
  // Read mode switches the console to read-only, hides the window and marks the model's title with
  // [MODO CONSULTA].
  QTest::mouseClick(find<QPushButton>("Btn_ReadMode"), Qt::LeftButton);
  EXPECT_EQ(console().consoleState.AccessMode, Access::ReadOnly);
  EXPECT_FALSE(window->isVisible());
  EXPECT_NE(console().model.title.find("[MODO CONSULTA]"), std::string::npos);
}

TEST_F(CertificateWindow, LoadButtonRunsTheMenusCommand) {
  window->show();
  // Kept so the last check can prove that the load button never changes the access mode.
  const int32_t mode = console().consoleState.AccessMode;
  // Clicking with no hook set must have no effect; runs is still 0 when the hook is attached
  // below.
  QTest::mouseClick(find<QPushButton>("Btn_LoadCertifFile"), Qt::LeftButton);  // no hook yet
  int runs = 0;
  window->onLoadCertificate = [&runs] { ++runs; };
  QTest::mouseClick(find<QPushButton>("Btn_LoadCertifFile"), Qt::LeftButton);
  EXPECT_EQ(runs, 1);
  // The load button leaves the window open, unlike read mode.
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(console().consoleState.AccessMode, mode);
}

class LibraryWindow : public ::testing::Test {
 protected:
  LibraryWindow() { test::QtWidgetsApp(); }
};

TEST_F(LibraryWindow, EscapeGivesMinusOneAndCloses) {
  // The library window is built without a ConsoleApp, so only the QApplication is needed.
  TFrm_Library library;
  EXPECT_EQ(library.windowTitle().toStdString(), "Adicionar arquivo a Biblioteca");
  EXPECT_TRUE(library.windowFlags().testFlag(Qt::Tool));
  ASSERT_NE(library.openDialog(), nullptr);
  EXPECT_EQ(library.openDialog()->acceptMode(), QFileDialog::AcceptOpen);
  // The file dialog is embedded as a child widget rather than shown as its own top-level window.
  EXPECT_FALSE(library.openDialog()->isWindow());  // inside the tool window

  library.show();
  EXPECT_TRUE(library.openDialog()->isVisible());
  // Escape on the tool window sets the result to -1 and hides the window.
  QTest::keyClick(&library, Qt::Key_Escape);
  EXPECT_EQ(library.result(), -1);
  EXPECT_FALSE(library.isVisible());

  // Escape typed inside the file dialog closes the window the same way, and the dialog stays.
  library.setResult(0);
  library.show();
  // This is the first line edit found inside the dialog. Escape typed there must still close the
  // outer window.
  auto* field = library.openDialog()->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  QTest::keyClick(field, Qt::Key_Escape);
  EXPECT_EQ(library.result(), -1);
  EXPECT_FALSE(library.isVisible());
  // isVisibleTo measures against the hidden parent, so the dialog counts as still shown inside it.
  EXPECT_TRUE(library.openDialog()->isVisibleTo(&library));
}

}  // namespace
}  // namespace zmr
