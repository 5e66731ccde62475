#pragma once
// Runs a piece of work on a thread of its own and hands its result to a
// window as a posted message: wParam the job's number, lParam a Result made
// with new, which the window takes (takeResult). A result that cannot be
// posted, because the window is gone, is deleted here.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace tamrivo::maker {

template <class Result>
struct BackgroundJob {
  HWND window;
  UINT message;
  std::uint64_t number;
  std::function<Result()> work;

  static DWORD WINAPI run(LPVOID parameter) {
    std::unique_ptr<BackgroundJob> job(static_cast<BackgroundJob*>(parameter));
    auto result = std::make_unique<Result>(job->work());
    if (PostMessageW(job->window, job->message, static_cast<WPARAM>(job->number),
                     reinterpret_cast<LPARAM>(result.get()))) {
      result.release();
    }
    return 0;
  }
};

// The thread's handle, to wait for it, or null when no thread could be had
// and the work has run here instead.
template <class Result>
HANDLE startBackgroundJob(HWND window, UINT message, std::uint64_t number,
                          std::function<Result()> work) {
  auto* job = new BackgroundJob<Result>{window, message, number, std::move(work)};
  const HANDLE thread = CreateThread(nullptr, 0, &BackgroundJob<Result>::run, job, 0, nullptr);
  if (thread == nullptr) BackgroundJob<Result>::run(job);
  return thread;
}

template <class Result>
std::unique_ptr<Result> takeResult(LPARAM lParam) {
  return std::unique_ptr<Result>(reinterpret_cast<Result*>(lParam));
}

}  // namespace tamrivo::maker
