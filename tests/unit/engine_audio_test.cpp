// The audio engine playing for real through SDL's file-writing driver: what
// the device received is read back after the device closes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioEngine.h"

namespace fs = std::filesystem;
using engine::AudioEngine;

namespace {

const std::string kFixtures = VANTOR_TEST_FIXTURES;

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("vantor-audio-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    AudioEngine::end();
  }
  void TearDown() override {
    AudioEngine::end();
    fs::remove_all(folder);
  }

  // Opens the device writing into a file of its own and returns the engine.
  AudioEngine* open(const std::string& name) {
    output = (folder / name).string();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    AudioEngine* audio = AudioEngine::getInstance();
    EXPECT_TRUE(audio->openOutput());
    return audio;
  }

  // What the device has been sent so far, in bytes.
  size_t sentSoFar() const {
    std::error_code error;
    const auto size = fs::file_size(output, error);
    return error ? 0 : static_cast<size_t>(size);
  }

  // Lets the device run for a while, closes it and gives the loudest sample
  // it was sent (signed 16-bit) from byte `from` on.
  int loudestAfter(double seconds, size_t from = 0) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    AudioEngine::end();
    std::ifstream in(output, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GT(bytes.size(), 1000u) << "the device received nothing";
    int loudest = 0;
    EXPECT_GT(bytes.size(), from + 1000) << "the device received nothing after the mark";
    for (size_t i = from & ~size_t(1); i + 1 < bytes.size(); i += 2) {
      int16_t sample = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
      loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
    }
    return loudest;
  }

  fs::path folder;
  std::string output;
};

TEST_F(AudioTest, EffectsAndMusicInWavAndOggSound) {
  struct Case {
    const char* file;
    bool music;
  } cases[] = {{"tone.wav", false}, {"tone.ogg", false}, {"tone.wav", true}, {"tone.ogg", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.music ? " as music" : " as an effect"));
    AudioEngine* audio = open(std::string(c.file) + (c.music ? ".music" : ".effect") + ".raw");
    const std::string path = kFixtures + "/" + c.file;
    if (c.music)
      audio->playBackgroundMusic(path, false);
    else
      audio->playEffect(path);
    EXPECT_GT(loudestAfter(0.4), 3000);
  }
}

TEST_F(AudioTest, SilentAtVolumeZeroWhilePausedAndAfterStop) {
  const std::string tone = kFixtures + "/tone.wav";
  struct Case {
    const char* name;
    void (*before)(AudioEngine*);
    void (*after)(AudioEngine*, unsigned id);
  } cases[] = {
      {"volume 0", [](AudioEngine* a) { a->setEffectsVolume(0); }, [](AudioEngine*, unsigned) {}},
      {"paused", [](AudioEngine*) {}, [](AudioEngine* a, unsigned) { a->pauseAllEffects(); }},
      {"stopped", [](AudioEngine*) {}, [](AudioEngine* a, unsigned id) { a->stopEffect(id); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioEngine* audio = open(std::string(c.name) + ".raw");
    c.before(audio);
    // Nothing of the looping tone may follow the pause or stop. The device may
    // have mixed a buffer before the call on a busy machine, and one more may
    // be in flight: only what it was sent after those counts.
    unsigned id = audio->playEffect(tone, true);
    c.after(audio, id);
    const size_t inFlight = 16384;
    EXPECT_LT(loudestAfter(0.4, sentSoFar() + inFlight), 200);
  }
}

TEST_F(AudioTest, RequestsAreRecordedAlikeWithAndWithoutADevice) {
  auto play = [](AudioEngine* audio) {
    audio->playBackgroundMusic(kFixtures + "/tone.ogg", true);
    audio->playEffect("no/such/sound.wav");
    audio->playEffect(kFixtures + "/../engine_audio_test.cpp");  // not a sound
    audio->setBackgroundMusicVolume(2);
    audio->pauseBackgroundMusic();
    return audio->requests();
  };
  std::vector<std::string> silent = play(AudioEngine::getInstance());
  AudioEngine::end();
  std::vector<std::string> sounding = play(open("requests.raw"));
  EXPECT_EQ(silent, sounding);
  EXPECT_EQ(sounding.back(), "pauseBackgroundMusic");
  EXPECT_EQ(sounding[3], "setBackgroundMusicVolume 1");
  EXPECT_TRUE(AudioEngine::getInstance()->isBackgroundMusicLooping());
}

}  // namespace

namespace {

// A backend that only says what it was asked, each effect on the channel
// given by the test.
class RecordingOutput : public engine::AudioOutput {
 public:
  explicit RecordingOutput(std::vector<std::string>* calls) : m_calls(calls) {}
  bool playMusic(const std::string& data, bool loop) override { return note("music"); }
  void stopMusic() override { note("stopMusic"); }
  void pauseMusic() override { note("pauseMusic"); }
  void resumeMusic() override { note("resumeMusic"); }
  void setMusicVolume(float v) override { note("musicVolume " + std::to_string(v).substr(0, 3)); }
  bool hasEffect(const std::string& path) const override { return m_loaded.count(path) > 0; }
  bool loadEffect(const std::string& path, const std::string& data) override {
    note("load " + path.substr(path.rfind('/') + 1));
    if (path.find(".cpp") != std::string::npos) return false;  // not a sound
    m_loaded.insert(path);
    return true;
  }
  void unloadEffect(const std::string& path) override {
    note("unload " + path.substr(path.rfind('/') + 1));
    m_loaded.erase(path);
  }
  int playEffect(const std::string& path, bool loop) override {
    note("play on " + std::to_string(nextChannel));
    return nextChannel;
  }
  void stopChannel(int channel) override { note("stop " + std::to_string(channel)); }
  void pauseEffects() override { note("pauseEffects"); }
  void resumeEffects() override { note("resumeEffects"); }
  void setEffectsVolume(float v) override { note("effectsVolume " + std::to_string(v).substr(0, 3)); }
  std::string lastError() const override { return "no decoder"; }

  int nextChannel = 0;

 private:
  bool note(const std::string& call) {
    m_calls->push_back(call);
    return true;
  }
  std::vector<std::string>* m_calls;
  std::set<std::string> m_loaded;
};

// The engine keeps the state and the files, a backend behind the interface
// plays: it gets the volumes set before it came, each effect decoded once, a
// stop only for the channel the effect still holds, and nothing to play for
// a file it cannot decode.
TEST_F(AudioTest, ABackendGetsWhatThePlatformMustPlay) {
  AudioEngine* audio = AudioEngine::getInstance();
  audio->setEffectsVolume(0.5f);
  std::vector<std::string> calls;
  auto backend = std::make_unique<RecordingOutput>(&calls);
  RecordingOutput* output = backend.get();
  audio->setOutput(std::move(backend));
  const std::string tone = kFixtures + "/tone.wav";
  const unsigned first = audio->playEffect(tone);
  audio->playEffect(tone);  // the same channel again: the first effect ended
  audio->stopEffect(first);
  output->nextChannel = 3;
  const unsigned third = audio->playEffect(tone, true);
  audio->playEffect(kFixtures + "/../engine_audio_test.cpp");
  audio->stopEffect(third);
  audio->pauseAllEffects();
  audio->unloadEffect(tone);
  const std::vector<std::string> expected = {
      "musicVolume 1.0", "effectsVolume 0.5", "load tone.wav", "play on 0", "play on 0", "play on 3",
      "load engine_audio_test.cpp", "stop 3", "pauseEffects", "unload tone.wav"};
  EXPECT_EQ(calls, expected);
}

}  // namespace
