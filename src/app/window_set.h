// Every window of the console, created once and kept: child windows live in the main window's
// MDI area in sub-windows that hide when closed; the message and connection windows are top-level.
// Also the engine's UiShell: showing and hiding windows by id, questions, the fatal error.
#pragma once

#include <QObject>
#include <QPoint>
#include <array>

#include "engine/console_model.h"
#include "engine/interfaces.h"

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace zmr {

class Console;

class WindowSet final : public QObject, public UiShell {
  Q_OBJECT

 public:
  explicit WindowSet(Console& console, QObject* parent = nullptr);

  void setMdiArea(QMdiArea* area) { mdi_ = area; }
  QMdiArea* mdiArea() const { return mdi_; }
  // A child window, put into a kept sub-window of the MDI area; it starts hidden.
  QMdiSubWindow* addChild(WindowId id, QWidget* content);
  void addTopLevel(WindowId id, QWidget* window);
  // The window's own widget (the content of a sub-window), or nullptr while it does not exist.
  QWidget* window(WindowId id) const { return content_[Index(id)]; }
  QMdiSubWindow* subWindow(WindowId id) const { return sub_[Index(id)]; }

  // The toolbar's way to open a work window: refused with a footer message while the link is
  // down; otherwise brought to the front, or shown at the left of the work area.
  bool showWorkWindow(WindowId id);

  // UiShell
  void showWindow(WindowId id, bool visible) override;
  bool isWindowVisible(WindowId id) const override;
  bool askYesNo(const std::string& title, const std::string& text) override;
  void fatalError(const std::string& text) override;

 private:
  static size_t Index(WindowId id) { return static_cast<size_t>(id); }
  QWidget* frame(WindowId id) const;
  Console& console_;
  QMdiArea* mdi_ = nullptr;
  std::array<QWidget*, kWindowCount> content_{};
  std::array<QMdiSubWindow*, kWindowCount> sub_{};
};

}  // namespace zmr
