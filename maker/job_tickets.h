#pragma once
// Which run of a background job is the current one. Starting a run cancels
// the one before it, and what an older run reports is dropped: the window
// owns the tickets, a worker holds only its own.
#include <atomic>
#include <cstdint>
#include <memory>

namespace tamrivo::maker {

// One run: its number, and the flag that its work polls to stop early.
struct JobTicket {
  std::uint64_t number = 0;
  std::shared_ptr<std::atomic<bool>> cancelled;

  bool isCancelled() const { return cancelled && cancelled->load(std::memory_order_relaxed); }
};

class JobTickets {
 public:
  // A new run, which stops the current one.
  JobTicket start();
  // Cancels the current run and drops its report: none is current after.
  void stop();
  // Asks the current run to stop; it stays current, since only its report
  // says whether it stopped or had already done its work.
  void requestCancel();
  // The current run has reported its end; none is current after.
  void finish(std::uint64_t number);
  bool isCurrent(std::uint64_t number) const { return number != 0 && number == current_; }
  bool running() const { return current_ != 0; }

 private:
  std::uint64_t lastNumber_ = 0;
  std::uint64_t current_ = 0;  // 0 when none runs
  std::shared_ptr<std::atomic<bool>> currentFlag_;
};

}  // namespace tamrivo::maker
