#pragma once
// Registration of the engine's class bindings, one function per file of
// this folder. registerEngineBindings opens the scene, action, frame, audio
// and control bindings; the layout loader and the crypto module are opened
// by the script host at their own steps of a reload.
struct lua_State;

namespace engine {

// The plain value classes (Point, Size, Rect, Color3B) with their fields.
void registerValueBindings(lua_State* L);
// The methods of each engine class, one function per class; the classes
// themselves are made by registerEngineBindings.
void registerDirectorBindings(lua_State* L);
void registerSceneBindings(lua_State* L);
void registerSpriteBindings(lua_State* L);
void registerSpriteBatchNodeBindings(lua_State* L);
void registerTextureBindings(lua_State* L);
void registerLabelBindings(lua_State* L);
void registerEditBoxBindings(lua_State* L);
void registerScrollViewBindings(lua_State* L);
void registerLayerBindings(lua_State* L);
void registerNodeBindings(lua_State* L);
void registerActionBindings(lua_State* L);
void registerSpriteFrameBindings(lua_State* L);
void registerAudioBindings(lua_State* L);
void registerControlBindings(lua_State* L);
void registerAppBindings(lua_State* L);

// Calls the script's engine.onPause function (background) or its
// engine.onResume function (back in the foreground), when it set one.
void notifyScriptsOfBackground(bool background);

void registerLayoutBindings(lua_State* L);
void registerCryptoBindings(lua_State* L);

}  // namespace engine
