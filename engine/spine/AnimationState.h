#pragma once
// Animation state: numbered tracks applied in order, each playing one entry
// with a queue behind it, cross-fades between animations (per-pair and
// default mix times), entry and state time scales, and notifications
// (start, interrupt, end, complete, dispose, event) delivered after each
// update or apply, where the listener may call the state again.
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/spine/Animation.h"
#include "engine/spine/SkeletonData.h"

namespace engine {
namespace spine {

class Skeleton;

class AnimationStateData {
 public:
  explicit AnimationStateData(const SkeletonData* data) : m_data(data) {}
  const SkeletonData* getSkeletonData() const { return m_data; }
  void setDefaultMix(float seconds) { m_defaultMix = seconds; }
  // False when either animation is unknown.
  bool setMix(const std::string& from, const std::string& to, float seconds);
  void setMix(const Animation* from, const Animation* to, float seconds) { m_mixes[{from, to}] = seconds; }
  float getMix(const Animation* from, const Animation* to) const;

 private:
  const SkeletonData* m_data;
  float m_defaultMix = 0;
  std::map<std::pair<const Animation*, const Animation*>, float> m_mixes;
};

struct TrackEntry {
  const Animation* animation = nullptr;
  int trackIndex = 0;
  bool loop = false;
  float trackTime = 0;  // seconds as this track's entry; never wraps
  float animationStart = 0, animationEnd = 0;
  float animationLast = -1;  // animation time of the last apply
  float delay = 0;  // queued: this many seconds of the previous entry; current: before time runs
  float trackEnd = std::numeric_limits<float>::max();
  float timeScale = 1;
  float alpha = 1;
  float mixDuration = 0, mixTime = 0;
  // While this entry mixes out and the incoming mix fraction is below one of
  // these, its events fire and its attachments and draw order still show.
  float eventThreshold = 0, attachmentThreshold = 0, drawOrderThreshold = 0;
  TrackEntry* mixingFrom = nullptr;  // owned by the state
  TrackEntry* next = nullptr;  // queued after this one
  // Per bone, the way (+1, -1) rotations turn while this entry mixes in,
  // chosen at the mix's first frame and kept, so bones do not flip mid-way.
  std::vector<signed char> rotationDirections;
  bool applied = false;
  bool completed = false;  // a non-looping entry reached its end

  // Animation time for the track time (wraps when looping).
  float getAnimationTime() const;
  float mixFraction() const { return mixDuration > 0 ? std::min(1.f, mixTime / mixDuration) : 1.f; }
};

class AnimationState {
 public:
  enum class EventType { Start, Interrupt, End, Complete, Dispose, Event };
  using Listener = std::function<void(AnimationState&, EventType, TrackEntry*, const Event*)>;

  explicit AnimationState(AnimationStateData* data);
  ~AnimationState();
  AnimationState(const AnimationState&) = delete;
  AnimationState& operator=(const AnimationState&) = delete;

  AnimationStateData* getData() const { return m_data; }
  void setListener(Listener listener) { m_listener = std::move(listener); }

  void update(float delta);
  // Poses the skeleton from the tracks: track 0 over the setup pose, higher
  // tracks over the result of the lower ones. Nothing when no track plays.
  void apply(Skeleton& skeleton);

  // Null (and nothing changes) for an unknown animation.
  TrackEntry* setAnimation(int track, const std::string& name, bool loop);
  TrackEntry* setAnimation(int track, const Animation* animation, bool loop);
  TrackEntry* addAnimation(int track, const std::string& name, bool loop, float delay);
  TrackEntry* addAnimation(int track, const Animation* animation, bool loop, float delay);
  void clearTrack(int track);
  void clearTracks();
  TrackEntry* getCurrent(int track) const;

  void setTimeScale(float scale) { m_timeScale = scale; }
  float getTimeScale() const { return m_timeScale; }

  // Tracks are bounded so that a script cannot make the state allocate without end.
  static constexpr int kMaxTracks = 64;

 private:
  struct Notification {
    EventType type;
    TrackEntry* entry;
    Event event;
  };
  struct Pose;

  TrackEntry* newEntry(int track, const Animation* animation, bool loop, TrackEntry* last);
  void setCurrent(int track, TrackEntry* entry, bool interrupt);
  void disposeQueue(TrackEntry* first);
  void disposeEntry(TrackEntry* entry);
  void endChain(TrackEntry* from);
  void applyEntry(Skeleton& skeleton, TrackEntry* entry, bool collectEvents, int depth);
  void applyTimelines(Skeleton& skeleton, TrackEntry* entry, bool collectEvents);
  void queue(EventType type, TrackEntry* entry, const Event* event = nullptr);
  void drain();

  AnimationStateData* m_data;
  std::vector<TrackEntry*> m_tracks;
  float m_timeScale = 1;
  Listener m_listener;
  std::vector<Notification> m_queue;
  std::vector<TrackEntry*> m_disposed;
  bool m_draining = false;
  std::vector<Event> m_events;
  std::vector<std::unique_ptr<Pose>> m_poses;  // scratch, by mixing depth
};

}  // namespace spine
}  // namespace engine
