#pragma once
// A full-window node that can take touches: while touch-enabled and in the
// running scene it is registered through registerWithTouchDispatcher; the
// process-wide layer listener hears every touch end it receives.
#include "engine/scene/Node.h"
#include "engine/scene/TouchDispatcher.h"

namespace engine {

class Layer;

class LayerListener {
 public:
  virtual ~LayerListener() = default;
  virtual void OnLayerSelect(Layer* layer) = 0;
};

enum class TouchMode { AllAtOnce, OneByOne };

class Layer : public Node, public TouchDelegate {
 public:
  static Layer* create();
  bool init() override;
  bool drawsThroughSpriteBatch() const override;

  // The layers' listener slot: registering replaces (and deletes) the
  // previous listener; unregistering deletes the current one.
  static void registerListener(LayerListener* listener);
  static void unregisterListener();
  static LayerListener* getListener();

  // Touch handling starts switched off.
  void setTouchEnabled(bool enabled);
  bool isTouchEnabled() const { return m_touchEnabled; }
  // OneByOne: a targeted handler with the touch priority, swallowing;
  // AllAtOnce (default): a standard handler. Re-registers when enabled.
  void setTouchMode(TouchMode mode);
  TouchMode getTouchMode() const { return m_touchMode; }
  void setTouchPriority(int priority);
  int getTouchPriority() const { return m_touchPriority; }
  virtual void registerWithTouchDispatcher();

  void onEnter() override;
  void onExit() override;
  void touchEndDelivered() override;

 protected:
  Layer() = default;

 private:
  bool m_touchEnabled = false;
  TouchMode m_touchMode = TouchMode::AllAtOnce;
  int m_touchPriority = 0;
};

// A layer filled with one colour (premultiplied on drawing).
class LayerColor : public Layer {
 public:
  static LayerColor* create(const Color4B& color);
  static LayerColor* create(const Color4B& color, float width, float height);
  void draw() override;

 private:
  LayerColor() = default;
};

}  // namespace engine
