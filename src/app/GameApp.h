#pragma once
// The application singleton: creates every system in a fixed order, prepares
// the engine and hands control to the game's scripts.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class GameTextureCacheListener;
struct unz_file_info64_s;

// The extraction worker's entry: runs ExtractToCacheFolder on the instance.
void Thread_ExtractToCacheFolder();

class GameApp {
 public:
  static GameApp* ms_pInstance;

  GameApp();
  ~GameApp();

  void Initialize();
  bool PlaySdkLogo();
  void Update();
  // The status of the last run of the update script (0: ran without error;
  // also 0 before its first run). Its callers ignore it; the desktop host
  // reports a broken entry script by it.
  int GetUpdateScriptStatus() const { return m_updateScriptStatus; }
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
  // For reproducible runs: the updater does each of its steps whole instead
  // of in slices of a time budget, so how many frames an update takes does
  // not depend on the machine's speed. Read when the updater is made.
  static bool s_wholeUpdateSteps;

  // Package extraction: the package zip's "assets/" entries copied into the
  // cache on a worker; "check.ver" records the base version they came from.
  // Entries never land outside m_cachePath: an absolute name, a ".."
  // segment, a backslash, a NUL or a symbolic link on the way stops the walk
  // like an entry that cannot be written.
  // Called with the open archive, the entry's name and its information; true
  // goes on, false stops the walk.
  using ZipEntryCallback = std::function<bool(void* archive, const std::string& name, const unz_file_info64_s& info)>;
  bool DoesNeedExtractAppPackageToCache();
  // Starts nothing while a worker runs or once the cache is ready; a folder
  // package has nothing to copy, so its cache is ready at once.
  bool StartExtractToCacheFolder();
  void ExtractToCacheFolder();
  // False when a callback stopped the walk or the archive's directory is
  // damaged; an archive that cannot be opened counts as walked.
  bool BrowseZipDir(const std::string& archivePath, const char* filter, const ZipEntryCallback& callback);
  bool CountFileInZip(void* archive, const std::string& name, const unz_file_info64_s& info);
  // folder: the target folder, ending in "/". The entry is written beside its
  // target and renamed over it, so a failed read leaves the previous file,
  // never a partial one.
  bool UnzipFileToDir(void* archive, const std::string& name, const unz_file_info64_s& info,
                      const std::string& folder);

  GameTextureCacheListener* m_textureListener = nullptr;
  std::string m_cachePath;
  std::string m_downloadPath;
  std::atomic<bool> m_cacheReady{false};
  std::atomic<int> m_extractedCount{0};
  std::atomic<int> m_extractTotal{0};
  // A package entry larger than this stops the extraction with a log line
  // (the stamp is not written, so the next start tries again).
  int64_t m_maxExtractEntryBytes = int64_t{1} << 30;
  std::mutex m_extractMutex;
  std::thread m_extractThread;
  // Set by the main thread before the worker starts, cleared by the worker.
  std::atomic<bool> m_extracting{false};

 private:
  int m_updateScriptStatus = 0;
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
