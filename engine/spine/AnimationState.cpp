/*
 * Plays animations on numbered tracks, with queued followers and cross-fades. Each track holds its
 * current TrackEntry, linked through next to entries still waiting and through mixingFrom to
 * entries fading out. update advances times, ends finished fades and promotes queued entries;
 * apply then poses the skeleton track by track, higher tracks over lower ones. Both only queue
 * notifications while they walk the tracks, and drain delivers them afterwards, so a listener may
 * change tracks freely. Removed entries wait in m_disposed until their notifications have gone
 * out.
 */
#include "engine/spine/AnimationState.h"

#include <algorithm>
#include <cmath>

#include "engine/spine/Skeleton.h"

namespace engine {
namespace spine {

namespace {
// Mixing chains longer than this (a new animation set every frame during a
// long fade) drop their oldest entries.
constexpr int kMaxMixDepth = 8;

// The shorter way from `from` to `to`; with a remembered direction, a
// difference that has swung past half a turn keeps turning that way.
float lerpAngle(float from, float to, float m, signed char* direction) {
  // Brings the difference into -180 up to but not including 180. From 170 to -170 it is -340,
  // which becomes 20, so the angle passes through 180 and not back through 0.
  float diff = to - from;
  diff -= 360.f * std::floor((diff + 180.f) / 360.f);
  if (direction) {
    // The first call of a fade fixes the direction. If the targets later move so that 170 becomes
    // -170, a remembered direction of 1 turns that into 190 and the bone does not flip over. Up to
    // 90 degrees a change of sign is accepted, as the two angles have just passed each other.
    if (*direction == 0)
      *direction = diff >= 0 ? 1 : -1;
    else if (std::fabs(diff) > 90.f && (diff >= 0 ? 1 : -1) != *direction)
      diff += 360.f * *direction;
  }
  return from + diff * m;
}
}  // namespace

bool AnimationStateData::setMix(const std::string& from, const std::string& to, float seconds) {
  // Both names must resolve, or the mix table stays unchanged.
  const Animation* a = m_data->findAnimation(from);
  const Animation* b = m_data->findAnimation(to);
  if (!a || !b) return false;
  setMix(a, b, seconds);
  return true;
}

// The pair is looked up in order, from first, and the default mix applies when it has no entry.
float AnimationStateData::getMix(const Animation* from, const Animation* to) const {
  auto it = m_mixes.find({from, to});
  return it == m_mixes.end() ? m_defaultMix : it->second;
}

// A loop from 0.5 to 2.5 at track time 5 gives 0.5 + fmod(5, 2) = 1.5. Without loop the time stops
// at animationEnd, which holds the last pose. An empty span stays at the start, avoiding a
// remainder by zero.
float TrackEntry::getAnimationTime() const {
  if (loop) {
    const float span = animationEnd - animationStart;
    return span > 0 ? animationStart + std::fmod(trackTime, span) : animationStart;
  }
  return std::min(animationStart + trackTime, animationEnd);
}

// Local values of every bone and the state of every slot.
struct AnimationState::Pose {
  // Seven floats per bone: x, y, rotation, scaleX, scaleY, shearX, shearY. capture, restore and
  // blendSkeletonFrom share this layout and must change together.
  std::vector<float> bones;
  std::vector<Color> colors, darks;
  std::vector<Attachment*> attachments;
  std::vector<int> sequenceIndices;
  std::vector<std::vector<float>> deforms;
  std::vector<int> drawOrder;
  std::vector<float> constraints;

  // Overwrites the previous contents. Pose objects are kept between frames, so resize can reuse
  // the storage they already have.
  void capture(const Skeleton& s) {
    const auto& b = s.bones();
    bones.resize(b.size() * 7);
    for (size_t i = 0; i < b.size(); ++i) {
      float* p = &bones[i * 7];
      p[0] = b[i].x, p[1] = b[i].y, p[2] = b[i].rotation, p[3] = b[i].scaleX, p[4] = b[i].scaleY;
      p[5] = b[i].shearX, p[6] = b[i].shearY;
    }
    const auto& sl = s.slots();
    colors.resize(sl.size());
    darks.resize(sl.size());
    attachments.resize(sl.size());
    sequenceIndices.resize(sl.size());
    deforms.resize(sl.size());
    for (size_t i = 0; i < sl.size(); ++i) {
      colors[i] = sl[i].color;
      darks[i] = sl[i].dark;
      attachments[i] = sl[i].attachment;
      sequenceIndices[i] = sl[i].sequenceIndex;
      deforms[i] = sl[i].deform;
    }
    drawOrder = s.drawOrder();
    s.getConstraintValues(&constraints);
  }

  // Expects the skeleton that was captured, or one with the same bones and slots, since sizes are
  // not checked.
  void restore(Skeleton& s) const {
    auto& b = s.bones();
    for (size_t i = 0; i < b.size(); ++i) {
      const float* p = &bones[i * 7];
      b[i].x = p[0], b[i].y = p[1], b[i].rotation = p[2], b[i].scaleX = p[3], b[i].scaleY = p[4];
      b[i].shearX = p[5], b[i].shearY = p[6];
    }
    auto& sl = s.slots();
    for (size_t i = 0; i < sl.size(); ++i) {
      sl[i].color = colors[i];
      sl[i].dark = darks[i];
      sl[i].attachment = attachments[i];
      sl[i].sequenceIndex = sequenceIndices[i];
      sl[i].deform = deforms[i];
    }
    s.drawOrder() = drawOrder;
    s.setConstraintValues(constraints);
  }

  // Runs after blendSkeletonFrom. Where the attachment already matches, the blended deform is
  // correct and is kept; where it differs, the stored attachment needs its own stored offsets.
  void restoreAttachments(Skeleton& s) const {
    auto& sl = s.slots();
    for (size_t i = 0; i < sl.size(); ++i) {
      sl[i].sequenceIndex = sequenceIndices[i];
      if (sl[i].attachment == attachments[i]) continue;
      sl[i].attachment = attachments[i];
      sl[i].deform = deforms[i];
    }
  }

  // Numbers of the skeleton become from + (skeleton - from) * m; attachments,
  // draw order and constraint switches stay the skeleton's (the incoming side's).
  void blendSkeletonFrom(Skeleton& s, float m, std::vector<signed char>* directions = nullptr) const {
    // At m = 0 the result is the stored pose, at m = 1 the skeleton is unchanged. A stored x of 10
    // and a current x of 30 at m = 0.25 give 15.
    s.mixConstraintValuesFrom(constraints, m);
    auto& b = s.bones();
    // New elements are 0, which lerpAngle reads as no direction chosen yet.
    if (directions) directions->resize(b.size(), 0);
    for (size_t i = 0; i < b.size(); ++i) {
      const float* p = &bones[i * 7];
      Bone& bone = b[i];
      bone.x = p[0] + (bone.x - p[0]) * m;
      bone.y = p[1] + (bone.y - p[1]) * m;
      bone.rotation = lerpAngle(p[2], bone.rotation, m, directions ? &(*directions)[i] : nullptr);
      bone.scaleX = p[3] + (bone.scaleX - p[3]) * m;
      bone.scaleY = p[4] + (bone.scaleY - p[4]) * m;
      bone.shearX = p[5] + (bone.shearX - p[5]) * m;
      bone.shearY = p[6] + (bone.shearY - p[6]) * m;
    }
    auto& sl = s.slots();
    for (size_t i = 0; i < sl.size(); ++i) {
      Slot& slot = sl[i];
      auto mix = [m](Color& c, const Color& from) {
        c.r = from.r + (c.r - from.r) * m;
        c.g = from.g + (c.g - from.g) * m;
        c.b = from.b + (c.b - from.b) * m;
        c.a = from.a + (c.a - from.a) * m;
      };
      mix(slot.color, colors[i]);
      mix(slot.dark, darks[i]);
      // Offsets mix only while both sides show the same attachment; an empty
      // list is the setup shape (all zeros).
      if (slot.attachment != attachments[i]) continue;
      const std::vector<float>& from = deforms[i];
      if (from.empty() && slot.deform.empty()) continue;
      // An empty list is filled with zeros first, so that the stored offsets fade out gradually
      // and do not vanish at once.
      if (slot.deform.empty()) slot.deform.assign(from.size(), 0.f);
      for (size_t k = 0; k < slot.deform.size(); ++k) {
        const float f = k < from.size() ? from[k] : 0.f;
        slot.deform[k] = f + (slot.deform[k] - f) * m;
      }
    }
  }
};

AnimationState::AnimationState(AnimationStateData* data) : m_data(data) {}

// Deletes the entries directly, without End or Dispose notifications. Only the current entry of a
// track can have a next list, because next is cleared before an entry moves to the fading chain;
// the two walks therefore meet no entry twice.
AnimationState::~AnimationState() {
  m_listener = nullptr;
  for (TrackEntry* entry : m_tracks) {
    if (!entry) continue;
    for (TrackEntry* e = entry->next; e;) {
      TrackEntry* n = e->next;
      delete e;
      e = n;
    }
    for (TrackEntry* e = entry; e;) {
      TrackEntry* n = e->mixingFrom;
      delete e;
      e = n;
    }
  }
  for (TrackEntry* e : m_disposed) delete e;
}

TrackEntry* AnimationState::getCurrent(int track) const {
  return track >= 0 && track < static_cast<int>(m_tracks.size()) ? m_tracks[track] : nullptr;
}

// last is the entry that will play before this one. It only selects the mix duration here, and
// without one there is nothing to fade from, so the duration is 0.
TrackEntry* AnimationState::newEntry(int track, const Animation* animation, bool loop, TrackEntry* last) {
  auto* entry = new TrackEntry();
  entry->animation = animation;
  entry->trackIndex = track;
  entry->loop = loop;
  entry->animationEnd = animation->duration;
  entry->mixDuration = last ? m_data->getMix(last->animation, animation) : 0;
  return entry;
}

// The event is copied into the notification because m_events is cleared for the next entry before
// drain runs.
void AnimationState::queue(EventType type, TrackEntry* entry, const Event* event) {
  Notification n{type, entry, event ? *event : Event{}};
  m_queue.push_back(std::move(n));
}

void AnimationState::drain() {
  // A listener that calls setAnimation gets here again; the nested call returns at once and the
  // outer loop delivers what was added.
  if (m_draining) return;
  m_draining = true;
  // By index: the listener may call the state, which queues more.
  for (size_t i = 0; i < m_queue.size(); ++i) {
    // A copy, so that growth of m_queue during the listener call cannot disturb it.
    const Notification n = m_queue[i];
    if (m_listener) m_listener(*this, n.type, n.entry, n.type == EventType::Event ? &n.event : nullptr);
  }
  m_queue.clear();
  // Entries are deleted only now, when no queued notification points to them any more. A
  // TrackEntry pointer kept by a caller must not be used after its Dispose.
  for (TrackEntry* e : m_disposed) delete e;
  m_disposed.clear();
  m_draining = false;
}

void AnimationState::disposeEntry(TrackEntry* entry) {
  queue(EventType::Dispose, entry);
  m_disposed.push_back(entry);
}

// Queued entries never started, so they get Dispose without End. The caller must clear the link
// that led to first.
void AnimationState::disposeQueue(TrackEntry* first) {
  for (TrackEntry* e = first; e;) {
    TrackEntry* n = e->next;
    e->next = nullptr;
    disposeEntry(e);
    e = n;
  }
}

// Reports End and then Dispose for the entry and everything it was fading from, newest first. The
// caller must detach the chain from its track or parent entry.
void AnimationState::endChain(TrackEntry* from) {
  for (TrackEntry* e = from; e;) {
    TrackEntry* n = e->mixingFrom;
    e->mixingFrom = nullptr;
    queue(EventType::End, e);
    disposeEntry(e);
    e = n;
  }
}

// The slot m_tracks[track] must exist. The previous entry becomes the head of the fading chain, so
// a fade interrupted by another animation goes on beneath the new one.
void AnimationState::setCurrent(int track, TrackEntry* entry, bool interrupt) {
  TrackEntry* from = m_tracks[track];
  m_tracks[track] = entry;
  if (from) {
    if (interrupt) queue(EventType::Interrupt, from);
    entry->mixingFrom = from;
    entry->mixTime = 0;
    int depth = 1;
    // Counts the fading entries from the newest. The eighth is kept and everything behind it ends,
    // which bounds the recursion in applyEntry and the poses it needs.
    for (TrackEntry* e = from; e; e = e->mixingFrom, ++depth)
      if (depth >= kMaxMixDepth && e->mixingFrom) {
        endChain(e->mixingFrom);
        e->mixingFrom = nullptr;
        break;
      }
  }
  queue(EventType::Start, entry);
}

TrackEntry* AnimationState::setAnimation(int track, const std::string& name, bool loop) {
  return setAnimation(track, m_data->getSkeletonData()->findAnimation(name), loop);
}

TrackEntry* AnimationState::setAnimation(int track, const Animation* animation, bool loop) {
  // A lookup by name that yields null is turned away here as well, so callers must be ready for
  // nullptr.
  if (!animation || track < 0 || track >= kMaxTracks) return nullptr;
  if (track >= static_cast<int>(m_tracks.size())) m_tracks.resize(track + 1, nullptr);
  bool interrupt = true;
  if (TrackEntry* current = m_tracks[track]) {
    // Setting an animation discards everything queued on the track.
    disposeQueue(current->next);
    current->next = nullptr;
    // If A plays and both B and C are set before the next apply, B is dropped and C fades directly
    // from A.
    if (!current->applied) {
      // Never shown: replaced outright; what it was mixing from stays.
      m_tracks[track] = current->mixingFrom;
      current->mixingFrom = nullptr;
      queue(EventType::Interrupt, current);
      queue(EventType::End, current);
      disposeEntry(current);
      interrupt = m_tracks[track] != nullptr;
    }
  }
  // Looked up after the replacement above, so the mix duration belongs to the pair that will
  // really be blended.
  TrackEntry* entry = newEntry(track, animation, loop, m_tracks[track]);
  setCurrent(track, entry, interrupt);
  drain();
  return entry;
}

TrackEntry* AnimationState::addAnimation(int track, const std::string& name, bool loop, float delay) {
  return addAnimation(track, m_data->getSkeletonData()->findAnimation(name), loop, delay);
}

TrackEntry* AnimationState::addAnimation(int track, const Animation* animation, bool loop, float delay) {
  if (!animation || track < 0 || track >= kMaxTracks) return nullptr;
  TrackEntry* last = getCurrent(track);
  if (!last) {
    TrackEntry* entry = setAnimation(track, animation, loop);
    // On a current entry delay is a countdown to its start. On a queued entry it is a point in the
    // previous entry's track time.
    if (entry && delay > 0) entry->delay = delay;
    return entry;
  }
  while (last->next) last = last->next;
  TrackEntry* entry = newEntry(track, animation, loop, last);
  last->next = entry;
  if (delay <= 0) {
    // From the end of the previous entry (its next loop end when looping),
    // less the cross-fade so that the fade ends there.
    float end = last->animation->duration;
    // A looping 2 s animation at track time 4.5 gives ceil(2.25) = 3 loops, so its next end is at
    // 6. With a 0.2 s cross-fade and a delay of 0 the new entry starts at 5.8; a delay of -0.5
    // would make that 5.3.
    if (last->loop && end > 0) end *= std::max(1.f, std::ceil(last->trackTime / end));
    delay += end - entry->mixDuration;
    if (delay < 0) delay = 0;
  }
  entry->delay = delay;
  return entry;
}

void AnimationState::clearTrack(int track) {
  TrackEntry* current = getCurrent(track);
  if (!current) return;
  disposeQueue(current->next);
  current->next = nullptr;
  // The track is emptied before drain, so a listener can start a new animation on it.
  m_tracks[track] = nullptr;
  endChain(current);
  drain();
}

void AnimationState::clearTracks() {
  for (size_t i = 0; i < m_tracks.size(); ++i) clearTrack(static_cast<int>(i));
}

void AnimationState::update(float delta) {
  delta *= m_timeScale;
  for (size_t i = 0; i < m_tracks.size(); ++i) {
    TrackEntry* entry = m_tracks[i];
    if (!entry) continue;
    float d = delta * entry->timeScale;
    if (entry->delay > 0) {
      // A delay of 0.1 and a step of 0.25 leave 0.15 to play, so a late frame does not shift the
      // start. While the delay lasts, the track's fades and queue stand still too.
      entry->delay -= d;
      if (entry->delay > 0) continue;
      d = -entry->delay;
      entry->delay = 0;
    }
    entry->trackTime += d;
    // Entries fading out keep running; a fade that is over ends its chain.
    for (TrackEntry* e = entry; e->mixingFrom; e = e->mixingFrom) {
      // Fade time follows the state's time scale but not the entry's, so slowing an animation does
      // not stretch its fade.
      e->mixTime += delta;
      TrackEntry* from = e->mixingFrom;
      from->trackTime += delta * from->timeScale;
      // The incoming entry must have been applied once before the outgoing one goes, even with a
      // mix duration of 0. Once this fade is over all older entries are hidden beneath it, so the
      // whole rest of the chain ends.
      if (e->applied && e->mixTime >= e->mixDuration) {
        e->mixingFrom = nullptr;
        endChain(from);
        break;
      }
    }
    // Queued entries become current when the previous one's time reaches their delay.
    while (entry->next && entry->trackTime >= entry->next->delay) {
      TrackEntry* next = entry->next;
      // Divided by the time scale to get real seconds: at track time 1.3, delay 1 and scale 2,
      // 0.15 s are left over. The next entry then plays these at its own scale. A scale of 0 or
      // less gives no overshoot, which avoids dividing by zero.
      const float overshoot = entry->timeScale > 0 ? (entry->trackTime - next->delay) / entry->timeScale : 0.f;
      entry->next = nullptr;
      // Must be cleared, since on a current entry the delay would be counted down again.
      next->delay = 0;
      next->trackTime = overshoot * next->timeScale;
      setCurrent(static_cast<int>(i), next, true);
      entry = next;
    }
    // A track ends by itself only when nothing is queued and no fade is running.
    if (!entry->next && !entry->mixingFrom && entry->trackTime >= entry->trackEnd) {
      m_tracks[i] = nullptr;
      endChain(entry);
    }
  }
  // Delivered after the loop, so listeners cannot change a track while it is being advanced.
  drain();
}

void AnimationState::applyTimelines(Skeleton& skeleton, TrackEntry* entry, bool collectEvents) {
  const float duration = entry->animation->duration;
  float time, last = entry->animationLast;
  if (entry->loop) {
    // Left unwrapped, because Animation::apply wraps it and the loop count below needs the full
    // time.
    time = entry->animationStart + entry->trackTime;
  } else {
    time = entry->getAnimationTime();
  }
  // Shared scratch list, so its events are queued right after the apply, ahead of a Complete from
  // the same step.
  m_events.clear();
  entry->animation->apply(skeleton, last, time, entry->loop, collectEvents ? &m_events : nullptr);
  for (const Event& e : m_events) queue(EventType::Event, entry, &e);
  bool complete = false;
  if (entry->loop) {
    // With a duration of 2, going from 3.9 to 4.1 raises the loop count from 1 to 2 and reports
    // Complete. Several loops passed in one step report it once.
    complete = duration > 0 && std::floor(time / duration) > (last < 0 ? 0.f : std::floor(last / duration));
  } else if (!entry->completed && time >= entry->animationEnd) {
    entry->completed = true;
    complete = true;
  }
  if (complete) queue(EventType::Complete, entry);
  // Stored last, since the event range and the loop count above both need the previous time.
  entry->animationLast = time;
  entry->applied = true;
}

void AnimationState::applyEntry(Skeleton& skeleton, TrackEntry* entry, bool collectEvents, int depth) {
  if (!entry->mixingFrom) {
    applyTimelines(skeleton, entry, collectEvents);
    return;
  }
  while (static_cast<int>(m_poses.size()) < 2 * depth + 2) m_poses.push_back(std::make_unique<Pose>());
  // Each depth has its own pair of poses, because both must survive the recursive call. The
  // references stay valid while m_poses grows, as the vector holds pointers to the poses.
  Pose& below = *m_poses[2 * depth];
  Pose& outgoing = *m_poses[2 * depth + 1];
  TrackEntry* from = entry->mixingFrom;
  const float m = entry->mixFraction();
  below.capture(skeleton);
  // The outgoing side's events, attachments and draw order show only below its thresholds.
  applyEntry(skeleton, from, collectEvents && m < from->eventThreshold, depth + 1);
  outgoing.capture(skeleton);
  // The incoming side must start from the same pose as the outgoing one did. Otherwise properties
  // that only the outgoing animation keys would stay at full strength and never fade.
  below.restore(skeleton);
  applyTimelines(skeleton, entry, collectEvents);
  // The directions belong to the incoming entry, so each fade remembers its own turning sense from
  // frame to frame.
  outgoing.blendSkeletonFrom(skeleton, m, &entry->rotationDirections);
  if (m < from->attachmentThreshold) outgoing.restoreAttachments(skeleton);
  if (m < from->drawOrderThreshold) skeleton.drawOrder() = outgoing.drawOrder;
}

void AnimationState::apply(Skeleton& skeleton) {
  // With no track in use the skeleton is left exactly as it is and not reset.
  if (std::none_of(m_tracks.begin(), m_tracks.end(), [](TrackEntry* e) { return e != nullptr; })) return;
  // Timelines write nothing before their first key, so without this reset values from the last
  // frame would show through.
  skeleton.setToSetupPose();
  for (TrackEntry* entry : m_tracks) {
    if (!entry || entry->delay > 0) continue;
    // At full alpha and without a fade nothing has to be blended, which saves the pose copies.
    if (entry->alpha >= 1 && !entry->mixingFrom) {
      applyTimelines(skeleton, entry, true);
      continue;
    }
    if (m_poses.empty()) m_poses.push_back(std::make_unique<Pose>());
    // Depth 0 keeps the pose beneath the track for the track's alpha.
    Pose& beneath = *m_poses[0];
    beneath.capture(skeleton);
    applyEntry(skeleton, entry, true, 1);
    // A negative alpha would push the pose beyond the one beneath, so it is held at 0. Alpha
    // scales the numbers only; attachments and draw order set by the track show in full.
    if (entry->alpha < 1) beneath.blendSkeletonFrom(skeleton, std::max(0.f, entry->alpha));
  }
  drain();
}

}  // namespace spine
}  // namespace engine
