/*
 * Gives runs rising numbers and a cancel flag each, shared with the worker, so a dropped run can
 * still see that it was cancelled.
 */
#include "maker/job_tickets.h"

namespace tamrivo::maker {

JobTicket JobTickets::start() {
  stop();
  current_ = ++lastNumber_;
  currentFlag_ = std::make_shared<std::atomic<bool>>(false);
  return {current_, currentFlag_};
}

void JobTickets::stop() {
  requestCancel();
  currentFlag_.reset();
  current_ = 0;
}

void JobTickets::requestCancel() {
  if (currentFlag_) currentFlag_->store(true, std::memory_order_relaxed);
}

void JobTickets::finish(std::uint64_t number) {
  // A late report must not end the newer run.
  if (!isCurrent(number)) return;
  currentFlag_.reset();
  current_ = 0;
}

}  // namespace tamrivo::maker
