#pragma once
// How the tool says no. A check gives the problem, in a few words, or none;
// an operation that makes something gives it or the problem. One convention,
// so that every command refuses through one path.
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace tamrivo::tool {

struct Problem {
  std::string text;
};

// What a check finds: nothing when all is well.
using Check = std::optional<Problem>;

// A value, or why it could not be made.
template <class T>
class Outcome {
 public:
  Outcome(T value) : state_(std::move(value)) {}            // NOLINT: implicit by design
  Outcome(Problem problem) : state_(std::move(problem)) {}  // NOLINT: implicit by design

  explicit operator bool() const { return state_.index() == 0; }
  T& operator*() { return std::get<0>(state_); }
  const T& operator*() const { return std::get<0>(state_); }
  T* operator->() { return &std::get<0>(state_); }
  const T* operator->() const { return &std::get<0>(state_); }
  const Problem& problem() const { return std::get<1>(state_); }

 private:
  std::variant<T, Problem> state_;
};

}  // namespace tamrivo::tool
