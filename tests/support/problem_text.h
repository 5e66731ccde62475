#pragma once
// Checks and outcomes of the tool in the terms tests compare: a problem as
// text (empty when there is none), a value or nothing.
#include <optional>
#include <string>

#include "tools/foundation/problem.h"

namespace tamrivo::tool {

inline std::string problemText(const Check& check) { return check ? check->text : ""; }

template <class T>
std::string problemText(const Outcome<T>& outcome) {
  return outcome ? "" : outcome.problem().text;
}

template <class T>
std::optional<T> valueOf(const Outcome<T>& outcome) {
  if (!outcome) return std::nullopt;
  return *outcome;
}

}  // namespace tamrivo::tool
