#include "mainwindow/main_window.h"

#include "engine/version.h"

namespace zmr {

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  setObjectName("TForm1");
  setWindowTitle(QString::fromUtf8(kProgramTitle));
  setMinimumSize(1010, 785);
}

}  // namespace zmr
