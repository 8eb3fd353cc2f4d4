#pragma once
// Per-frame updates by priority, keyed interval callbacks and script entries,
// with pause and resume of targets; callbacks may change schedules mid-tick.
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.h"

namespace engine {

using SchedulerFunc = std::function<void(float)>;

// A callback removed during a tick is not called again; one added during a
// tick first runs at the next tick.
class Scheduler : public Ref {
 public:
  static constexpr unsigned kRepeatForever = UINT_MAX;

  Scheduler();
  ~Scheduler() override;

  // Lower priority runs first; equal priorities in order of scheduling. A
  // target that already has an update keeps it (logged): unschedule first.
  void scheduleUpdate(void* target, int priority, bool paused, SchedulerFunc fn);
  void unscheduleUpdate(void* target);

  // interval 0 runs every frame. Fires repeat + 1 times, or for ever with
  // kRepeatForever; the first call comes after delay (when > 0) instead of
  // after interval. Each call gets the time accumulated since the previous one
  // (or since scheduling). Scheduling a key the target has updates its interval.
  void schedule(SchedulerFunc fn, void* target, const std::string& key, float interval,
                unsigned repeat, float delay, bool paused);
  void unschedule(const std::string& key, void* target);
  void unscheduleAllForTarget(void* target);
  bool isScheduled(const std::string& key, void* target) const;

  // Pauses both the update and the interval callbacks of a target; the
  // paused flag given when a target's first entry is scheduled sets its state.
  void pauseTarget(void* target);
  void resumeTarget(void* target);
  bool isTargetPaused(void* target) const;

  // Calls fn(elapsed) every interval (0: every frame with dt). Returns the
  // entry id, never 0.
  unsigned scheduleScriptFunc(SchedulerFunc fn, float interval, bool paused);
  // A removed entry lets its function go (after the tick, when it is removed
  // during one).
  void unscheduleScriptEntry(unsigned entryId);
  void unscheduleAllScriptEntries();
  size_t scriptEntryCount() const { return m_scriptEntries.size(); }

  // One tick: updates (negative, zero, positive priority), then interval
  // callbacks, then script entries.
  void update(float dt);

 private:
  struct UpdateEntry;
  struct Timer;
  struct ScriptEntry;
  struct TargetRecord;

  TargetRecord* record(void* target);
  const TargetRecord* record(void* target) const;
  TargetRecord& recordFor(void* target, bool paused);
  void dropRecordIfEmpty(void* target);
  void removeTimer(TargetRecord& rec, size_t index);

  std::vector<std::shared_ptr<UpdateEntry>> m_updates;  // sorted by priority, then order
  std::unordered_map<void*, TargetRecord> m_targets;
  std::vector<void*> m_targetOrder;  // interval callbacks run in this order of targets
  std::vector<std::shared_ptr<ScriptEntry>> m_scriptEntries;
  unsigned m_lastScriptEntryId = 0;
};

}  // namespace engine
