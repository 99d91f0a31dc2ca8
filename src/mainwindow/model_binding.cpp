/*
 * Turns model values into Qt widget state through a colour mapping, plain-text assignment by
 * widget type, and ApplyControls. ApplyControls applies each field that is set in a control's
 * state to the widget found by objectName. ModelEvents installs itself as the Console's
 * modelChanged callback and re-emits each change as a signal. It also gathers Window-section
 * changes into one windowChanged per window per event-loop pass.
 */
#include "mainwindow/model_binding.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSlider>
#include <QTimer>

#include "engine/console.h"
#include "resources/pictures.h"

namespace zmr {

QColor ToQColor(Colour colour) {
  switch (colour) {
    case Colour::Black:
      return Qt::black;
    case Colour::Red:
      return QColor(200, 0, 0);
    case Colour::Green:
      return QColor(0, 128, 0);
    case Colour::Blue:
      return QColor(0, 0, 220);
    case Colour::Orange:
      return QColor(255, 128, 64);
    case Colour::DarkGrey:
      return QColor(60, 60, 60);
    case Colour::Grey:
      return QColor(128, 128, 128);
    case Colour::White:
      return Qt::white;
    case Colour::Navy:
      return QColor(0, 0, 128);
  }
  // Reached only for a Colour value outside the listed enumerators.
  return Qt::black;
}

void SetPlainText(QWidget* widget, const std::string& text) {
  const QString q = QString::fromStdString(text);
  // The first matching widget type wins; a widget of none of these types is left unchanged.
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    // The plain format is forced on every call, so device text that contains markup is shown as it
    // is.
    label->setTextFormat(Qt::PlainText);
    label->setText(q);
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(q);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
    plain->setPlainText(q);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(q);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(q);
  }
}

namespace {

void ApplyColour(QWidget* w, Colour colour) {
  QPalette p = w->palette();
  // All three roles are set, so labels, edit fields and buttons each take the colour.
  p.setColor(QPalette::WindowText, ToQColor(colour));
  p.setColor(QPalette::Text, ToQColor(colour));
  p.setColor(QPalette::ButtonText, ToQColor(colour));
  w->setPalette(p);
}

void ApplyPicture(QWidget* w, const std::string& picture) {
  auto* label = qobject_cast<QLabel*>(w);
  if (!label) return;
  // A label that has not been laid out yet has an empty size, and 32×32 is used instead.
  const QSize size = label->size().isEmpty() ? QSize(32, 32) : label->size();
  label->setPixmap(ConsolePicture(QString::fromStdString(picture), size));
  // The picture's name is kept in the "picture" property so it can be read back later.
  label->setProperty("picture", QString::fromStdString(picture));
}

}  // namespace

void ApplyControls(QWidget* window, const ControlMap& controls) {
  for (const auto& [name, state] : controls) {
    const QString objectName = QString::fromStdString(name);
    // The window itself is checked first, so a name carried by the window is never looked up among
    // its children.
    QWidget* w = window->objectName() == objectName ? window
                                                    : window->findChild<QWidget*>(objectName);
    if (!w) continue;
    if (state.text) SetPlainText(w, *state.text);
    if (state.hint) w->setToolTip(QString::fromStdString(*state.hint));
    if (state.colour) ApplyColour(w, *state.colour);
    // Each field is optional, and only the fields that are present change the widget.
    if (state.fontSize) {
      QFont f = w->font();
      f.setPointSize(*state.fontSize);
      w->setFont(f);
    }
    if (state.picture) ApplyPicture(w, *state.picture);
    if (state.enabled) w->setEnabled(*state.enabled);
    if (state.checked) {
      if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setChecked(*state.checked);
    }
    if (state.value) {
      if (auto* bar = qobject_cast<QProgressBar*>(w)) bar->setValue(*state.value);
      if (auto* slider = qobject_cast<QSlider*>(w)) slider->setValue(*state.value);
    }
    // Visibility is applied only to children, never to the window itself.
    if (state.visible && w != window) w->setVisible(*state.visible);
  }
}

ModelEvents::ModelEvents(Console& console, QObject* parent) : QObject(parent), console_(console) {
  // Replaces whatever modelChanged held before, so only one ModelEvents listens to a given
  // Console.
  console_.modelChanged = [this](ModelSection s, int i) { onChanged(s, i); };
}

void ModelEvents::onChanged(ModelSection section, int index) {
  emit changed(section, index);
  if (section != ModelSection::Window) return;
  // The index is a WindowId used as a bit position, so it must be below 32.
  dirtyWindows_ |= 1u << index;
  // A single queued flush serves every Window change made in this pass.
  if (flushQueued_) return;
  flushQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    const uint32_t dirty = dirtyWindows_;
    // Cleared before emitting, so changes made by slots during the emission set bits for a new
    // pass. Windows 2 and 5, changed any number of times, give dirty 0b100100 and two signals,
    // window 2 first.
    dirtyWindows_ = 0;
    flushQueued_ = false;
    for (size_t w = 0; w < kWindowCount; ++w) {
      if (dirty & (1u << w)) emit windowChanged(static_cast<WindowId>(w));
    }
  });
}

}  // namespace zmr
