#pragma once
// Hands work from other threads (HTTP, extraction, host calls) to the main
// thread: post from any thread, the director drains it at the start of a frame.
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainThreadQueue {
 public:
  static MainThreadQueue* getInstance();

  // Thread-safe.
  void post(std::function<void()> task);
  // Runs the tasks posted before this call, in order of posting; tasks posted
  // while draining wait for the next drain. Returns how many ran. Refused
  // (0, logged) on a thread other than the marked main thread.
  size_t drain();
  size_t pending() const;

  // Marks the calling thread as the main thread.
  static void markMainThread();
  // Marks the calling thread unless a main thread is marked already; true
  // when the calling thread is then the main thread.
  static bool markMainThreadIfUnset();
  // True on the marked main thread (false while none is marked).
  static bool isMainThread();

 private:
  MainThreadQueue() = default;
  mutable std::mutex m_mutex;
  std::vector<std::function<void()>> m_tasks;
};

}  // namespace engine
