/*
 * A frameless, non-modal, always-on-top dialog that mirrors console.model.message. ModelEvents'
 * changed signal drives draw, which hides the window when the message is not visible and fills and
 * shows it only while it is not already shown. Button clicks go through press, which handles
 * closing and the firmware window itself and hands any other action to onAction. The title bar
 * works as a drag handle through eventFilter, and keys are forwarded to the main window. A close
 * from the window system is turned into CloseMessageWindow, so visibility follows the model.
 */
#include "mainwindow/message_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/console_app.h"
#include "engine/console.h"
#include "engine/model_writer.h"
#include "mainwindow/main_window_logic.h"
#include "mainwindow/model_binding.h"
#include "mainwindow/picture_label.h"

namespace zmr {
namespace {

void Fill(QWidget* w, const QColor& colour) {
  // Without auto-fill, the palette's Window colour would not be painted behind the widget.
  w->setAutoFillBackground(true);
  QPalette p = w->palette();
  p.setColor(QPalette::Window, colour);
  w->setPalette(p);
}

}  // namespace

TFrm_Message::TFrm_Message(ConsoleApp& app, QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      app_(app),
      console_(app.console()),
      mainWindow_(mainWindow) {
  setObjectName("TFrm_Message");
  // Non-modal, so the main window and the engine's timers keep running while a message is shown.
  setModal(false);
  setMinimumWidth(420);

  // The frameless window draws its own border and title bar.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* frame = new QFrame(this);
  frame->setObjectName("Pl_Frame");
  frame->setFrameShape(QFrame::Box);
  frame->setLineWidth(1);
  QPalette border = frame->palette();
  // A black one-pixel box replaces the system frame that FramelessWindowHint removes.
  border.setColor(QPalette::WindowText, Qt::black);
  frame->setPalette(border);
  outer->addWidget(frame);
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);

  titleBar_ = new QFrame(frame);
  titleBar_->setObjectName("Pl_Title");
  Fill(titleBar_, Qt::black);
  auto* titleRow = new QHBoxLayout(titleBar_);
  titleRow->setContentsMargins(10, 5, 10, 5);
  title_ = new QLabel(titleBar_);
  title_->setObjectName("Lbl_Title");
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  QPalette white = title_->palette();
  white.setColor(QPalette::WindowText, Qt::white);
  title_->setPalette(white);
  titleRow->addWidget(title_, 1);
  titleBar_->installEventFilter(this);  // the window is moved by its title bar
  column->addWidget(titleBar_);

  auto* body = new QWidget(frame);
  body->setObjectName("Pl_Body");
  Fill(body, Qt::white);
  auto* bodyRow = new QHBoxLayout(body);
  bodyRow->setContentsMargins(14, 14, 14, 14);
  bodyRow->setSpacing(14);
  picture_ = new PictureLabel("Img_Message", QSize(56, 56), body);
  picture_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  picture_->setFixedSize(56, 56);
  bodyRow->addWidget(picture_, 0, Qt::AlignVCenter);
  text_ = new QLabel(body);
  text_->setObjectName("Label1");
  text_->setTextFormat(Qt::PlainText);
  text_->setAlignment(Qt::AlignCenter);
  text_->setWordWrap(true);
  Fill(text_, Qt::white);
  text_->setMinimumHeight(56);
  bodyRow->addWidget(text_, 1);
  column->addWidget(body, 1);

  progress_ = new QProgressBar(frame);
  progress_->setObjectName("ProgressBar3");
  progress_->hide();
  column->addWidget(progress_);

  auto* bottom = new QWidget(frame);
  bottom->setObjectName("Pl_Buttons");
  auto* buttons = new QHBoxLayout(bottom);
  buttons->setContentsMargins(10, 8, 10, 8);
  buttons->addStretch(1);
  button1_ = new QPushButton(bottom);
  button1_->setObjectName("Button1");
  button2_ = new QPushButton(bottom);
  button2_->setObjectName("Button2");
  for (QPushButton* b : {button1_, button2_}) {
    b->setMinimumWidth(88);
    // Auto-default is off, so neither button becomes the dialog's default when it takes focus.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  column->addWidget(bottom);

  // The action is read from the model when the button is clicked, not captured when the window is
  // drawn.
  connect(button1_, &QPushButton::clicked, this,
          [this] { press(console_.model.message.button1Action); });
  connect(button2_, &QPushButton::clicked, this,
          [this] { press(console_.model.message.button2Action); });
  connect(&app_.events(), &ModelEvents::changed, this, &TFrm_Message::onModelChanged);
  // Drawn once here, so a message that is already visible when the window is built gets shown.
  draw();
}

void TFrm_Message::onModelChanged(ModelSection section, int) {
  if (section == ModelSection::Message) draw();
}

void TFrm_Message::draw() {
  const MessageWindow& m = console_.model.message;
  if (!m.visible) {
    hide();
    return;
  }
  // The engine drops a second message while one is shown, so a shown window never changes.
  if (isVisible()) return;
  const QString title = QString::fromStdString(m.title);
  setWindowTitle(title);
  title_->setText(title);
  SetPlainText(text_, m.text);
  picture_->setPicture(MessagePicture(m.kind));
  SetPlainText(button1_, m.button1Caption);
  button1_->show();
  SetPlainText(button2_, m.button2Caption);
  button2_->setVisible(m.button2Visible);
  // adjustSize runs before centring, so width() and height() already reflect the new text and
  // buttons.
  adjustSize();
  centreOnMainWindow();
  show();
  raise();
}

void TFrm_Message::centreOnMainWindow() {
  if (!mainWindow_) return;
  const QRect outer = mainWindow_->frameGeometry();
  // Centres the window's own rect on the main window's frame centre. A frame centred at (600,400)
  // and a 420×200 window give a top-left of (390,300).
  move(outer.center() - QPoint(width() / 2, height() / 2));
}

void TFrm_Message::press(MessageAction action) {
  if (action == MessageAction::None) return;  // the window stays, and so does its automatic close
  // Any real action first ends the automatic close, so the engine's housekeeping does not close
  // the window while the action runs.
  console_.model.message.autoClose = false;
  switch (action) {
    case MessageAction::CloseMessage:
      CloseMessageWindow(console_);
      break;
    case MessageAction::OpenFirmwareWindow:
      openFirmwareWindow();
      // The message closes only after the firmware window has been opened.
      CloseMessageWindow(console_);
      break;
    default:
      // The message stays open here unless the handler closes it; with no handler set, the click
      // only clears autoClose.
      if (onAction) onAction(action);
      break;
  }
}

// At the top right of the main window's work area, in its normal state.
void TFrm_Message::openFirmwareWindow() {
  WindowSet& windows = app_.windows();
  windows.showWindow(WindowId::Firmware, true);
  QMdiSubWindow* sub = windows.subWindow(WindowId::Firmware);
  if (!sub) return;
  // Clears only the minimized and maximized bits and keeps any other window state.
  sub->setWindowState(sub->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
  if (QMdiArea* area = windows.mdiArea()) {
    // Aligns the window to the viewport's right edge: a viewport 800 wide and a window 300 wide
    // give x = 500. A window wider than the viewport is pinned at x = 0.
    sub->move(std::max(0, area->viewport()->width() - sub->width()), 0);
  }
}

void TFrm_Message::keyPressEvent(QKeyEvent* event) {
  // Keys belong to the main window (Escape gives up a waiting nozzle inversion there).
  if (mainWindow_) {
    // Delivered synchronously to the main window; the dialog does no further handling of the key.
    QCoreApplication::sendEvent(mainWindow_, event);
    return;
  }
  // With no main window the key is ignored, so Qt may pass it on.
  event->ignore();
}

void TFrm_Message::closeEvent(QCloseEvent* event) {
  // Closed by the window system: the model closes it, so that it can be shown again.
  event->ignore();
  CloseMessageWindow(console_);
}

bool TFrm_Message::eventFilter(QObject* watched, QEvent* event) {
  if (watched == titleBar_) {
    const QEvent::Type type = event->type();
    // Only these three mouse events drive the drag; all other events go to the base filter.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease) {
      return QDialog::eventFilter(watched, event);
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (type) {
      case QEvent::MouseButtonPress:
        if (mouse->button() == Qt::LeftButton) {
          dragging_ = true;
          // Stores the offset between the cursor and the window's top-left: a frame at (100,100)
          // and a press at (130,110) give (30,10).
          dragOffset_ = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
          return true;
        }
        break;
      case QEvent::MouseMove:
        if (dragging_) {
          // Keeps that offset during the drag: the cursor at (230,210) moves the window to
          // (200,200).
          move(mouse->globalPosition().toPoint() - dragOffset_);
          return true;
        }
        break;
      case QEvent::MouseButtonRelease:
        // Release ends the drag but is not consumed.
        dragging_ = false;
        break;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace zmr
