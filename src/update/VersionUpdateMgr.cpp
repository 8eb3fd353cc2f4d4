#include "src/update/VersionUpdateMgr.h"

#include <sys/time.h>

#include <cstdio>
#include <string>

#include "engine/base/Director.h"
#include "engine/base/Scheduler.h"
#include "engine/io/FileUtils.h"
#include "src/script/LuaFun.h"
#include "src/update/FileDownloader.h"
#include "src/update/Md5.h"
#include "src/util/PriorityLogAssert.h"
#include "src/util/StringTool.h"

VersionUpdateMgr* VersionUpdateMgr::ms_pInstance = nullptr;

namespace {

const char* const kScheduleKey = "VersionUpdateMgr::UpdatingSchedule";

bool canOpen(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

int64_t timeStampMs() {
  timeval now;
  gettimeofday(&now, nullptr);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

FileDownloader* downloader() { return FileDownloader::ms_pInstance; }

template <class Method>
SEL_FileReceived receiver(Method method) {
  return static_cast<SEL_FileReceived>(method);
}

}  // namespace

VersionUpdateMgr::VersionUpdateMgr() = default;

VersionUpdateMgr::~VersionUpdateMgr() {
  engine::Director::getInstance()->getScheduler()->unschedule(kScheduleKey, this);
  if (downloader()) downloader()->SetCallBackOnFileReceived(nullptr, nullptr);
  CleanPatchListFiles();
}

void VersionUpdateMgr::LoadPackVerison() {
  baseVersion = 1;
  packVersion = 1;
  std::string content;
  engine::FileUtils* files = engine::FileUtils::getInstance();
  std::string path = files->fullPathForFilename("VerisonPack.cfg");
  if (path.empty() || !files->getContents(path, false, &content) || content.empty()) return;
  int base = 1, pack = 1;
  int read = std::sscanf(content.c_str(), "%d %d", &base, &pack);
  if (read >= 1) baseVersion = base;
  if (read >= 2) packVersion = pack;
}

void VersionUpdateMgr::Initialize(const std::string& cachePath, const std::string& downloadPath) {
  stateMonitor.ClearState(UpdateIdle);
  cacheFolder = StringTool::AddBackslashToFileFolderPathStrEnd(cachePath);
  downloadFolder = StringTool::AddBackslashToFileFolderPathStrEnd(downloadPath);
  errorCode = ErrorNone;
  skipped = false;
}

void VersionUpdateMgr::BeginUpdate() {
  // Answers still due to a run that is replaced must not end the new one.
  if (downloader()) downloader()->SetCallBackOnFileReceived(nullptr, nullptr);
  engine::Director::getInstance()->getScheduler()->schedule([this](float dt) { UpdatingSchedule(dt); }, this,
                                                          kScheduleKey, 0, engine::Scheduler::kRepeatForever, 0,
                                                          false);
  ChangeState(LoadLocalList);
  skipped = false;
  errorCode = ErrorNone;
}

std::string VersionUpdateMgr::GetServerFilePath() const {
  std::string folder = "vantor/";
  if (!operatorName.empty()) folder += operatorName + "/";
  return folder + std::to_string(baseVersion) + "/";
}

int32_t VersionUpdateMgr::GetVersion() const { return localList ? localList->version : packVersion; }

void VersionUpdateMgr::UpdatingSchedule(float) {
  UpdateState state = GetCurState();
  if (state == UpdateIdle) return;
  if (state < LoadLocalList || state > UpdateEnded) {
    cPriorityLogAssert::PreSetting(__FUNCTION__, __LINE__, 3, false);
    cPriorityLogAssert::AssertLog(false, "VersionUpdateMgr error state, %d", static_cast<int>(state));
    return;
  }
  if (state == RequestPatchLists) Notify("ShowCheckVersion");
  if (state == RequestResources) Notify("ShowBeginUpdate");
  if (state <= DeleteFiles && errorCode != ErrorNone) {
    ChangeState(FinishUpdate);
    return;
  }
  switch (state) {
    case LoadLocalList: LoadVersionUpdateList(); break;
    case RequestVersionFile: RequireServerGameVersion(); break;
    case WaitVersionFile: DownloadFiles(CheckVersionFile); break;
    case CheckVersionFile: CheckServerNewestVersion(); break;
    case CompareVersion: CheckVersion(); break;
    case CheckSkip: CheckWhetherNeedSkip(); break;
    case RequestPatchLists: RequireVersionPatchListFiles(); break;
    case WaitPatchLists: DownloadFiles(CheckPatchLists); break;
    case CheckPatchLists: CheckPatchlistsIntegrity(); break;
    case MergePatchLists: CombineVersionPatchLists(); break;
    case RequestResources: RequireResources(); break;
    case WaitResources: DownloadFiles(DeleteFiles); break;
    case DeleteFiles: ProcessToDeleteFile(); break;
    case VerifyResources:
      if (!ResDataIntegrityTesting(localList.get(), true))
        ForceEndUpdating(ErrorResourceIntegrity, true);
      else
        ChangeState(FinishUpdate);
      break;
    case FinishUpdate: UpdateClean(); break;
    case UpdateEnded: EndUpdate(); break;
    default: break;
  }
}

void VersionUpdateMgr::Notify(const char* function) { CLuaFun::CallFileFn(moduleName.c_str(), function); }

void VersionUpdateMgr::ForceEndUpdating(UpdateErrorType error, bool reset) {
  errorCode = error;
  if (downloader()) {
    downloader()->Reset();
    downloader()->SetCallBackOnFileReceived(nullptr, nullptr);
  }
  ChangeState(FinishUpdate);
  if (reset && localList) localList->Clean();
}

void VersionUpdateMgr::LoadVersionUpdateList() {
  // A run started while another was under way replaces its list.
  localList = std::make_unique<VersionUpdateList>(cacheFolder + "VersionUpdateList.ver",
                                                  cacheFolder + "VersionUpdateList_md5.ver");
  if (!localList->SelfFileIntegrityTesting()) localList->Clean();
  localList->Load();
  if (localList->version < packVersion) localList->version = packVersion;
  ChangeState(RequestVersionFile);
}

void VersionUpdateMgr::RequireServerGameVersion() {
  FileDownloader* files = downloader();
  files->Reset();
  files->SetCallBackOnFileReceived(this, receiver(&VersionUpdateMgr::DoOnServerGameVersionFileReveived));
  std::string query = "?" + std::to_string(timeStampMs());
  std::string folder = GetServerFilePath();
  versionFileLocal = files->RequireDataFromServer(folder + "version.ver" + query, downloadFolder + "version.ver", 0);
  versionMd5FileLocal =
      files->RequireDataFromServer(folder + "version_md5.ver" + query, downloadFolder + "version_md5.ver", 0);
  ChangeState(WaitVersionFile);
}

void VersionUpdateMgr::DownloadFiles(UpdateState next) {
  if (downloader()->IsAllFileDownloadedSuccessfully()) ChangeState(next);
}

void VersionUpdateMgr::CheckServerNewestVersion() {
  if (!CompanionMatches(versionFileLocal, versionMd5FileLocal)) {
    ForceEndUpdating(ErrorVersionDigest, true);
    return;
  }
  serverNewestVersion = -1;
  std::string content;
  engine::FileUtils::getInstance()->getContents(versionFileLocal, true, &content);
  int newest = serverNewestVersion, minBase = minBaseVersion;
  char url[1024] = {0};
  int read = std::sscanf(content.c_str(), "%d %d %1023s", &newest, &minBase, url);
  if (read >= 1) serverNewestVersion = newest;
  if (read >= 2) minBaseVersion = minBase;
  if (read >= 3) webPageUrl = url;
  if (serverNewestVersion == -1) {
    ForceEndUpdating(ErrorVersionContent, true);
    return;
  }
  ChangeState(CompareVersion);
}

void VersionUpdateMgr::CheckVersion() {
  if (minBaseVersion > baseVersion) {
    ForceEndUpdating(ErrorBaseTooOld, true);
    return;
  }
  if (!localList->loaded)
    localList->Clean();
  else if (localList->version > serverNewestVersion)
    skipped = true;
  ChangeState(CheckSkip);
}

void VersionUpdateMgr::CheckWhetherNeedSkip() {
  if (localList->version == -1 || localList->version < serverNewestVersion) {
    ChangeState(RequestPatchLists);
    return;
  }
  if (ResDataIntegrityTesting(localList.get(), true)) {
    skipped = true;
    ChangeState(FinishUpdate);
    return;
  }
  MakeDirForNewResourceFiles();
  ChangeState(RequestResources);
}

void VersionUpdateMgr::RequireVersionPatchListFiles() {
  int32_t start = localList->version == -1 ? packVersion : localList->version;
  if (start == -1) {
    cPriorityLogAssert::PreSetting(__FUNCTION__, __LINE__, 3, false);
    cPriorityLogAssert::AssertLog(false, "Error");
  }
  FileDownloader* files = downloader();
  files->Reset();
  files->SetCallBackOnFileReceived(this, receiver(&VersionUpdateMgr::DoOnPatchListFileReveived));
  CleanPatchListFiles();
  for (int64_t v = int64_t{start} + 1; v <= serverNewestVersion; ++v) {
    std::string folder = downloadFolder + std::to_string(v) + "/";
    int32_t version = static_cast<int32_t>(v);
    std::string list = files->RequireDataFromServer(version, "patchlist.ver", folder, 0);
    std::string md5 = files->RequireDataFromServer(version, "patchlist_md5.ver", folder, 0);
    patchLists.push_back(std::make_unique<VersionPatchList>(list, md5, version));
  }
  ChangeState(WaitPatchLists);
}

void VersionUpdateMgr::CheckPatchlistsIntegrity() {
  for (const auto& list : patchLists) {
    UpdateErrorType error = ErrorNone;
    if (!list->CheckMd5())
      error = ErrorPatchListDigest;
    else if (!list->Load())
      error = ErrorPatchListContent;
    if (error != ErrorNone) {
      CleanPatchListFiles();
      ForceEndUpdating(error, true);
      return;
    }
  }
  ChangeState(MergePatchLists);
}

void VersionUpdateMgr::CombineVersionPatchLists() {
  for (const auto& list : patchLists) {
    for (const auto& [path, patch] : list->patches) {
      auto found = localList->files.find(path);
      if (found != localList->files.end() && found->second.fileVersion >= list->version) continue;
      VersionUpdateList::FileUpdateInfo& info = localList->files[path];
      info.updateType = patch.updateType;
      info.fileVersion = list->version;
      info.md5 = patch.md5;
      info.size = patch.size;
      info.done = false;
    }
    if (localList->version < list->version) localList->version = list->version;
  }
  if (localList->version == -1) localList->version = serverNewestVersion;
  CleanPatchListFiles();
  if (!localList->SaveToFile()) {
    ForceEndUpdating(ErrorSaveList, true);
    return;
  }
  ChangeState(RequestResources);
}

void VersionUpdateMgr::RequireResources() {
  if (ResDataIntegrityTesting(localList.get(), true)) {
    ChangeState(FinishUpdate);
    return;
  }
  MakeDirForNewResourceFiles();
  FileDownloader* files = downloader();
  files->Reset();
  files->SetCallBackOnFileReceived(this, receiver(&VersionUpdateMgr::DoOnResFileReveived));
  receivedBytes = totalBytes = leftKBytes = 0;
  requestedFileCount = receivedFileCount = 0;
  for (const auto& [path, info] : localList->files) {
    if ((info.updateType != FileModify && info.updateType != FileAdd) || info.done) continue;
    files->RequireDataFromServer(info.fileVersion, path, cacheFolder, info.size);
    ++requestedFileCount;
    totalBytes += info.size;
  }
  FlashUpdateingPercent();
  ChangeState(WaitResources);
}

void VersionUpdateMgr::ProcessToDeleteFile() {
  engine::FileUtils* files = engine::FileUtils::getInstance();
  for (auto& [path, info] : localList->files) {
    if (info.updateType != FileDelete || info.done) continue;
    if (files->removeFile(cacheFolder + path)) info.done = true;
  }
  ChangeState(VerifyResources);
}

void VersionUpdateMgr::UpdateClean() {
  engine::FileUtils* files = engine::FileUtils::getInstance();
  if (!versionFileLocal.empty() && canOpen(versionFileLocal)) files->removeFile(versionFileLocal);
  if (!versionMd5FileLocal.empty() && canOpen(versionMd5FileLocal)) files->removeFile(versionMd5FileLocal);
  if (localList && !localList->SaveToFile()) errorCode = ErrorSaveList;
  leftKBytes = 0;
  ChangeState(UpdateEnded);
}

void VersionUpdateMgr::EndUpdate() {
  engine::Director::getInstance()->getScheduler()->unschedule(kScheduleKey, this);
  if (m_gameStarter) m_gameStarter();
}

bool VersionUpdateMgr::ResDataIntegrityTesting(VersionUpdateList* list, bool checkDigest) {
  if (errorCode != ErrorNone || !list) return false;
  bool complete = true;
  CMd5 md5;
  for (auto& [path, info] : list->files) {
    std::string full = cacheFolder + path;
    if (info.updateType == FileDelete) {
      info.done = !canOpen(full);
      if (!info.done) complete = false;
    } else if (info.updateType == FileModify || info.updateType == FileAdd) {
      info.done = canOpen(full);
      if (info.done && checkDigest && md5.MDFile(full.c_str()) != info.md5) info.done = false;
      if (!info.done) complete = false;
    }
  }
  return complete;
}

void VersionUpdateMgr::FlashUpdateingPercent() {
  int64_t left = (totalBytes - receivedBytes) / 1024;
  leftKBytes = left < 0 ? 0 : left;
}

void VersionUpdateMgr::MakeDirForNewResourceFiles() {
  for (const auto& entry : localList->files) downloader()->PrepareFileFolders(cacheFolder + entry.first);
}

void VersionUpdateMgr::CleanPatchListFiles() {
  for (const auto& list : patchLists) engine::FileUtils::getInstance()->removeFile(list->listPath);
  patchLists.clear();
}

void VersionUpdateMgr::DoOnServerGameVersionFileReveived(engine::Node*, void* data) {
  auto* info = static_cast<FileReceivedInfo*>(data);
  if (info->succeeded) return;
  if (info->httpCode == -1)
    ForceEndUpdating(ErrorNoResponse, false);
  else if (info->httpCode == 404)
    ForceEndUpdating(ErrorVersionNotFound, false);
  else
    ForceEndUpdating(ErrorVersionDownload, false);
}

void VersionUpdateMgr::DoOnPatchListFileReveived(engine::Node*, void* data) {
  auto* info = static_cast<FileReceivedInfo*>(data);
  if (info->succeeded) return;
  ForceEndUpdating(info->httpCode == -1 ? ErrorNoResponse : ErrorPatchListDownload, true);
}

void VersionUpdateMgr::DoOnResFileReveived(engine::Node*, void* data) {
  auto* info = static_cast<FileReceivedInfo*>(data);
  if (info->succeeded) {
    receivedBytes += info->userValue;
    ++receivedFileCount;
    FlashUpdateingPercent();
    return;
  }
  ForceEndUpdating(info->httpCode == -1 ? ErrorNoResponse : ErrorResourceDownload, true);
}
