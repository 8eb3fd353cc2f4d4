// The audio engine for scripts, as the global table `audio`.
#include <lua.hpp>

#include "engine/audio/AudioEngine.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/bindings/Bindings.h"

namespace engine {

namespace {

using script_args::guarded;

// Asked for anew on each call, so no binding here keeps a pointer to the engine.
AudioEngine* audio() { return AudioEngine::getInstance(); }

// Arguments count from 1, as these are functions of a plain table, called as
// audio.playMusic(path), with no class in front. The second one is taken as true when left out.
int audio_playMusic(lua_State* L) {
  audio()->playBackgroundMusic(script_args::checkText(L, 1), script_args::boolean(L, 2, true));
  return 0;
}

// Reads no arguments, hence the unnamed state; anything a script passes is ignored.
int audio_stopMusic(lua_State*) {
  audio()->stopBackgroundMusic();
  return 0;
}

int audio_pauseMusic(lua_State*) {
  audio()->pauseBackgroundMusic();
  return 0;
}

int audio_resumeMusic(lua_State*) {
  audio()->resumeBackgroundMusic();
  return 0;
}

int audio_isMusicPlaying(lua_State* L) {
  lua_pushboolean(L, audio()->isBackgroundMusicPlaying());
  return 1;
}

int audio_setMusicVolume(lua_State* L) {
  // The volume is narrowed to float, so 0.7 is passed on as about 0.69999999. No range is applied
  // here.
  audio()->setBackgroundMusicVolume(script_args::checkFloat(L, 1));
  return 0;
}

int audio_getMusicVolume(lua_State* L) {
  // A script should not compare this for equality with the number it set, which went through a
  // float.
  lua_pushnumber(L, audio()->getBackgroundMusicVolume());
  return 1;
}

int audio_playEffect(lua_State* L) {
  // The id that a script keeps for stopEffect. It is pushed as a number because a double holds
  // every 32-bit unsigned value exactly.
  lua_pushnumber(L, audio()->playEffect(script_args::checkText(L, 1), script_args::boolean(L, 2)));
  return 1;
}

int audio_stopEffect(lua_State* L) {
  // Saturated rather than cast, since converting a negative or too large double to unsigned is
  // undefined.
  audio()->stopEffect(script_args::saturate<unsigned>(script_args::checkNumber(L, 1)));
  return 0;
}

int audio_pauseAllEffects(lua_State*) {
  audio()->pauseAllEffects();
  return 0;
}

int audio_resumeAllEffects(lua_State*) {
  audio()->resumeAllEffects();
  return 0;
}

int audio_stopAllEffects(lua_State*) {
  audio()->stopAllEffects();
  return 0;
}

int audio_setEffectsVolume(lua_State* L) {
  audio()->setEffectsVolume(script_args::checkFloat(L, 1));
  return 0;
}

int audio_getEffectsVolume(lua_State* L) {
  // The effects volume is read and set apart from the music volume, each through its own pair of
  // functions.
  lua_pushnumber(L, audio()->getEffectsVolume());
  return 1;
}

int audio_preloadEffect(lua_State* L) {
  // Takes the path as text, in the same way as playEffect and unloadEffect; nothing is returned,
  // so a script gets no result to test.
  audio()->preloadEffect(script_args::checkText(L, 1));
  return 0;
}

int audio_unloadEffect(lua_State* L) {
  audio()->unloadEffect(script_args::checkText(L, 1));
  return 0;
}

}  // namespace

void registerAudioBindings(lua_State* L) {
  // The names on the left are what scripts call. A new function needs an entry here, wrapped in
  // guarded like the others.
  script_args::registerTable(L, "audio",
                             {
                                 {"playMusic", guarded<audio_playMusic>},
                                 {"stopMusic", guarded<audio_stopMusic>},
                                 {"pauseMusic", guarded<audio_pauseMusic>},
                                 {"resumeMusic", guarded<audio_resumeMusic>},
                                 {"isMusicPlaying", guarded<audio_isMusicPlaying>},
                                 {"setMusicVolume", guarded<audio_setMusicVolume>},
                                 {"getMusicVolume", guarded<audio_getMusicVolume>},
                                 {"playEffect", guarded<audio_playEffect>},
                                 {"stopEffect", guarded<audio_stopEffect>},
                                 {"pauseAllEffects", guarded<audio_pauseAllEffects>},
                                 {"resumeAllEffects", guarded<audio_resumeAllEffects>},
                                 {"stopAllEffects", guarded<audio_stopAllEffects>},
                                 {"setEffectsVolume", guarded<audio_setEffectsVolume>},
                                 {"getEffectsVolume", guarded<audio_getEffectsVolume>},
                                 {"preloadEffect", guarded<audio_preloadEffect>},
                                 {"unloadEffect", guarded<audio_unloadEffect>},
                             });
}

}  // namespace engine
