// A thread that is asked to stop and joined when it goes out of scope, as
// std::jthread is; libc++ 14 has no std::jthread or std::stop_token.
#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

namespace jotbox::testing {

// What a JoiningThread's function asks to learn whether it should stop.
class StopToken {
 public:
  explicit StopToken(std::shared_ptr<const std::atomic<bool>> stop) : stop_(std::move(stop)) {}
  bool stop_requested() const { return stop_->load(); }

 private:
  std::shared_ptr<const std::atomic<bool>> stop_;
};

class JoiningThread {
 public:
  // FUNCTION takes a const StopToken& to hear the request to stop, or nothing.
  template <typename Function>
  explicit JoiningThread(Function function) : stop_(std::make_shared<std::atomic<bool>>(false)) {
    if constexpr (std::is_invocable_v<Function, const StopToken&>) {
      thread_ = std::thread(std::move(function), StopToken(stop_));
    } else {
      thread_ = std::thread(std::move(function));
    }
  }
  JoiningThread(JoiningThread&&) = default;
  JoiningThread& operator=(JoiningThread&&) = delete;
  ~JoiningThread() {
    if (!thread_.joinable()) return;
    stop_->store(true);
    thread_.join();
  }

 private:
  std::shared_ptr<std::atomic<bool>> stop_;
  std::thread thread_;
};

}  // namespace jotbox::testing
