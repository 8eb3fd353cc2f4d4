#pragma once
// The skeleton animation node: a skeleton instance and its animation state
// over shared skeleton data, advanced every frame by the frame time times the
// process-wide time scale times its own, and drawn through the sprite
// batcher: runs of attachments that share a page and blend mode join the
// sprites and skeletons drawn before and after them. Nodes can be bound
// to slots and follow their bones; a handler hears when an entry ends.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/spine/AnimationState.h"
#include "engine/spine/Skeleton.h"
#include "engine/spine/SkeletonBatch.h"

namespace engine {
struct BlendFunc;

namespace spine {

class SkeletonAnimation : public Node {
 public:
  // Null when data is null. The node shares the data (and whatever the
  // pointer keeps alive with it, such as its atlas). Autoreleased.
  static SkeletonAnimation* createWithData(std::shared_ptr<const SkeletonData> data);
  ~SkeletonAnimation() override;

  // The process-wide speed of every skeleton animation (1 at start).
  static void setGlobalTimeScale(float scale) { s_globalTimeScale = scale; }
  void setTimeScale(float scale) { m_timeScale = scale; }
  float getTimeScale() const { return m_timeScale; }

  Skeleton& getSkeleton() { return *m_skeleton; }
  AnimationStateData& getStateData() { return *m_stateData; }
  const SkeletonData* getSkeletonData() const { return m_data.get(); }

  TrackEntry* setAnimation(int track, const std::string& name, bool loop);
  void setMix(const std::string& from, const std::string& to, float seconds);
  // False (nothing changes) for an unknown skin; otherwise the slots go back
  // to their setup attachments, looked up in the new skin.
  bool setSkin(const std::string& name);
  // Shows one skin made of the named ones, later names over earlier ones
  // (attachments, skin bones and constraints of them all). False (nothing
  // changes) when a name is unknown or none is given.
  bool setSkins(const std::vector<std::string>& names);

  // Holds every mix of the named IK, transform or path constraint at `mix`,
  // over what animations key, until cleared. False for an unknown name or a
  // number that is not finite.
  bool setConstraintMix(const std::string& name, float mix);
  bool clearConstraintMix(const std::string& name);

  // Called once with the entry when it ends: when it completes without
  // looping, or when it is cleared or replaced. One handler per node; an
  // empty one clears. It is taken off before the call, so it may play the
  // next animation on this node or release the node.
  using EndHandler = std::function<void(const TrackEntry& entry)>;
  void setEndHandler(TrackEntry* entry, EndHandler handler);
  void clearEndHandler();

  // The node is placed every frame at the slot's bone (and turned and scaled
  // with it when followTransform); a node without a parent becomes a child.
  // False for an unknown slot, a null node, this node or one of its parents.
  // Retains the node until unbound.
  bool bindNodeToSlot(const std::string& slotName, Node* node, bool followTransform);
  void unbindNode(Node* node);
  // The slot's bone in skeleton (node) space; false for an unknown slot.
  bool getSlotBonePosition(const std::string& slotName, Vec2* out) const;

  // Advances and poses: state update, apply, world transforms (physics on the
  // node's own clock, and moved by the node's moves), bound nodes.
  void update(float dt) override;
  void draw() override;
  // True for this class only: a derived class drawing its own way keeps its place.
  bool drawsThroughSpriteBatch() const override;

  // The batch of the last draw (or of buildBatch), for checks.
  const SkeletonBatch& getBatch() const { return m_batch; }
  void buildBatch();

 protected:
  SkeletonAnimation() = default;
  bool initWithData(std::shared_ptr<const SkeletonData> data);

 private:
  struct Binding {
    int slot;
    Node* node;
    bool followTransform;
  };
  void onStateEvent(AnimationState::EventType type, TrackEntry* entry, const Event* event);
  void callEndHandler(TrackEntry* entry);
  void placeBoundNodes();
  void feedNodeMotion(float delta);
  void applyConstraintMixes();
  // A run with dark colours, by the two-colour program (never batched);
  // false when that program cannot be had (the run then draws plain).
  bool drawTwoColorRun(const BatchRun& run, const BlendFunc& blend);

  static float s_globalTimeScale;
  std::shared_ptr<const SkeletonData> m_data;
  std::unique_ptr<Skeleton> m_skeleton;
  std::unique_ptr<AnimationStateData> m_stateData;
  std::unique_ptr<AnimationState> m_state;
  float m_timeScale = 1;
  EndHandler m_endHandler;
  TrackEntry* m_handlerEntry = nullptr;
  std::vector<Binding> m_bindings;
  SkeletonBatch m_batch;
  std::unique_ptr<Skin> m_combinedSkin;
  struct HeldMix {
    ConstraintType type;
    int index;
    float mix;
  };
  std::vector<HeldMix> m_heldMixes;
  bool m_placed = false;  // m_lastPosition holds the position of the last update
  Vec2 m_lastPosition;
};

}  // namespace spine
}  // namespace engine
