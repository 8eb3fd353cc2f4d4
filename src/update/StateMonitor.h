#pragma once
// A current state with a short history; with the default size of 2 it keeps
// the current and the previous state without a heap array.
#include <algorithm>
#include <cstdint>
#include <vector>

template <class T>
class CStateMonitor {
 public:
  explicit CStateMonitor(T initial = T()) : previous(initial), current(initial) {}
  virtual ~CStateMonitor() = default;

  virtual T GetCurState() const { return historySize == 2 ? current : history[0]; }

  virtual void ChangeState(T state, bool overwrite) {
    if (historySize == 2) {
      if (!overwrite) previous = current;
      current = state;
      return;
    }
    if (!overwrite) {
      std::move_backward(history.begin(), history.end() - 1, history.end());
    }
    history[0] = state;
  }

  virtual bool IsStateChanged() const {
    if (historySize == 2) return current != previous;
    return historySize > 1 && history[0] != history[1];
  }

  virtual void ClearState(T state) {
    previous = current = state;
    std::fill(history.begin(), history.end(), state);
  }

  // n of 0 is refused: there is always a current state.
  virtual void SetHistoryQueueSize(uint32_t n, T fill) {
    if (n == 0 || n == historySize) return;
    if (n == 2) {
      current = GetHistory(0);
      previous = historySize > 1 ? GetHistory(1) : fill;
      history.clear();
    } else {
      std::vector<T> next(n, fill);
      for (uint32_t i = 0; i < std::min(n, historySize); ++i) next[i] = GetHistory(i);
      history.swap(next);
    }
    historySize = n;
  }

  virtual uint32_t GetHistoryQueueSize() const { return historySize; }

  virtual T GetHistory(uint32_t i) const {
    if (i >= historySize) i = historySize - 1;
    if (historySize == 2) return i == 0 ? current : previous;
    return history[i];
  }

  // Start of the history array; empty while the size is 2.
  virtual typename std::vector<T>::const_iterator GetHistoryIterator() const { return history.begin(); }

 private:
  std::vector<T> history;
  uint32_t historySize = 2;
  T previous;
  T current;
};
