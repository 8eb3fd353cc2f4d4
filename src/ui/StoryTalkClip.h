#pragma once
// The animated frame of a story dialogue: a layer that takes over another
// layer's placement and size and shows its children (a picture and two
// labels) only inside a horizontal band centred on it. The band opens and
// closes with the glide step; two decoration bars slide outwards while it
// opens and inwards while it closes, and the script module named on the clip
// hears "onFadeInEnd" / "onFadeOutEnd" when a movement ends.
#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/RefPtr.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

class StoryTalkClip : public engine::Layer {
 public:
  // Autoreleased; null without a layer.
  static StoryTalkClip* create(engine::Layer* layer);
  bool init(engine::Layer* layer);
  ~StoryTalkClip() override;

  // Each one given becomes a child, in this order, at z order 0.
  void addClipChild(engine::Node* sprite, engine::Node* label1, engine::Node* label2);
  void SetBarLayer(engine::Sprite* barA, engine::Sprite* barB);
  void SetLuaModuleName(const std::string& name) { m_luaModuleName = name; }

  // Either one during the other reverses the movement from the current width.
  void PlayFadeIn();
  void PlayFadeOut();

  float GetFullWidth() const { return m_fullWidth; }
  float GetCurWidth() const { return m_curWidth; }
  bool IsOpening() const { return m_opening; }
  bool IsClosing() const { return m_closing; }
  // The band that visit() lets through, in GL points.
  engine::Rect GetBandRect() const;

  void update(float dt) override;
  void visit() override;
  bool drawsThroughSpriteBatch() const override { return false; }

  void UpdateTalkBar(float dt);
  void UpdateBarLayer(float width, bool opening);

  // The width at which the bars reach their ends, fixed by the dialogue
  // art's 320-point design whatever the band's own width.
  static constexpr float kBarTravelWidth = 284.f;

 protected:
  StoryTalkClip() = default;

 private:
  // One glide step of the band; true when it has reached the target.
  bool StepTowards(float target, float dt);

  float m_fullWidth = 0.f;
  float m_closedWidth = 0.f;
  float m_curWidth = 0.f;
  bool m_opening = false;
  bool m_closing = false;
  std::string m_luaModuleName;
  // Held, so that a bar the script lets go of is never moved after its death.
  engine::RefPtr<engine::Sprite> m_barA;
  engine::RefPtr<engine::Sprite> m_barB;
};
