// The certificate window TFrm_Certif, which tells the user the concentrator wants a digital
// certificate before it can be changed, and the library window TFrm_Library. The engine opens and
// closes the certificate window and decides its face (general, or locked to one certificate whose
// code it shows); the window draws that from the model and offers the two ways out.
#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>

class QFileDialog;

namespace zmr {

class Console;
class ConsoleApp;

class TFrm_Certif final : public QWidget {
  Q_OBJECT

 public:
  explicit TFrm_Certif(ConsoleApp& app, QWidget* parent = nullptr);

  // " Carregar Certificado": the main menu's "Carregar de arquivo", set by whoever builds the menu.
  std::function<void()> onLoadCertificate;

 private:
  void draw();
  void readMode();

  ConsoleApp& app_;
  Console& console_;
};

// A tool window holding a file-open dialog. No command of the console shows it; it is kept for
// the library folder's files. Escape gives the result -1 and closes it.
class TFrm_Library final : public QDialog {
  Q_OBJECT

 public:
  explicit TFrm_Library(QWidget* parent = nullptr);

  QFileDialog* openDialog() const { return openDialog_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QFileDialog* openDialog_ = nullptr;
};

}  // namespace zmr
