// The QCoreApplication that socket and serial-port tests need for their event loop. Made on first
// use, never at static initialisation: CTest lists the tests by running the binary, and listing
// must not start Qt. It is never destroyed, so no Qt object outlives the globals it depends on.
#pragma once

#include <QCoreApplication>

namespace zmr::test {

inline QCoreApplication& QtApp() {
  static int argc = 1;
  static char name[] = "zmr_qt_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                              : new QCoreApplication(argc, argv);
  return *app;
}

}  // namespace zmr::test
