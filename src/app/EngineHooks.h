#pragma once
// The listeners that GameApp puts into the engine's slots: UI sounds for
// control buttons and menu items by node tag, and two silent watchers.
#include <string>

#include "engine/render/TextureCache.h"
#include "engine/scene/ControlButton.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"

// The UI sound table: the effect file for a node tag, or null.
const char* UISoundForTag(int tag);

class GameTextureCacheListener : public engine::TextureCacheListener {
 public:
  void OnTextureCached(engine::Texture2D* texture, const std::string& key) override;
};

class ControlButtonSoundListener : public engine::ControlButtonListener {
 public:
  void OnMenuSelect(engine::ControlButton* button) override;
};

class MenuItemSoundListener : public engine::MenuItemListener {
 public:
  void OnMenuSelect(engine::MenuItem* item) override;
};

class LayerSelectListener : public engine::LayerListener {
 public:
  void OnLayerSelect(engine::Layer* layer) override;
};
