#pragma once
// The update manager: a state machine stepped once per frame by the engine
// scheduler that brings the resource cache to the server's newest version.
// Relies on the downloader's callbacks arriving on the main thread between steps.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "src/update/StateMonitor.h"
#include "src/update/VersionUpdateList.h"

namespace engine {
class Node;
}

class VersionUpdateMgr : public engine::Ref {
 public:
  enum UpdateState : int32_t {
    UpdateIdle = -1,
    LoadLocalList = 1,
    RequestVersionFile = 2,
    WaitVersionFile = 3,
    CheckVersionFile = 4,
    CompareVersion = 5,
    CheckSkip = 6,
    RequestPatchLists = 7,
    WaitPatchLists = 8,
    CheckPatchLists = 9,
    MergePatchLists = 10,
    RequestResources = 11,
    WaitResources = 12,
    DeleteFiles = 13,
    VerifyResources = 14,
    FinishUpdate = 15,
    UpdateEnded = 16,
  };

  enum UpdateErrorType : int32_t {
    ErrorNone = 0,
    ErrorNoResponse = 99000,
    ErrorVersionDownload = 99001,
    ErrorVersionDigest = 99002,
    ErrorVersionContent = 99003,
    ErrorBaseTooOld = 99004,
    ErrorPatchListDownload = 99010,
    ErrorPatchListDigest = 99011,
    ErrorPatchListContent = 99012,
    ErrorResourceDownload = 99020,
    ErrorResourceIntegrity = 99021,
    ErrorSaveList = 99030,
    ErrorVersionNotFound = 99031,
  };

  static VersionUpdateMgr* ms_pInstance;

  VersionUpdateMgr();
  ~VersionUpdateMgr() override;

  // Reads "VerisonPack.cfg" through the search paths: two white-space
  // separated numbers, the base version and the pack version (1 when absent).
  void LoadPackVerison();
  // Folders as the application core names them; a "/" is appended if missing.
  void Initialize(const std::string& cachePath, const std::string& downloadPath);
  // What state 16 calls; the application core sets GameApp::Start.
  void SetGameStarter(std::function<void()> starter) { m_gameStarter = std::move(starter); }

  void BeginUpdate();
  void UpdatingSchedule(float dt);
  std::string GetServerFilePath() const;
  void ForceEndUpdating(UpdateErrorType error, bool reset);

  int32_t GetVersion() const;
  bool IsCheckFinished() const { return GetCurState() == UpdateEnded; }
  UpdateState GetCurState() const { return stateMonitor.GetCurState(); }

  void DoOnServerGameVersionFileReveived(engine::Node* node, void* info);
  void DoOnPatchListFileReveived(engine::Node* node, void* info);
  void DoOnResFileReveived(engine::Node* node, void* info);

  void SetModuleName(const std::string& name) { moduleName = name; }
  void SetOperatorName(const std::string& name) { operatorName = name; }
  const std::string& GetWebPageUrl() const { return webPageUrl; }
  int32_t GetErrorCode() const { return errorCode; }
  bool IsSkipped() const { return skipped; }
  int64_t GetLeftKBytes() const { return leftKBytes; }
  int32_t GetReceivedFileCount() const { return receivedFileCount; }
  int32_t GetRequestedFileCount() const { return requestedFileCount; }
  int32_t GetServerNewestVersion() const { return serverNewestVersion; }
  int GetBaseVersion() const { return baseVersion; }
  int GetPackVersion() const { return packVersion; }
  const VersionUpdateList* GetLocalList() const { return localList.get(); }

 private:
  void ChangeState(UpdateState state) { stateMonitor.ChangeState(state, false); }
  void Notify(const char* function);

  void LoadVersionUpdateList();
  void RequireServerGameVersion();
  void DownloadFiles(UpdateState next);
  void CheckServerNewestVersion();
  void CheckVersion();
  void CheckWhetherNeedSkip();
  void RequireVersionPatchListFiles();
  void CheckPatchlistsIntegrity();
  void CombineVersionPatchLists();
  void RequireResources();
  void ProcessToDeleteFile();
  void UpdateClean();
  void EndUpdate();

  bool ResDataIntegrityTesting(VersionUpdateList* list, bool checkDigest);
  void FlashUpdateingPercent();
  void MakeDirForNewResourceFiles();
  void CleanPatchListFiles();

  std::unique_ptr<VersionUpdateList> localList;
  std::vector<std::unique_ptr<VersionPatchList>> patchLists;
  UpdateErrorType errorCode = ErrorNone;
  int32_t serverNewestVersion = 0;
  int32_t minBaseVersion = 0;
  std::string cacheFolder;
  std::string downloadFolder;
  std::string versionFileLocal;
  std::string versionMd5FileLocal;
  std::string moduleName;
  std::string operatorName;
  std::string webPageUrl;
  CStateMonitor<UpdateState> stateMonitor{UpdateIdle};
  int64_t receivedBytes = 0;
  int64_t totalBytes = 0;
  int32_t requestedFileCount = 0;
  int32_t receivedFileCount = 0;
  int64_t leftKBytes = 0;
  bool skipped = false;
  int baseVersion = 1;
  int packVersion = -1;

  std::function<void()> m_gameStarter;
};
