#include "mainwindow/picture_label.h"

#include <QResizeEvent>

#include "resources/pictures.h"

namespace zmr {

PictureLabel::PictureLabel(const QString& objectName, QSize hint, QWidget* parent)
    : QLabel(parent), hint_(hint) {
  setObjectName(objectName);
  setAlignment(Qt::AlignCenter);
  // The pixmap follows the label's size, so the pixmap must never decide that size.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  setAttribute(Qt::WA_TranslucentBackground);
}

void PictureLabel::setPicture(const QString& name) {
  if (name == picture_) return;
  picture_ = name;
  setProperty("picture", name);
  redraw();
}

void PictureLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  redraw();
}

void PictureLabel::redraw() {
  const QSize size = contentsRect().size();
  // Before the first layout pass the label has no size of its own yet: draw at the hint.
  setPixmap(
      ConsolePicture(picture_, size.isEmpty() || !testAttribute(Qt::WA_Resized) ? hint_ : size));
}

}  // namespace zmr
