/*
 * Owns three QTimers indexed by TimerId and serves them through TimerControl. The jobs connected
 * with onTimeout run in this object's thread.
 */
#include "app/qt_timers.h"

namespace zmr {

QtTimers::QtTimers(QObject* parent) : QObject(parent) {
  for (QTimer*& t : timers_) {
    t = new QTimer(this);
    // Engine deadlines are in milliseconds; coarse timers would stretch every exchange.
    t->setTimerType(Qt::PreciseTimer);
  }
  // Default intervals in ms: 100 for the state machine, 50 for housekeeping, 500 for the port
  // list; setInterval can change them later.
  timer(TimerId::StateMachine).setInterval(100);
  timer(TimerId::Housekeeping).setInterval(50);
  timer(TimerId::UartFind).setInterval(500);
}

void QtTimers::onTimeout(TimerId id, std::function<void()> job) {
  // Each call adds a connection, so a second job for the same id runs as well, after the first.
  connect(&timer(id), &QTimer::timeout, this, std::move(job));
}

void QtTimers::setInterval(TimerId id, int ms) { timer(id).setInterval(ms); }

int QtTimers::interval(TimerId id) const { return timer(id).interval(); }

void QtTimers::start(TimerId id) { timer(id).start(); }

void QtTimers::stop(TimerId id) { timer(id).stop(); }

bool QtTimers::isActive(TimerId id) const { return timer(id).isActive(); }

}  // namespace zmr
