#pragma once
// The SDL2 and SDL2_mixer functions the desktop window and the sound device
// use, opened on first use (a headless run never loads them). Names are
// SDL's own, so a call reads `sdl().SDL_PollEvent(&event)`.
#include <SDL.h>
#include <SDL_mixer.h>

#include <string>

#include "engine/base/SharedLibrary.h"

namespace engine {

#define VANTOR_SDL_FUNCTIONS(X)                                                                            \
  X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_GetDisplayUsableBounds) X(SDL_GetError)                   \
  X(SDL_GetMouseState) X(SDL_GetWindowBordersSize) X(SDL_GetWindowDisplayIndex) X(SDL_GetWindowID)         \
  X(SDL_GetWindowSize) X(SDL_GL_CreateContext) X(SDL_GL_DeleteContext) X(SDL_GL_GetCurrentContext)         \
  X(SDL_GL_GetDrawableSize) X(SDL_GL_MakeCurrent) X(SDL_GL_SetAttribute) X(SDL_GL_SetSwapInterval)         \
  X(SDL_GL_SwapWindow) X(SDL_InitSubSystem) X(SDL_PollEvent) X(SDL_QuitSubSystem) X(SDL_RWFromConstMem)    \
  X(SDL_SetHint) X(SDL_SetWindowPosition) X(SDL_SetWindowSize) X(SDL_WasInit)
VANTOR_FUNCTION_TABLE(SdlFunctions, VANTOR_SDL_FUNCTIONS)

#define VANTOR_MIXER_FUNCTIONS(X)                                                                          \
  X(Mix_AllocateChannels) X(Mix_CloseAudio) X(Mix_FreeChunk) X(Mix_FreeMusic) X(Mix_GetChunk)              \
  X(Mix_HaltChannel) X(Mix_HaltMusic) X(Mix_Init) X(Mix_LoadMUS_RW) X(Mix_LoadWAV_RW) X(Mix_OpenAudio)     \
  X(Mix_Pause) X(Mix_PauseMusic) X(Mix_PlayChannelTimed) X(Mix_PlayMusic) X(Mix_Playing) X(Mix_Quit)       \
  X(Mix_Resume) X(Mix_ResumeMusic) X(Mix_Volume) X(Mix_VolumeMusic)
VANTOR_FUNCTION_TABLE(MixerFunctions, VANTOR_MIXER_FUNCTIONS)

// Open the libraries once (SDL2 before its mixer); false, with the reason in
// *error, when this machine has none.
bool loadSdl(std::string* error);
bool loadSdlMixer(std::string* error);

// The functions; only after the matching load has succeeded.
const SdlFunctions& sdl();
const MixerFunctions& sdlMixer();

}  // namespace engine
