// Drawing the model: a window applies its part of the ConsoleModel to its controls, found by
// objectName, and hears of changes through ModelEvents.
#pragma once

#include <QColor>
#include <QObject>
#include <QWidget>

#include "engine/console_model.h"

namespace zmr {

class Console;

QColor ToQColor(Colour colour);

// Applies every control state of the map to the window's child of that objectName (or to the
// window itself when it carries the name). Unknown names are skipped.
void ApplyControls(QWidget* window, const ControlMap& controls);

// Device and program texts in labels are plain text, never rich text.
void SetPlainText(QWidget* widget, const std::string& text);

// Qt's side of Console::modelChanged: one signal per change, and a coalesced one per event-loop
// pass for windows that redraw a whole section at once.
class ModelEvents : public QObject {
  Q_OBJECT

 public:
  explicit ModelEvents(Console& console, QObject* parent = nullptr);
  Console& console() { return console_; }

 signals:
  void changed(ModelSection section, int index);
  void windowChanged(WindowId window);  // coalesced: once per pass for each changed window

 private:
  void onChanged(ModelSection section, int index);
  Console& console_;
  uint32_t dirtyWindows_ = 0;
  bool flushQueued_ = false;
};

}  // namespace zmr
