#include "standin/recorder.h"

#include <set>

namespace standin {

namespace {
std::vector<std::string> callLog;
std::set<std::string> failingCalls;
std::set<std::string> failingOnce;

// A local static is built on first use, so other files can register hooks during their own static
// initialisation, in whatever order that runs.
std::vector<void (*)()>& areaResets() {
  static std::vector<void (*)()> resets;
  return resets;
}
}  // namespace

const std::vector<std::string>& calls() { return callLog; }

std::vector<std::string> callsNamed(const std::string& name) {
  std::vector<std::string> found;
  // The parenthesis keeps a name from matching a longer one that starts with it.
  const std::string prefix = name + "(";
  for (const auto& call : callLog) {
    if (call.compare(0, prefix.size(), prefix) == 0) found.push_back(call);
  }
  return found;
}

void reset() {
  callLog.clear();
  failingCalls.clear();
  failingOnce.clear();
  for (auto* resetArea : areaResets()) resetArea();
}

bool onReset(void (*resetArea)()) {
  areaResets().push_back(resetArea);
  return true;
}

void failCall(const std::string& name) { failingCalls.insert(name); }
void failCallOnce(const std::string& name) { failingOnce.insert(name); }
bool shouldFail(const std::string& name) {
  // The erase comes first, so a one-time failure is spent by the call that meets it.
  return failingOnce.erase(name) != 0 || failingCalls.count(name) != 0;
}

void recordText(std::string text) { callLog.push_back(std::move(text)); }

}  // namespace standin
