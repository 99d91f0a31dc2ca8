#pragma once

#include <QObject>
#include <QTimer>
#include <array>
#include <functional>

#include "engine/interfaces.h"

namespace zmr {

// The console's timers on QTimer: Tmr_SM, Tmr_RTC and the port-list refresh, each running its
// job on the UI thread.
class QtTimers final : public QObject, public TimerControl {
  Q_OBJECT

 public:
  explicit QtTimers(QObject* parent = nullptr);

  void onTimeout(TimerId id, std::function<void()> job);

  void setInterval(TimerId id, int ms) override;
  int interval(TimerId id) const override;
  void start(TimerId id) override;
  void stop(TimerId id) override;
  bool isActive(TimerId id) const override;

 private:
  QTimer& timer(TimerId id) { return *timers_[static_cast<size_t>(id)]; }
  const QTimer& timer(TimerId id) const { return *timers_[static_cast<size_t>(id)]; }
  std::array<QTimer*, 3> timers_{};
};

}  // namespace zmr
