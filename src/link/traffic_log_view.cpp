#include "link/traffic_log_view.h"

#include <QFontDatabase>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

#include "mainwindow/model_binding.h"

namespace zmr {
namespace {

size_t FormatIndex(LogColour colour, bool bold, bool underline) {
  return static_cast<size_t>(colour) * 4 + (bold ? 2 : 0) + (underline ? 1 : 0);
}

// A line is one block: characters that would open a new block inside it are shown as blanks, so
// that the line count the console clears the log by is the number of lines it wrote.
QString LineText(const std::string& text) {
  QString q = QString::fromStdString(text);
  for (QChar& ch : q) {
    if (ch == u'\n' || ch == u'\r' || ch == QChar::ParagraphSeparator) ch = u' ';
  }
  return q;
}

}  // namespace

// The log's colours are the console's own red, green and blue.
QColor TrafficLogView::ColourOf(LogColour colour) {
  switch (colour) {
    case LogColour::Red:
      return ToQColor(Colour::Red);
    case LogColour::Green:
      return ToQColor(Colour::Green);
    case LogColour::Blue:
      return ToQColor(Colour::Blue);
    case LogColour::Black:
      break;
  }
  return ToQColor(Colour::Black);
}

TrafficLogView::TrafficLogView(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName("RE_Terminal");
  setReadOnly(true);
  setUndoRedoEnabled(false);  // a log has nothing to undo, and the undo stack would grow with it
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setWordWrapMode(QTextOption::NoWrap);
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setStyleHint(QFont::Monospace);
  setFont(font);
  // The header's tabs line the date and the port up in columns of eight characters.
  setTabStopDistance(QFontMetricsF(font).horizontalAdvance(u' ') * 8);
  // Black on white whatever the desktop theme: the colours of the traffic are chosen for it.
  QPalette p = palette();
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::Text, Qt::black);
  setPalette(p);

  for (LogColour colour : {LogColour::Black, LogColour::Red, LogColour::Green, LogColour::Blue}) {
    for (int style = 0; style < 4; ++style) {
      QTextCharFormat f;
      f.setForeground(ColourOf(colour));
      f.setFontWeight((style & 2) ? QFont::Bold : QFont::Normal);
      f.setFontUnderline((style & 1) != 0);
      formats_[FormatIndex(colour, style & 2, style & 1)] = f;
    }
  }
  end_ = QTextCursor(document());
  end_.movePosition(QTextCursor::End);
  frame_.setSingleShot(true);
  frame_.setInterval(kFrameMs);
  connect(&frame_, &QTimer::timeout, this, &TrafficLogView::flush);
}

const QTextCharFormat& TrafficLogView::format(const LogSegment& segment) const {
  return formats_[FormatIndex(segment.colour, segment.bold, segment.underline)];
}

// Every line ends with a block separator, so the document always ends in an empty block and holds
// one block more than lines: an empty log is one empty block, whoever emptied it.
void TrafficLogView::appendLine(const LogLine& line) {
  end_.movePosition(QTextCursor::End);
  // One edit block: the layout hears of one change per line, not one per segment.
  end_.beginEditBlock();
  for (const LogSegment& segment : line) end_.insertText(LineText(segment.text), format(segment));
  end_.insertBlock(QTextBlockFormat(), formats_[0]);
  end_.endEditBlock();
  hold();
}

// Scrolling costs a layout of the lines in view: done once a frame, for the newest line then.
void TrafficLogView::scrollToEnd() {
  if (!isVisible()) return;
  scrollPending_ = true;
  hold();
}

// A burst of traffic is drawn once a frame: painting is held while lines come in and the frame's
// end paints them at once. The paint happens right there, not later from the event loop, because
// with steady traffic the next line would hold painting again before a queued paint came round.
void TrafficLogView::hold() {
  if (held_ || !isVisible()) return;  // a hidden view paints nothing anyway
  held_ = true;
  setUpdatesEnabled(false);
  frame_.start();
}

void TrafficLogView::flush() {
  frame_.stop();
  if (scrollPending_ && isVisible()) {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
  }
  scrollPending_ = false;
  if (held_) {
    held_ = false;
    setUpdatesEnabled(true);
    viewport()->repaint();
  }
}

int TrafficLogView::lineCount() const { return document()->blockCount() - 1; }

void TrafficLogView::clear() {
  QPlainTextEdit::clear();
  end_ = QTextCursor(document());
}

}  // namespace zmr
