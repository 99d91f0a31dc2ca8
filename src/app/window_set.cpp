/*
 * Keeps windows by WindowId in two arrays: the content widget and, for child windows, the MDI
 * sub-window around it. frame() picks what to move and show: the sub-window when there is one,
 * else the widget. A child reaches the MDI area only if setMdiArea was called before addChild.
 */
#include "app/window_set.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>

#include "engine/console.h"
#include "engine/model_writer.h"
#include "link/frame.h"

namespace zmr {
namespace {

// Closing a child window hides it; it lives as long as the program.
class KeptSubWindow final : public QMdiSubWindow {
 public:
  using QMdiSubWindow::QMdiSubWindow;

 protected:
  void closeEvent(QCloseEvent* event) override {
    // Ignoring the event keeps the sub-window and its content alive; it is only hidden.
    event->ignore();
    hide();
  }
};

}  // namespace

WindowSet::WindowSet(Console& console, QObject* parent) : QObject(parent), console_(console) {}

QMdiSubWindow* WindowSet::addChild(WindowId id, QWidget* content) {
  auto* sub = new KeptSubWindow();
  sub->setWidget(content);
  // Set explicitly so a close never deletes the sub-window.
  sub->setAttribute(Qt::WA_DeleteOnClose, false);
  sub->setWindowTitle(content->windowTitle());
  sub->setWindowIcon(content->windowIcon());
  // With no MDI area yet, the sub-window is created but not placed in one.
  if (mdi_) mdi_->addSubWindow(sub);
  sub->hide();
  content_[Index(id)] = content;
  sub_[Index(id)] = sub;
  return sub;
}

void WindowSet::addTopLevel(WindowId id, QWidget* window) {
  content_[Index(id)] = window;
  window->hide();
}

QWidget* WindowSet::frame(WindowId id) const {
  // A child window is shown and moved as its sub-window, not as the inner widget.
  if (sub_[Index(id)]) return sub_[Index(id)];
  return content_[Index(id)];
}

bool WindowSet::showWorkWindow(WindowId id) {
  if (!IsLinkUp(console_)) {
    ShowStatusMessage(console_, "Não há conexão com o concentrador !", Colour::Red, 2000);
    return false;
  }
  QWidget* f = frame(id);
  if (!f) return false;
  if (!f->isVisible()) {
    // The fuelings, files and diagnostics windows open just inside the corner; the terminal in it.
    const bool corner = id == WindowId::Fuelings || id == WindowId::Files ||
                        id == WindowId::Diagnostics;
    f->move(corner ? QPoint(1, 1) : QPoint(0, 0));
    f->show();
    // The first time it opens at the size its content asks for; afterwards as the user left it.
    if (f->property("sized").isNull()) {
      f->setProperty("sized", true);
      f->resize(f->sizeHint());
    }
  }
  // Only the minimized bit is cleared, so a maximized window stays maximized, and the window is
  // marked active.
  f->setWindowState((f->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  f->raise();
  if (auto* sub = sub_[Index(id)]; sub && mdi_) mdi_->setActiveSubWindow(sub);
  return true;
}

void WindowSet::showWindow(WindowId id, bool visible) {
  QWidget* f = frame(id);
  if (!f) return;
  if (visible) {
    f->show();
    f->raise();
  } else {
    f->hide();
  }
}

bool WindowSet::isWindowVisible(WindowId id) const {
  const QWidget* f = frame(id);
  return f && f->isVisible();
}

bool WindowSet::askYesNo(const std::string& title, const std::string& text) {
  return QMessageBox::question(QApplication::activeWindow(), QString::fromStdString(title),
                               QString::fromStdString(text)) == QMessageBox::Yes;
}

void WindowSet::fatalError(const std::string& text) {
  QMessageBox::critical(QApplication::activeWindow(), "ZMRConsole", QString::fromStdString(text));
  // The box blocks until it is dismissed; then exit(1) makes the event loop return 1 once control
  // gets back to it.
  QApplication::exit(1);
}

}  // namespace zmr
