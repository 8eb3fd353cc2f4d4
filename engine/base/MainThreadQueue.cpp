/*
 * Collects tasks from any thread under a lock and runs them in batches on the marked main thread.
 * The queue's own mutex guards the task list, while a separate global one guards the main thread's
 * identity.
 */
#include "engine/base/MainThreadQueue.h"

#include <exception>
#include <thread>

#include "engine/base/Log.h"

namespace engine {

namespace {
std::mutex g_mainMutex;
bool g_mainMarked = false;
std::thread::id g_mainThread;
}  // namespace

MainThreadQueue* MainThreadQueue::getInstance() {
  // Never deleted, so late posts during static destruction still find a queue.
  static MainThreadQueue* queue = new MainThreadQueue;
  return queue;
}

void MainThreadQueue::markMainThread() {
  std::lock_guard<std::mutex> lock(g_mainMutex);
  g_mainThread = std::this_thread::get_id();
  g_mainMarked = true;
}

// Test and mark share one lock, so of two racing threads just one becomes the main thread.
bool MainThreadQueue::markMainThreadIfUnset() {
  std::lock_guard<std::mutex> lock(g_mainMutex);
  if (!g_mainMarked) {
    g_mainThread = std::this_thread::get_id();
    g_mainMarked = true;
  }
  return g_mainThread == std::this_thread::get_id();
}

bool MainThreadQueue::isMainThread() {
  std::lock_guard<std::mutex> lock(g_mainMutex);
  return g_mainMarked && g_mainThread == std::this_thread::get_id();
}

void MainThreadQueue::post(std::function<void()> task) {
  // Calling an empty std::function would throw, so it is not queued.
  if (!task) return;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_tasks.push_back(std::move(task));
}

size_t MainThreadQueue::pending() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_tasks.size();
}

size_t MainThreadQueue::drain() {
  {
    std::lock_guard<std::mutex> lock(g_mainMutex);
    // While no thread is marked, any thread may drain.
    if (g_mainMarked && g_mainThread != std::this_thread::get_id()) {
      log("MainThreadQueue::drain called off the main thread; refused");
      return 0;
    }
  }
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Swapping empties the queue under the lock, then tasks run without it, so a task can call
    // post without deadlock.
    tasks.swap(m_tasks);
  }
  for (auto& task : tasks) {
    // A failing task must not take the rest of the batch with it.
    try {
      task();
    } catch (const std::exception& e) {
      log("main-thread task failed: %s", e.what());
    } catch (...) {
      log("main-thread task failed with an unknown exception");
    }
  }
  // Counts failed tasks as well.
  return tasks.size();
}

}  // namespace engine
