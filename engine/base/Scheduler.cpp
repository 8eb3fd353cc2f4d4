/*
 * Drives time-based callbacks: update() makes one tick over per-target updates, per-target timers
 * and script entries, calling each phase from a copy of its list so that callbacks may change the
 * real lists. An update is shared between the priority-sorted list and its target's record, timers
 * sit in the record alone, and script entries belong to no target. A record lives only while its
 * target has an update or a timer and also carries the paused state, so removing the last entry
 * forgets the pause as well. Each removal sets the entry's removed flag besides taking it off its
 * list, because the flag is all a running tick can see.
 */
#include "engine/base/Scheduler.h"

#include <algorithm>

#include "engine/base/Log.h"

namespace engine {

// Entries are shared with the snapshot a tick iterates, so a callback can
// remove anything (itself included) and the tick only has to skip removed ones.
struct Scheduler::UpdateEntry {
  void* target;
  int priority;
  SchedulerFunc fn;
  bool removed = false;
};

struct Scheduler::Timer {
  void* target;
  std::string key;
  SchedulerFunc fn;
  float interval;
  unsigned repeat;
  float delay;
  float elapsed = 0.f;
  unsigned fired = 0;
  bool removed = false;
};

struct Scheduler::ScriptEntry {
  unsigned id;
  SchedulerFunc fn;
  float interval;
  // Fixed when the entry is made; pausing a target does not reach script entries.
  bool paused;
  float elapsed = 0.f;
  bool removed = false;
};

struct Scheduler::TargetRecord {
  bool paused = false;
  std::shared_ptr<UpdateEntry> update;
  std::vector<std::shared_ptr<Timer>> timers;  // in order of scheduling
};

Scheduler::Scheduler() = default;

Scheduler::~Scheduler() {
  for (auto& e : m_updates) e->removed = true;
  for (auto& t : m_targets)
    for (auto& timer : t.second.timers) timer->removed = true;
  for (auto& s : m_scriptEntries) s->removed = true;
}

Scheduler::TargetRecord* Scheduler::record(void* target) {
  auto it = m_targets.find(target);
  return it == m_targets.end() ? nullptr : &it->second;
}

const Scheduler::TargetRecord* Scheduler::record(void* target) const {
  auto it = m_targets.find(target);
  return it == m_targets.end() ? nullptr : &it->second;
}

// The paused argument counts only when the record is created here; a known target keeps its state.
// A new target also joins m_targetOrder, which must hold the same targets as the map because
// update() looks each of them up with at().
Scheduler::TargetRecord& Scheduler::recordFor(void* target, bool paused) {
  auto inserted = m_targets.emplace(target, TargetRecord{});
  if (inserted.second) {
    inserted.first->second.paused = paused;
    m_targetOrder.push_back(target);
  }
  return inserted.first->second;
}

// Erasing the record leaves pointers and references to it dangling, so callers must not touch
// theirs after this call.
void Scheduler::dropRecordIfEmpty(void* target) {
  auto it = m_targets.find(target);
  if (it == m_targets.end() || it->second.update || !it->second.timers.empty()) return;
  m_targets.erase(it);
  m_targetOrder.erase(std::find(m_targetOrder.begin(), m_targetOrder.end(), target));
}

void Scheduler::scheduleUpdate(void* target, int priority, bool paused, SchedulerFunc fn) {
  if (!target || !fn) {
    log("Scheduler::scheduleUpdate without a target or a function; ignored");
    return;
  }
  TargetRecord* existing = record(target);
  if (existing && existing->update) {
    log("Scheduler::scheduleUpdate: target %p already has an update; ignored", target);
    return;
  }
  TargetRecord& rec = recordFor(target, paused);
  auto entry = std::make_shared<UpdateEntry>(UpdateEntry{target, priority, std::move(fn)});
  rec.update = entry;
  // Finds the first entry of a greater priority, so equal ones stay in order of scheduling: among
  // -1, 0, 0, 5 a new 0 goes in just before the 5.
  auto pos = std::upper_bound(
      m_updates.begin(), m_updates.end(), priority,
      [](int p, const std::shared_ptr<UpdateEntry>& e) { return p < e->priority; });
  m_updates.insert(pos, std::move(entry));
}

void Scheduler::unscheduleUpdate(void* target) {
  TargetRecord* rec = record(target);
  if (!rec || !rec->update) return;
  rec->update->removed = true;
  m_updates.erase(std::find(m_updates.begin(), m_updates.end(), rec->update));
  // Cleared before the next call, which keeps a record that still has an update.
  rec->update.reset();
  dropRecordIfEmpty(target);
}

void Scheduler::schedule(SchedulerFunc fn, void* target, const std::string& key, float interval,
                         unsigned repeat, float delay, bool paused) {
  if (!target || !fn) {
    log("Scheduler::schedule '%s' without a target or a function; ignored", key.c_str());
    return;
  }
  if (interval < 0.f) interval = 0.f;
  TargetRecord& rec = recordFor(target, paused);
  for (auto& timer : rec.timers) {
    // A known key takes over the interval alone; the new function, repeat count and delay are
    // dropped, and the elapsed time runs on. A timer past its delay, with 0.4 s elapsed, is due at
    // the next tick when its interval goes from 1 s to 0.3 s.
    if (timer->key == key) {
      timer->interval = interval;
      return;
    }
  }
  rec.timers.push_back(std::make_shared<Timer>(
      Timer{target, key, std::move(fn), interval, repeat, delay > 0.f ? delay : 0.f}));
}

void Scheduler::removeTimer(TargetRecord& rec, size_t index) {
  // Read first, because the erase may free the timer, and dropping the record frees rec itself.
  void* target = rec.timers[index]->target;
  rec.timers[index]->removed = true;
  rec.timers.erase(rec.timers.begin() + static_cast<std::ptrdiff_t>(index));
  dropRecordIfEmpty(target);
}

void Scheduler::unschedule(const std::string& key, void* target) {
  TargetRecord* rec = record(target);
  if (!rec) return;
  for (size_t i = 0; i < rec->timers.size(); ++i) {
    if (rec->timers[i]->key == key) {
      removeTimer(*rec, i);
      // Must leave the loop here: rec may be gone.
      return;
    }
  }
}

void Scheduler::unscheduleAllForTarget(void* target) {
  TargetRecord* rec = record(target);
  if (!rec) return;
  for (auto& timer : rec->timers) timer->removed = true;
  rec->timers.clear();
  unscheduleUpdate(target);
  // Needed for a target that had timers only, where unscheduleUpdate() returns early; otherwise
  // the record is gone already and this finds nothing.
  dropRecordIfEmpty(target);
}

bool Scheduler::isScheduled(const std::string& key, void* target) const {
  const TargetRecord* rec = record(target);
  if (!rec) return false;
  for (const auto& timer : rec->timers)
    if (timer->key == key) return true;
  return false;
}

void Scheduler::pauseTarget(void* target) {
  if (TargetRecord* rec = record(target)) rec->paused = true;
}

void Scheduler::resumeTarget(void* target) {
  if (TargetRecord* rec = record(target)) rec->paused = false;
}

bool Scheduler::isTargetPaused(void* target) const {
  const TargetRecord* rec = record(target);
  return rec && rec->paused;
}

unsigned Scheduler::scheduleScriptFunc(SchedulerFunc fn, float interval, bool paused) {
  // When the counter wraps from UINT_MAX to 0 it is raised once more, so the id is 1 and 0 is
  // never handed out.
  if (++m_lastScriptEntryId == 0) ++m_lastScriptEntryId;
  m_scriptEntries.push_back(std::make_shared<ScriptEntry>(
      ScriptEntry{m_lastScriptEntryId, std::move(fn), interval > 0.f ? interval : 0.f, paused}));
  return m_lastScriptEntryId;
}

void Scheduler::unscheduleScriptEntry(unsigned entryId) {
  for (auto it = m_scriptEntries.begin(); it != m_scriptEntries.end(); ++it) {
    if ((*it)->id == entryId) {
      (*it)->removed = true;
      m_scriptEntries.erase(it);
      return;
    }
  }
}

void Scheduler::unscheduleAllScriptEntries() {
  for (auto& entry : m_scriptEntries) entry->removed = true;
  m_scriptEntries.clear();
}

void Scheduler::update(float dt) {
  // Keeps this scheduler alive even if a callback drops the last other reference.
  retain();

  // The copied pointers also keep an entry's function alive while it runs, even when it
  // unschedules itself.
  const std::vector<std::shared_ptr<UpdateEntry>> updates = m_updates;
  for (const auto& entry : updates) {
    if (entry->removed) continue;
    // Looked up just before each call, so a callback can pause a target whose turn comes later in
    // the same tick.
    const TargetRecord* rec = record(entry->target);
    if (!rec || rec->paused) continue;
    entry->fn(dt);
  }

  std::vector<std::shared_ptr<Timer>> timers;
  for (void* target : m_targetOrder) {
    const TargetRecord& rec = m_targets.at(target);
    timers.insert(timers.end(), rec.timers.begin(), rec.timers.end());
  }
  for (const auto& timer : timers) {
    if (timer->removed) continue;
    TargetRecord* rec = record(timer->target);
    if (!rec || rec->paused) continue;
    // Reached only for targets that are not paused, so time spent paused is not counted.
    timer->elapsed += dt;
    // With delay 2 and interval 0.5 the first call comes after 2 s and the later ones every 0.5 s.
    const float due = (timer->fired == 0 && timer->delay > 0.f) ? timer->delay : timer->interval;
    if (timer->elapsed < due) continue;
    const float passed = timer->elapsed;
    // Set to zero instead of reduced by the due time: with interval 0.5 and ticks of 0.2, the
    // third tick calls with 0.6 and the extra 0.1 is not carried over. A long tick thus gives one
    // call, not several.
    timer->elapsed = 0.f;
    ++timer->fired;
    // Removed before the last call, so that the callback may schedule its key anew.
    if (timer->repeat != kRepeatForever && timer->fired > timer->repeat) {
      auto& list = rec->timers;
      removeTimer(*rec, static_cast<size_t>(std::find(list.begin(), list.end(), timer) - list.begin()));
    }
    timer->fn(passed);
  }

  const std::vector<std::shared_ptr<ScriptEntry>> scripts = m_scriptEntries;
  for (const auto& entry : scripts) {
    if (entry->removed || entry->paused) continue;
    entry->elapsed += dt;
    if (entry->elapsed < entry->interval) continue;
    const float passed = entry->elapsed;
    entry->elapsed = 0.f;
    entry->fn(passed);
  }

  // May delete this scheduler, so no member may be used after it.
  release();
}

}  // namespace engine
