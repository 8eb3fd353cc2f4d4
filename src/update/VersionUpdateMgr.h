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
#include "src/update/IntegrityCheck.h"
#include "src/update/StateMonitor.h"
#include "src/update/UpdateSignature.h"
#include "src/update/VersionUpdateList.h"

struct FileReceivedInfo;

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
    // version.ver names more versions than one run may fetch lists for.
    ErrorTooManyVersions = 99005,
    ErrorPatchListDownload = 99010,
    ErrorPatchListDigest = 99011,
    ErrorPatchListContent = 99012,
    ErrorResourceDownload = 99020,
    ErrorResourceIntegrity = 99021,
    // A transfer passed its size bound or its deadline.
    ErrorTransferLimit = 99022,
    ErrorSaveList = 99030,
    ErrorVersionNotFound = 99031,
    // The package holds the update's public key and a version file or patch
    // list came without a valid signature; nothing of the run is applied.
    ErrorSignature = 99040,
  };

  // Bounds on what a file server can make one run do; set before a run.
  struct Limits {
    int32_t maxPatchListsPerRun = 1000;
    // Records of one patch list, and entries of the merged local list.
    size_t maxListEntries = 30000;
    // Body bound of version files and patch lists.
    int64_t maxListFileBytes = int64_t{16} << 20;
    // The largest size a patch list may announce for one file.
    int64_t maxResourceBytes = int64_t{1} << 30;
    // A resource body may exceed its announced size by this much.
    int64_t resourceBodyMargin = int64_t{64} << 10;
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
  // Logs one line with the error, the step and `detail` (what failed).
  void ForceEndUpdating(UpdateErrorType error, bool reset, const std::string& detail = "");

  int32_t GetVersion() const;
  bool IsCheckFinished() const { return GetCurState() == UpdateEnded; }
  UpdateState GetCurState() const { return stateMonitor.GetCurState(); }

  void DoOnServerGameVersionFileReveived(const FileReceivedInfo& info);
  void DoOnPatchListFileReveived(const FileReceivedInfo& info);
  void DoOnResFileReveived(const FileReceivedInfo& info);

  void SetModuleName(const std::string& name) { moduleName = name; }
  void SetOperatorName(const std::string& name) { operatorName = name; }
  const std::string& GetWebPageUrl() const { return webPageUrl; }
  int32_t GetErrorCode() const { return errorCode; }
  bool IsSkipped() const { return skipped; }
  int64_t GetLeftKBytes() const { return leftKBytes; }
  int32_t GetReceivedFileCount() const { return receivedFileCount; }
  int32_t GetRequestedFileCount() const { return requestedFileCount; }
  int GetBaseVersion() const { return baseVersion; }
  int GetPackVersion() const { return packVersion; }
  const VersionUpdateList* GetLocalList() const { return localList.get(); }
  // The long steps (the integrity check of states 6, 11 and 14, the check of
  // the patch lists, their merge, the requests, the deletions and the saves
  // of the local list) work this long per step and go on at the next step,
  // so no frame waits for the whole cache.
  void SetCheckSliceBudget(IntegrityCheck::Duration budget) { checkSliceBudget = budget; }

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
  static bool WantsDownload(const VersionUpdateList::FileUpdateInfo& info);
  using Clock = std::chrono::steady_clock;
  // Goes on through the local list's entries from where the state's last
  // step left off, until `deadline`: true once every entry was visited.
  // `visit` says whether an entry took work.
  template <class Visit>
  bool WalkListSliced(Clock::time_point deadline, Visit&& visit);
  void UpdateClean();
  void EndUpdate();

  // The check of every listed file, a slice per step: false while it goes on
  // (the state's step runs again next frame), true at its end with *complete
  // telling whether every entry is done.
  bool ResDataIntegrityTesting(VersionUpdateList* list, bool checkDigest, bool* complete);
  void LoadPublicKey();
  // True when no key is held, or when the file at localPath has a valid
  // signature beside it for its place on the server.
  bool SignatureHolds(const std::string& localPath, const std::string& serverPath) const;
  void FlashUpdateingPercent();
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
  std::string versionSigFileLocal;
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
  Limits m_limits;
  UpdateSignature m_signature;
  bool m_keyUnreadable = false;
  IntegrityCheck integrityCheck;
  UpdateState integrityCheckState = UpdateIdle;  // the state whose step runs the check
  // Half a frame of 60 fps, leaving the frame's other work room under 8 ms.
  IntegrityCheck::Duration checkSliceBudget = std::chrono::milliseconds(4);
  // A walk through the local list spread over the steps of one state: the
  // requests of RequestResources, the deletions of DeleteFiles.
  struct ListWalk {
    UpdateState state = UpdateIdle;
    std::string next;       // the path the next step starts at
    bool prepared = false;  // RequestResources: the figures are made and the downloader is set
  };
  ListWalk listWalk;
  // The check of the patch lists, their merge and the saves of the local
  // list, spread over the steps of one state.
  struct ListStep {
    UpdateState state = UpdateIdle;
    size_t list = 0;      // the patch list at hand
    // CheckPatchLists: of the list's check, digest, signature, reading,
    // records; FinishUpdate: the downloader's table and the version files,
    // the save.
    int phase = 0;
    std::string content;  // its text while its records are read
    size_t at = 0;        // where the next records start
    size_t lineEnd = 0;   // the end of its records' line
    std::string next;     // the path the merge goes on at
    ListSave save;
  };
  ListStep listStep;
  // The list step of `state` from its start, unless it is under way.
  void UpdateListStep(UpdateState state) {
    if (listStep.state == state) return;
    listStep = ListStep();
    listStep.state = state;
  }
};
