/*
 * Keeps one process-wide function table each for SDL2 and its mixer, filled by the load functions
 * and handed out by reference.
 */
#include "engine/base/SdlLibrary.h"

namespace engine {

namespace {

SdlFunctions g_sdl;
MixerFunctions g_mixer;

}  // namespace

bool loadSdl(std::string* error) { return loadFunctionTable("libSDL2-2.0.so.0", &g_sdl, error); }

bool loadSdlMixer(std::string* error) {
  return loadSdl(error) && loadFunctionTable("libSDL2_mixer-2.0.so.0", &g_mixer, error);
}

const SdlFunctions& sdl() { return g_sdl; }

const MixerFunctions& sdlMixer() { return g_mixer; }

}  // namespace engine
