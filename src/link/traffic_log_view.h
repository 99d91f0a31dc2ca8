// The terminal's traffic log RE_Terminal: the engine's TrafficLog drawn in a plain-text view.
// Lines are inserted as text with a character format (never as HTML, so a line of '<' stays a line
// of '<'), one block per line, through a cursor kept at the end of the document. In debug view the
// background polling lands here at the engine's shortest interval, so an append must not cost a
// relayout of the whole document, and a view on screen is redrawn and scrolled at most once a
// frame rather than once a line: the lines are in the document at once (the count is exact), the
// picture follows within kFrameMs.
#pragma once

#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTimer>
#include <array>

#include "engine/interfaces.h"

namespace zmr {

class TrafficLogView final : public QPlainTextEdit, public TrafficLog {
  Q_OBJECT

 public:
  static constexpr int kFrameMs = 40;

  explicit TrafficLogView(QWidget* parent = nullptr);

  // TrafficLog
  void appendLine(const LogLine& line) override;
  // Only a log on screen follows the newest line; a hidden one is left where it is.
  void scrollToEnd() override;
  int lineCount() const override;
  void clear() override;

  // Draws now what is pending (the redraw and the scroll to the end); the view does it by itself
  // within kFrameMs.
  void flush();

  // The colour a log colour is drawn in.
  static QColor ColourOf(LogColour colour);

 private:
  const QTextCharFormat& format(const LogSegment& segment) const;
  // Holds the view's painting until the next frame.
  void hold();

  QTextCursor end_;
  QTimer frame_;
  bool held_ = false;
  bool scrollPending_ = false;
  bool empty_ = true;  // the document's first block is still waiting for the first line
  // One format per colour, bold and underline, made once: a line costs no format construction.
  std::array<QTextCharFormat, 16> formats_;
};

}  // namespace zmr
