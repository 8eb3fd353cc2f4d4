#pragma once
// The application singleton: creates every system in a fixed order, prepares
// the engine and hands control to the game's scripts.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

class GameTextureCacheListener;

class GameApp {
 public:
  static GameApp* ms_pInstance;

  GameApp();
  ~GameApp();

  void Initialize();
  bool PlaySdkLogo();
  void Update();
  bool Start();
  void Pause(bool pause);
  void Reset();
  void ReloadScriptSystem();

  std::string GetVersionCheckerFilePath() const { return m_cachePath + "check.ver"; }
  static std::string GetVersion();
  // Network address adaptation. This platform is always treated as IPv4, so
  // addresses pass unchanged.
  static bool isIpv6Net();
  static std::string GetIpv6ByIpv4(const std::string& address);
  static std::string GetServerIDFromFile();
  static void PrepareChannelSdk();

  GameTextureCacheListener* m_textureListener = nullptr;
  std::string m_cachePath;
  std::string m_downloadPath;
  std::atomic<bool> m_cacheReady{false};
  std::atomic<int> m_extractedCount{0};
  std::atomic<int> m_extractTotal{0};
  std::mutex m_extractMutex;
  std::thread m_extractThread;

 private:
  void PrepareRenderSystem();
  void PrepareAssertSystem();
  void PrepareNetworkSysytem();
  void PrepareLogicSystem();
  void PrepareScriptSystem();
  void PrepareControlBtnSystem();
  void PrepareSoundSystem();
  void PrepareLayerSoundSystem();

  bool m_initialized = false;
};
