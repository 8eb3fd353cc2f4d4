#pragma once
// A full-window node that can take touches: while touch-enabled and in the
// running scene it is registered through registerWithTouchDispatcher; the
// process-wide layer listener hears every touch end it receives.
#include <memory>
#include <vector>

#include "engine/scene/KeyboardDispatcher.h"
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

// Touches handed to code outside the engine's classes (a script's handler).
// One by one, the result of Began claims the touch; all at once, it is ignored.
class LayerTouchHandler {
 public:
  virtual ~LayerTouchHandler() = default;
  virtual bool onTouches(Layer* layer, TouchPhase phase, const std::vector<Touch*>& touches) = 0;
};

// Keys handed to code outside the engine's classes (a script's handler).
class LayerKeyHandler {
 public:
  virtual ~LayerKeyHandler() = default;
  virtual void onKey(Layer* layer, KeyCode code, bool pressed) = 0;
};

class Layer : public Node, public TouchDelegate, public KeyDelegate {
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
  void setTouchPriority(int priority);
  int getTouchPriority() const { return m_touchPriority; }
  // One by one only: whether claimed touches are kept from later handlers
  // (on by default). Takes effect from the next event.
  void setSwallowsTouches(bool swallows);
  bool isSwallowsTouches() const { return m_swallowsTouches; }
  // Replaces the handler that a plain layer's touches go to (nullptr: none).
  // Safe to call from inside the handler: the old one lives until it returns.
  void setTouchHandler(std::shared_ptr<LayerTouchHandler> handler) { m_touchHandler = std::move(handler); }
  // Key presses and releases reach the handler while the layer is in the
  // running scene (nullptr: none). Safe to call from inside the handler.
  void setKeyHandler(std::shared_ptr<LayerKeyHandler> handler);
  void onKeyPressed(KeyCode code) override;
  void onKeyReleased(KeyCode code) override;

  bool ccTouchBegan(Touch* touch) override;
  void ccTouchMoved(Touch* touch) override;
  void ccTouchEnded(Touch* touch) override;
  void ccTouchCancelled(Touch* touch) override;
  void ccTouchesBegan(const std::vector<Touch*>& touches) override;
  void ccTouchesMoved(const std::vector<Touch*>& touches) override;
  void ccTouchesEnded(const std::vector<Touch*>& touches) override;
  void ccTouchesCancelled(const std::vector<Touch*>& touches) override;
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
  bool m_swallowsTouches = true;
  std::shared_ptr<LayerTouchHandler> m_touchHandler;
  std::shared_ptr<LayerKeyHandler> m_keyHandler;

  bool handOver(TouchPhase phase, const std::vector<Touch*>& touches);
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
