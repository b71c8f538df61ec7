/*
 * Sleeps on a set of descriptors that register themselves: a Watch enters its Wait's list when
 * made and leaves it when destroyed. A sleep turns the chosen watches into poll entries and writes
 * the results back into them, where ready() and hung_up() read them. Deadlines are points on the
 * monotonic clock, turned into a remaining time just before each poll.
 */
#include "host/wait.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include <poll.h>

#include "host/posix_calls.h"

namespace jotbox {

namespace {

// poll reports these whether or not they were asked for, so interest_ leaves them out.
constexpr short kHungUp = POLLHUP | POLLERR | POLLNVAL;

// A deadline already past gives a negative duration, which becomes zero: poll then looks without
// waiting.
timespec ToTimespec(MonoTime duration) {
  const auto ns = std::max<std::int64_t>(duration.count(), 0);
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

}  // namespace

Wait::Watch::Watch(Wait& wait, int fd, Interest interest)
    : wait_(wait), fd_(fd), interest_(interest == Interest::kReadable ? POLLIN : POLLOUT) {
  // The list holds this object's address, so the Wait must outlive the watch.
  wait_.watches_.push_back(this);
}

Wait::Watch::~Watch() { std::erase(wait_.watches_, this); }

bool Wait::Watch::hung_up() const { return (events_ & kHungUp) != 0; }

MonoTime Wait::Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

int Wait::SleepUntil(std::optional<MonoTime> deadline) { return Sleep(watches_, deadline); }

int Wait::SleepOnlyOn(Watch& watch, MonoTime deadline) {
  Watch* const alone[] = {&watch};
  return Sleep(alone, deadline);
}

int Wait::Sleep(std::span<Watch* const> watches, std::optional<MonoTime> deadline) {
  // Clears watches outside this sleep too, so that SleepOnlyOn leaves no stale readiness on the
  // others.
  for (Watch* watch : watches_) watch->events_ = 0;
  std::vector<pollfd> fds;
  fds.reserve(watches.size());
  for (const Watch* watch : watches) fds.push_back({watch->fd_, watch->interest_, 0});
  for (;;) {
    timespec timeout{};
    // Worked out anew after each EINTR, so signals cannot stretch the sleep past its deadline.
    if (deadline) timeout = ToTimespec(*deadline - Now());
    const int ready = PollFor(fds, deadline ? &timeout : nullptr);
    if (ready < 0 && errno == EINTR) continue;
    for (std::size_t index = 0; index < watches.size(); ++index) watches[index]->events_ = fds[index].revents;
    return ready;
  }
}

std::optional<MonoTime> EarliestOf(std::optional<MonoTime> first, std::optional<MonoTime> second) {
  if (!first) return second;
  if (!second) return first;
  return std::min(*first, *second);
}

}  // namespace jotbox
