#include <QApplication>
#include <QCommandLineParser>

#include "engine/version.h"
#include "mainwindow/main_window.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("zmrconsole");
  QApplication::setApplicationVersion(zmr::kProgramVersion);

  QCommandLineParser parser;
  parser.setApplicationDescription("Maintenance console for Zelmarion forecourt concentrators.");
  parser.addHelpOption();
  parser.addVersionOption();
  parser.process(app);

  zmr::TForm1 window;
  window.show();
  return QApplication::exec();
}
