/*
 * Plays a short effect when a control button or menu item is selected, chosen by the node's tag,
 * while the texture and layer listeners do nothing.
 */
#include "src/app/EngineHooks.h"

#include "engine/audio/AudioEngine.h"

namespace {
void playUISound(int tag) {
  // A tag outside the table gives null and makes no sound.
  if (const char* file = UISoundForTag(tag)) engine::AudioEngine::getInstance()->playEffect(file, false);
}
}  // namespace

const char* UISoundForTag(int tag) {
  switch (tag) {
    case 2: return "SoundEffect/umessage.wav";
    case 3: return "SoundEffect/ucredup.wav";
    case -1: return "SoundEffect/uacbopen.wav";
    default: return nullptr;
  }
}

void GameTextureCacheListener::OnTextureCached(engine::Texture2D*, const std::string&) {}

void ControlButtonSoundListener::OnMenuSelect(engine::ControlButton* button) {
  if (button) playUISound(button->getTag());
}

void MenuItemSoundListener::OnMenuSelect(engine::MenuItem* item) {
  if (item) playUISound(item->getTag());
}

void LayerSelectListener::OnLayerSelect(engine::Layer*) {}
