#include "ManualClock.h"

#include <algorithm>

namespace vigilor::test {

namespace {

class ManualTimer final : public ClockTimer {
 public:
  ManualTimer(std::shared_ptr<std::list<std::shared_ptr<ManualClock::Entry>>> entries,
              std::shared_ptr<ManualClock::Entry> entry, const std::int64_t& nowMs)
      : entries_(std::move(entries)), entry_(std::move(entry)), nowMs_(nowMs) {}
  ~ManualTimer() override {
    entry_->running = false;
    entries_->remove(entry_);
  }
  void start(std::uint32_t intervalMs) override {
    entry_->intervalMs = intervalMs;
    entry_->dueMs = nowMs_ + intervalMs;
    entry_->running = true;
  }
  void stop() override { entry_->running = false; }

 private:
  std::shared_ptr<std::list<std::shared_ptr<ManualClock::Entry>>> entries_;
  std::shared_ptr<ManualClock::Entry> entry_;
  const std::int64_t& nowMs_;
};

}  // namespace

ManualClock::ManualClock(QDateTime start)
    : start_(std::move(start)), entries_(std::make_shared<std::list<std::shared_ptr<Entry>>>()) {}

ManualClock::~ManualClock() = default;

QDateTime ManualClock::localNow() const { return start_.addMSecs(nowMs_); }

std::unique_ptr<ClockTimer> ManualClock::createTimer(std::function<void()> onTick) {
  auto entry = std::make_shared<Entry>();
  entry->onTick = std::move(onTick);
  entries_->push_back(entry);
  return std::make_unique<ManualTimer>(entries_, entry, nowMs_);
}

void ManualClock::advance(std::int64_t ms) {
  const std::int64_t target = nowMs_ + ms;
  for (;;) {
    std::shared_ptr<Entry> next;
    for (const auto& entry : *entries_) {
      if (entry->running && entry->dueMs <= target && (!next || entry->dueMs < next->dueMs)) {
        next = entry;
      }
    }
    if (!next) {
      break;
    }
    nowMs_ = next->dueMs;
    next->dueMs = nowMs_ + next->intervalMs;
    // Keep the entry alive: the tick may destroy its own timer.
    const auto keep = next;
    keep->onTick();
  }
  // A tick may have advanced the clock itself (a test standing in for the
  // event loop of an open box); time never runs backwards.
  nowMs_ = std::max(nowMs_, target);
}

}  // namespace vigilor::test
