// A label that shows one of the console's pictures (by resource name) drawn at the label's own
// size, so the picture grows and shrinks with the layout. The name is kept in the "picture"
// property, where code and tests read which picture is shown.
#pragma once

#include <QLabel>
#include <QSize>
#include <QString>

namespace zmr {

class PictureLabel : public QLabel {
  Q_OBJECT

 public:
  // hint: the size the label asks of its layout; the picture takes whatever it gets.
  explicit PictureLabel(const QString& objectName, QSize hint, QWidget* parent = nullptr);

  void setPicture(const QString& name);
  QString picture() const { return picture_; }

  QSize sizeHint() const override { return hint_; }
  QSize minimumSizeHint() const override { return {1, 1}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void redraw();
  QString picture_;
  QSize hint_;
};

}  // namespace zmr
