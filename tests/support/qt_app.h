// The Qt application object that tests need for their event loop. Made on first use, never at
// static initialisation: CTest lists the tests by running the binary, and listing must not start
// Qt. It is never destroyed, so no Qt object outlives the globals it depends on.
#pragma once

#include <QApplication>
#include <QCoreApplication>

namespace zmr::test {

// For socket and serial-port tests: no GUI.
inline QCoreApplication& QtApp() {
  static int argc = 1;
  static char name[] = "zmr_qt_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                              : new QCoreApplication(argc, argv);
  return *app;
}

// For window tests (the test main chose the offscreen platform). A binary that shows widgets calls
// this one first: a QCoreApplication made by QtApp() cannot become a QApplication later.
inline QApplication& QtWidgetsApp() {
  static int argc = 1;
  static char name[] = "zmr_widgets_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace zmr::test
