#pragma once

#include <QMainWindow>

namespace zmr {

// The console's main window.
class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
};

}  // namespace zmr
