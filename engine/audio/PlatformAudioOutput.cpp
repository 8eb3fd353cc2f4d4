#include "engine/audio/AudioOutput.h"
#include "engine/base/Log.h"

#if !defined(__ANDROID__)
#include "engine/audio/SdlMixerOutput.h"
#endif

namespace engine {

std::unique_ptr<AudioOutput> openPlatformAudioOutput() {
#if defined(__ANDROID__)
  // Android's backend (OpenSL ES or AAudio) is still to be written.
  log("AudioEngine: no sound backend on Android yet; sound requests are recorded only");
  return nullptr;
#else
  return SdlMixerOutput::open();
#endif
}

}  // namespace engine
