#pragma once
// Relies on the layer's enter step and per-frame scheduling, TTF labels, and
// the drawing primitives' lines and solid rectangles in the layer's own space.
#include <cstdint>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/scene/Layer.h"

class AIActor;
class AISystem;

namespace engine {
class LabelTTF;
}

// Overlay of the navigation grid for debugging, drawn in world units. What it
// shows follows the system's debug flags, read on every draw:
//   1 grid lines, 2 clearance labels of the debug actor, 4 occupied and
//   static tiles, 8 the debug actor's tile and route.
class AIDebugDraw : public engine::Layer {
 public:
  static AIDebugDraw* create();
  ~AIDebugDraw() override;

  // nullptr for none. An actor that the system no longer holds counts as none.
  void SetDebugActor(AIActor* actor) { m_pDebugActor = actor; }
  AIActor* GetDebugActor() const { return m_pDebugActor; }

  // The label of a tile of the grid as it was when the layer entered the
  // scene; nullptr outside that grid.
  engine::LabelTTF* GetTileLabel(int32_t column, int32_t row) const;

  void onEnter() override;
  void draw() override;
  void update(float dt) override;

 private:
  AIDebugDraw() = default;

  void CreateLabels(const AISystem* system);
  void ReleaseLabels();
  void DrawClearanceLabels(const AISystem& system, const AIActor* actor);
  void FillTile(const AISystem& system, int32_t column, int32_t row, const engine::Color4F& colour) const;

  AIActor* m_pDebugActor = nullptr;
  engine::Vec2 m_spare;
  std::vector<engine::LabelTTF*> m_labels;  // retained; index column + row × columns
  engine::LabelTTF* m_pExtraLabel = nullptr;  // retained
  int32_t m_labelColumns = 0;
  int32_t m_labelRows = 0;
};
