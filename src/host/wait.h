// The one place the program sleeps: on the descriptors watched for it (the
// terminal, the signal pipe, the spooler's pipes and exit) until the next
// time something is due (a tick, a lone ESC, a time limit).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "console/device/types.h"

namespace jotbox {

class Wait {
 public:
  enum class Interest : std::uint8_t { kReadable, kWritable };

  // A descriptor watched while this lives. A watch is made around the sleep
  // it is for, so that a sleep never wakes for what nobody takes.
  class Watch {
   public:
    Watch(Wait& wait, int fd, Interest interest);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // Since the last sleep: ready for what it is watched for, or hung up.
    bool ready() const { return events_ != 0; }
    // Since the last sleep: the other side is gone or the descriptor failed.
    bool hung_up() const;

   private:
    friend class Wait;
    Wait& wait_;
    int fd_;
    short interest_;
    short events_ = 0;
  };

  Wait() = default;
  Wait(const Wait&) = delete;
  Wait& operator=(const Wait&) = delete;

  // The monotonic clock every deadline is on.
  static MonoTime Now();

  // Sleeps until a watch is ready or the deadline has come (none: no limit);
  // returns how many watches are ready, 0 when the deadline came, -1 when
  // the system cannot wait. A signal is no wake-up of its own: its byte on
  // the signal pipe is one, for a sleep that watches the pipe.
  int SleepUntil(std::optional<MonoTime> deadline);
  // The same on one watch alone, for a wait that nothing else may cut short.
  int SleepOnlyOn(Watch& watch, MonoTime deadline);

 private:
  int Sleep(std::span<Watch* const> watches, std::optional<MonoTime> deadline);

  std::vector<Watch*> watches_;
};

// The earlier of two deadlines, none being no limit.
std::optional<MonoTime> EarliestOf(std::optional<MonoTime> first, std::optional<MonoTime> second);

}  // namespace jotbox
