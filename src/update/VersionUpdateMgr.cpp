#include "src/update/VersionUpdateMgr.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>

#include "engine/base/AllocatorPolicy.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/Director.h"
#include "src/script/LuaFun.h"
#include "src/update/FileDownloader.h"
#include "src/update/Md5.h"
#include "src/util/FileSystemUtil.h"
#include "src/util/PriorityLogAssert.h"
#include "src/util/StringTool.h"

VersionUpdateMgr* VersionUpdateMgr::ms_pInstance = nullptr;

namespace {

// Together with the object's address this key identifies the tick, so scheduling and unscheduling
// have to use the same one.
const char* const kScheduleKey = "VersionUpdateMgr::UpdatingSchedule";

// Only a regular file counts: a folder or a FIFO (which would block the
// open) is no cached file.
bool canOpen(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  // Asked of the open descriptor, not of the path, so the answer is about the very file that was
  // opened even if the path is replaced meanwhile.
  bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  return regular;
}

// Where the update keeps a file of its own, a folder or another non-file
// (left by a bad record of an older cache) would fail every later run.
void clearNonFile(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so a symbolic link counts as a non-file even when it points to a
  // regular file, and the link itself is removed. A missing path needs no clearing.
  if (::lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return;
  engine::FileUtils* files = engine::FileUtils::getInstance();
  if (S_ISDIR(info.st_mode))
    files->removeDirectory(path);
  else
    files->removeFile(path);
}

// Something other than a folder where the cache folder should be (a file
// left by a damaged disk, a link to nowhere) would fail every run with the
// list that cannot be saved: it goes, and the folder is made.
void repairFolder(const std::string& folder) {
  std::string bare = folder;
  while (bare.size() > 1 && bare.back() == '/') bare.pop_back();
  struct stat info;
  if (::stat(bare.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return;
  if (::lstat(bare.c_str(), &info) == 0) {
    engine::log("VersionUpdateMgr: %s is no folder; it is replaced by an empty cache folder", bare.c_str());
    ::unlink(bare.c_str());
  }
  engine::FileUtils::getInstance()->createDirectory(folder);
}

// A version in version.ver is a whole word of decimal digits: "0x10" or
// "-5" is a damaged file, not 0 or -5.
enum class VersionWord { Valid, TooLarge, Malformed };

VersionWord parseVersionWord(const std::string& word, int32_t* out) {
  if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos) return VersionWord::Malformed;
  int64_t value = 0;
  for (char digit : word) {
    value = value * 10 + (digit - '0');
    if (value > std::numeric_limits<int32_t>::max()) return VersionWord::TooLarge;
  }
  *out = static_cast<int32_t>(value);
  return VersionWord::Valid;
}

// A signature that cannot be fetched is a missing signature.
bool isSignatureFile(const std::string& path) {
  const std::string suffix = UpdateSignature::kSuffix;
  // The length is tested first, because the unsigned subtraction would wrap for a path shorter
  // than the suffix.
  return path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A PEM public key is a few hundred bytes.
constexpr size_t kMaxPublicKeyBytes = 64 * 1024;

// Whether the package holds anything at all under this name: a zip entry or
// folder, or in a folder package any kind of file, a dangling link included.
// A name that cannot be looked at counts as there.
bool packageNames(const std::string& path) {
  engine::FileUtils* files = engine::FileUtils::getInstance();
  if (files->isPackageZip()) return files->isFileExist(path) || files->isDirectoryExist(path);
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

// Adds sizes without overflow: the room left is tested before the addition, since signed overflow
// is undefined. Amounts of zero or less are ignored, as the local list's parser also accepts
// negative sizes.
int64_t addClamped(int64_t total, int64_t amount) {
  if (amount <= 0) return total;
  return total > std::numeric_limits<int64_t>::max() - amount ? std::numeric_limits<int64_t>::max()
                                                              : total + amount;
}

int64_t timeStampMs() {
  timeval now;
  gettimeofday(&now, nullptr);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_usec / 1000;
}

// May be null while objects are set up or torn down, so the paths that can run then test it; the
// steps that make requests use it untested.
FileDownloader* downloader() { return FileDownloader::ms_pInstance; }

// What the run was doing in a state, for the failure's log line.
const char* stepName(int32_t state) {
  static const char* const names[] = {
      "loading the local list",     "requesting the version file", "fetching the version file",
      "checking the version file",  "comparing the versions",      "checking the cache",
      "requesting the patch lists", "fetching the patch lists",    "checking the patch lists",
      "merging the patch lists",    "requesting the resources",    "fetching the resources",
      "deleting removed files",     "verifying the cache",         "finishing the run",
      "ending the run"};
  return state >= 1 && state <= 16 ? names[state - 1] : "idle";
}

// The address, the HTTP status or the transfer error, and the tries of a
// file that failed for good; never a user name, password or query.
std::string failedDownload(const FileReceivedInfo& info) {
  std::string text = "GET " + OssDownload::LoggableUrl(info.url) + ": ";
  if (info.tries == 0) return text + "not sent (" + info.error + ")";
  if (info.httpCode == -1)
    text += "no response (" + info.error + ")";
  else if (info.error.rfind("HTTP status", 0) == 0)
    text += info.error;
  else
    text += "HTTP status " + std::to_string(info.httpCode) + " (" + info.error + ")";
  return text + ", " + std::to_string(info.tries) + (info.tries == 1 ? " try" : " tries");
}

}  // namespace

VersionUpdateMgr::VersionUpdateMgr() = default;

VersionUpdateMgr::~VersionUpdateMgr() {
  engine::Director::getInstance()->getScheduler()->unschedule(kScheduleKey, this);
  if (downloader()) downloader()->SetCallBackOnFileReceived(nullptr);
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
  // "3 7" sets base 3 and pack 7, and "3" alone leaves the pack version at 1. Blank text makes
  // sscanf return a negative count, so both stay 1.
  int read = std::sscanf(content.c_str(), "%d %d", &base, &pack);
  if (read >= 1) baseVersion = base;
  if (read >= 2) packVersion = pack;
}

void VersionUpdateMgr::Initialize(const std::string& cachePath, const std::string& downloadPath) {
  integrityCheck.Cancel();
  listWalk = ListWalk();
  listStep = ListStep();
  stateMonitor.ClearState(UpdateIdle);
  cacheFolder = StringTool::AddBackslashToFileFolderPathStrEnd(cachePath);
  downloadFolder = StringTool::AddBackslashToFileFolderPathStrEnd(downloadPath);
  repairFolder(cacheFolder);
  repairFolder(downloadFolder);
  // Before any request: what a killed run left half-written goes now.
  if (downloader()) {
    downloader()->SetCacheFolder(cacheFolder);
    downloader()->SetPartialFolder(cacheFolder + kPartialFolderName);
  }
  errorCode = ErrorNone;
  skipped = false;
}

void VersionUpdateMgr::BeginUpdate() {
  // Answers still due to a run that is replaced must not end the new one.
  if (downloader()) downloader()->SetCallBackOnFileReceived(nullptr);
  integrityCheck.Cancel();
  listWalk = ListWalk();
  listStep = ListStep();
  engine::Director::getInstance()->getScheduler()->schedule([this](float dt) { UpdatingSchedule(dt); }, this,
                                                          kScheduleKey, 0, engine::Scheduler::kRepeatForever, 0,
                                                          false);
  ChangeState(LoadLocalList);
  skipped = false;
  errorCode = ErrorNone;
}

// The result is used both for the request and as part of the signed message, so a change here also
// changes which signatures match. With base 3 it ends in "3/", after the operator's folder if
// there is one.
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
  // A check left by a state that has ended (an error, a new run) is over.
  if (integrityCheck.IsRunning() && integrityCheckState != state) integrityCheck.Cancel();
  if (listWalk.state != state) listWalk = ListWalk();
  if (listStep.state != state) listStep = ListStep();
  // A step that goes on with the check or a walk is the same visit of its
  // state: no second notification.
  const bool continuingCheck = integrityCheck.IsRunning() || listWalk.state == state;
  if (state == RequestPatchLists && !continuingCheck) Notify("ShowCheckVersion");
  if (state == RequestResources && !continuingCheck) Notify("ShowBeginUpdate");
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
    case VerifyResources: {
      bool complete = false;
      if (!ResDataIntegrityTesting(localList.get(), true, &complete)) break;
      if (!complete)
        ForceEndUpdating(ErrorResourceIntegrity, true);
      else
        ChangeState(FinishUpdate);
      break;
    }
    case FinishUpdate: UpdateClean(); break;
    case UpdateEnded: EndUpdate(); break;
    default: break;
  }
}

void VersionUpdateMgr::Notify(const char* function) { CLuaFun::CallFileFn(moduleName.c_str(), function); }

void VersionUpdateMgr::ForceEndUpdating(UpdateErrorType error, bool reset, const std::string& detail) {
  const UpdateState state = GetCurState();
  engine::log("update failed with code %d while %s (step %d)%s%s", static_cast<int>(error), stepName(state),
              static_cast<int>(state), detail.empty() ? "" : ": ", detail.c_str());
  errorCode = error;
  // The reset below empties the list the check and the walks go through.
  integrityCheck.Cancel();
  listWalk = ListWalk();
  listStep = ListStep();
  if (downloader()) {
    downloader()->CancelPending();
    downloader()->Reset();
    downloader()->SetCallBackOnFileReceived(nullptr);
  }
  ChangeState(FinishUpdate);
  if (reset && localList) localList->Clean();
}

void VersionUpdateMgr::LoadVersionUpdateList() {
  // A run started while another was under way replaces its list.
  for (const char* own : {"VersionUpdateList.ver", "VersionUpdateList_md5.ver"}) clearNonFile(cacheFolder + own);
  for (const char* own : {"version.ver", "version_md5.ver", "version.ver.sig"}) clearNonFile(downloadFolder + own);
  LoadPublicKey();
  localList = std::make_unique<VersionUpdateList>(cacheFolder + "VersionUpdateList.ver",
                                                  cacheFolder + "VersionUpdateList_md5.ver");
  // Clean writes an empty list with a fitting digest, so the Load that follows normally reads that
  // list instead of the damaged one.
  if (!localList->SelfFileIntegrityTesting()) localList->Clean();
  // The result is not needed here: CheckVersion looks at localList->loaded later.
  localList->Load();
  // With a list at version 3 and a package at 5, the first patch list requested is that of version
  // 6.
  if (localList->version < packVersion) localList->version = packVersion;
  ChangeState(RequestVersionFile);
}

void VersionUpdateMgr::LoadPublicKey() {
  m_signature.ClearKey();
  m_keyUnreadable = false;
  // From the package itself, never from the cache that the server fills.
  engine::FileUtils* files = engine::FileUtils::getInstance();
  const std::string path = files->getDefaultResourceRootPath() + UpdateSignature::kPublicKeyFile;
  if (!packageNames(path)) return;
  // A package that means to check signatures must not fall back to none:
  // a key that is there but cannot be read (a damaged entry, a folder, a
  // link to a device) accepts no update.
  std::string pem;
  const bool read = files->isPackageZip() ? files->getContents(path, false, &pem)
                                          : engine::readRegularFile(path, &pem, kMaxPublicKeyBytes);
  if (!read || pem.size() > kMaxPublicKeyBytes || !m_signature.SetPublicKey(pem)) {
    engine::log("VersionUpdateMgr: %s cannot be read as an Ed25519 public key; no update is accepted",
                UpdateSignature::kPublicKeyFile);
    m_keyUnreadable = true;
  }
}

// Without a key the answer depends on whether one was expected; with a key, a list or signature
// that cannot be read within its size bound counts as a failed signature.
bool VersionUpdateMgr::SignatureHolds(const std::string& localPath, const std::string& serverPath) const {
  if (!m_signature.HasKey()) return !m_keyUnreadable;
  std::string content, signature;
  if (!engine::readRegularFile(localPath, &content, static_cast<size_t>(m_limits.maxListFileBytes)) ||
      !engine::readRegularFile(localPath + UpdateSignature::kSuffix, &signature, 1024))
    return false;
  // The server path is signed along with the content, so a signature made for one version's list
  // does not fit the same content offered under another version.
  return m_signature.Verify(UpdateSignature::Message(serverPath, content), signature);
}

void VersionUpdateMgr::RequireServerGameVersion() {
  if (m_keyUnreadable) {
    ForceEndUpdating(ErrorSignature, false);
    return;
  }
  FileDownloader* files = downloader();
  files->Reset();
  files->SetServerFolder(GetServerFilePath());
  files->SetCallBackOnFileReceived([this](const FileReceivedInfo& info) { DoOnServerGameVersionFileReveived(info); });
  files->SetDefaultMaxBodyBytes(m_limits.maxListFileBytes);
  std::string query = "?" + std::to_string(timeStampMs());
  std::string folder = GetServerFilePath();
  versionFileLocal = files->RequireDataFromServer(folder + "version.ver" + query, downloadFolder + "version.ver", 0);
  versionMd5FileLocal =
      files->RequireDataFromServer(folder + "version_md5.ver" + query, downloadFolder + "version_md5.ver", 0);
  versionSigFileLocal.clear();
  if (m_signature.HasKey())
    versionSigFileLocal = files->RequireDataFromServer(folder + "version.ver.sig" + query,
                                                       downloadFolder + "version.ver.sig", 0);
  ChangeState(WaitVersionFile);
}

// Needs no failure branch: a failed request reaches the receiver callback, which ends the run.
void VersionUpdateMgr::DownloadFiles(UpdateState next) {
  if (downloader()->IsAllFileDownloadedSuccessfully()) ChangeState(next);
}

void VersionUpdateMgr::CheckServerNewestVersion() {
  if (!CompanionMatches(versionFileLocal, versionMd5FileLocal)) {
    ForceEndUpdating(ErrorVersionDigest, true);
    return;
  }
  if (!SignatureHolds(versionFileLocal, GetServerFilePath() + "version.ver")) {
    ForceEndUpdating(ErrorSignature, false);
    return;
  }
  serverNewestVersion = -1;
  std::string content;
  engine::FileUtils::getInstance()->getContents(versionFileLocal, true, &content);
  std::istringstream words(content);
  std::string newest, minBase, url;
  words >> newest >> minBase >> url;
  // A number beyond 32 bits is no version: the newest counts as missing,
  // a lowest base as one that no package reaches.
  if (!newest.empty() && parseVersionWord(newest, &serverNewestVersion) != VersionWord::Valid)
    serverNewestVersion = -1;
  bool damaged = false;
  if (!minBase.empty()) {
    const VersionWord read = parseVersionWord(minBase, &minBaseVersion);
    if (read == VersionWord::TooLarge) minBaseVersion = std::numeric_limits<int32_t>::max();
    damaged = read == VersionWord::Malformed;
  }
  if (!url.empty()) webPageUrl = url.substr(0, 1023);
  if (serverNewestVersion == -1 || damaged) {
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
  // An unreadable list becomes version -1, which CheckWhetherNeedSkip treats as out of date. A
  // list newer than the server's is marked skipped, but its files are still tested in the next
  // state.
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
  bool complete = false;
  if (!ResDataIntegrityTesting(localList.get(), true, &complete)) return;
  if (complete) {
    skipped = true;
    ChangeState(FinishUpdate);
    return;
  }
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
  files->SetServerFolder(GetServerFilePath());
  files->SetCallBackOnFileReceived([this](const FileReceivedInfo& info) { DoOnPatchListFileReveived(info); });
  files->SetDefaultMaxBodyBytes(m_limits.maxListFileBytes);
  CleanPatchListFiles();
  if (int64_t{serverNewestVersion} - start > m_limits.maxPatchListsPerRun) {
    engine::log("VersionUpdateMgr: %d versions from %d to %d are more than %d per run", serverNewestVersion - start,
                start, serverNewestVersion, m_limits.maxPatchListsPerRun);
    ForceEndUpdating(ErrorTooManyVersions, false);
    return;
  }
  for (int64_t v = int64_t{start} + 1; v <= serverNewestVersion; ++v) {
    std::string folder = downloadFolder + std::to_string(v) + "/";
    int32_t version = static_cast<int32_t>(v);
    clearNonFile(folder + "patchlist.ver");
    clearNonFile(folder + "patchlist_md5.ver");
    std::string list = files->RequireDataFromServer(version, "patchlist.ver", folder, 0);
    std::string md5 = files->RequireDataFromServer(version, "patchlist_md5.ver", folder, 0);
    auto patchList = std::make_unique<VersionPatchList>(list, md5, version);
    if (m_signature.HasKey()) {
      clearNonFile(folder + "patchlist.ver.sig");
      patchList->signaturePath = files->RequireDataFromServer(version, "patchlist.ver.sig", folder, 0);
    }
    patchList->maxEntries = m_limits.maxListEntries;
    patchList->maxSize = m_limits.maxResourceBytes;
    patchLists.push_back(std::move(patchList));
  }
  ChangeState(WaitPatchLists);
}

void VersionUpdateMgr::CheckPatchlistsIntegrity() {
  const Clock::time_point deadline = Clock::now() + checkSliceBudget;
  UpdateListStep(CheckPatchLists);
  // Records read between looks at the clock.
  constexpr size_t kRecordsPerLook = 16;
  while (listStep.list < patchLists.size()) {
    VersionPatchList& list = *patchLists[listStep.list];
    UpdateErrorType error = ErrorNone;
    switch (listStep.phase++) {
      case 0:
        if (!list.CheckMd5()) error = ErrorPatchListDigest;
        break;
      case 1:
        if (!SignatureHolds(list.listPath, downloader()->GetServerFilePath(list.version, "patchlist.ver")))
          error = ErrorSignature;
        break;
      case 2:
        if (!list.ReadFile(&listStep.content)) error = ErrorPatchListContent;
        listStep.at = 0;
        listStep.lineEnd = std::min(listStep.content.find('\n'), listStep.content.size());
        break;
      default: {
        // A piece cut after a record's '|' reads as the records it holds.
        size_t end = listStep.at;
        for (size_t n = 0; n < kRecordsPerLook && end < listStep.lineEnd; ++n) {
          const size_t bar = listStep.content.find('|', end);
          end = bar < listStep.lineEnd ? bar + 1 : listStep.lineEnd;
        }
        if (!list.ParseText(std::string_view(listStep.content).substr(listStep.at, end - listStep.at)))
          error = ErrorPatchListContent;
        listStep.at = end;
        if (end < listStep.lineEnd) {
          --listStep.phase;
        } else {
          ++listStep.list;
          listStep.phase = 0;
          std::string().swap(listStep.content);
        }
        break;
      }
    }
    if (error != ErrorNone) {
      CleanPatchListFiles();
      // An unsigned list changes nothing: the local list stays as it was.
      ForceEndUpdating(error, error != ErrorSignature);
      return;
    }
    if (Clock::now() >= deadline) return;
  }
  ChangeState(MergePatchLists);
}

void VersionUpdateMgr::CombineVersionPatchLists() {
  const Clock::time_point deadline = Clock::now() + checkSliceBudget;
  UpdateListStep(MergePatchLists);
  if (!listStep.save.IsRunning()) {
    bool merged = false;
    while (listStep.list < patchLists.size()) {
      const VersionPatchList& list = *patchLists[listStep.list];
      for (auto it = list.patches.lower_bound(listStep.next); it != list.patches.end(); ++it) {
        // At least one record a step.
        if (merged && Clock::now() >= deadline) {
          listStep.next = it->first;
          return;
        }
        merged = true;
        const auto& [path, patch] = *it;
        auto found = localList->files.find(path);
        if (found != localList->files.end() && found->second.fileVersion >= list.version) continue;
        VersionUpdateList::FileUpdateInfo& info = localList->files[path];
        info.updateType = patch.updateType;
        info.fileVersion = list.version;
        info.md5 = patch.md5;
        info.size = patch.size;
        info.done = false;
      }
      if (localList->version < list.version) localList->version = list.version;
      if (localList->files.size() > m_limits.maxListEntries) {
        engine::log("VersionUpdateMgr: the merged list holds more than %zu entries", m_limits.maxListEntries);
        CleanPatchListFiles();
        ForceEndUpdating(ErrorPatchListContent, true);
        return;
      }
      ++listStep.list;
      listStep.next.clear();
    }
    // Freeing the lists' records takes a while: a step of its own when
    // records were merged in this one.
    if (merged && Clock::now() >= deadline) return;
    if (localList->version == -1) localList->version = serverNewestVersion;
    CleanPatchListFiles();
    listStep.save.Start(*localList);
    if (Clock::now() >= deadline) return;
  }
  bool written = false;
  if (!listStep.save.Continue(*localList, deadline, &written)) return;
  if (!written) {
    ForceEndUpdating(ErrorSaveList, true);
    return;
  }
  ChangeState(RequestResources);
}

bool VersionUpdateMgr::WantsDownload(const VersionUpdateList::FileUpdateInfo& info) {
  return (info.updateType == FileModify || info.updateType == FileAdd) && !info.done;
}

template <class Visit>
bool VersionUpdateMgr::WalkListSliced(Clock::time_point deadline, Visit&& visit) {
  auto& files = localList->files;
  if (listWalk.state != GetCurState()) listWalk = ListWalk{GetCurState(), std::string(), false};
  bool visited = false;
  for (auto it = files.lower_bound(listWalk.next); it != files.end(); ++it) {
    // At least one entry a step, however long the step's other work took.
    if (visited && Clock::now() >= deadline) {
      listWalk.next = it->first;
      return false;
    }
    visited = visit(it->first, it->second) || visited;
  }
  listWalk = ListWalk();
  return true;
}

void VersionUpdateMgr::RequireResources() {
  const Clock::time_point deadline = Clock::now() + checkSliceBudget;
  FileDownloader* files = downloader();
  if (listWalk.state != RequestResources) {
    bool complete = false;
    if (!ResDataIntegrityTesting(localList.get(), true, &complete)) return;
    if (complete) {
      ChangeState(FinishUpdate);
      return;
    }
    listWalk = ListWalk{RequestResources, std::string(), false};
    // The check's last slice may have used the step up: the requests start
    // at the next.
    if (Clock::now() >= deadline) return;
  }
  if (!listWalk.prepared) {
    listWalk.prepared = true;
    files->Reset();
    files->SetServerFolder(GetServerFilePath());
    files->SetCallBackOnFileReceived([this](const FileReceivedInfo& info) { DoOnResFileReveived(info); });
    receivedBytes = totalBytes = leftKBytes = 0;
    requestedFileCount = receivedFileCount = 0;
    // The figures are whole before the first request goes out: the requests
    // take several steps, and answers may come in between.
    for (const auto& [path, info] : localList->files) {
      if (!WantsDownload(info)) continue;
      ++requestedFileCount;
      totalBytes = addClamped(totalBytes, info.size);
    }
    FlashUpdateingPercent();
  }
  using Info = VersionUpdateList::FileUpdateInfo;
  // Every listed file's folder is made as the walk passes it.
  const bool allSent = WalkListSliced(deadline, [&](const std::string& path, const Info& info) {
    files->PrepareFileFolders(cacheFolder + path);
    if (!WantsDownload(info)) return false;
    int64_t announced = info.size < 0 ? 0 : std::min(info.size, m_limits.maxResourceBytes);
    files->RequireDataFromServer(info.fileVersion, path, cacheFolder, info.size,
                                 announced + m_limits.resourceBodyMargin, info.md5);
    return true;
  });
  // An answer that failed meanwhile has ended the run.
  if (allSent && errorCode == ErrorNone) ChangeState(WaitResources);
}

void VersionUpdateMgr::ProcessToDeleteFile() {
  const Clock::time_point deadline = Clock::now() + checkSliceBudget;
  using Info = VersionUpdateList::FileUpdateInfo;
  const bool allDone = WalkListSliced(deadline, [&](const std::string& path, Info& info) {
    if (info.updateType != FileDelete || info.done) return false;
    // By the cache's one rule: a link on the way is not followed, and the
    // final check then finds the entry not done.
    const size_t slash = path.rfind('/');
    const int folder =
        FileSystemUtil::OpenFolderBelow(cacheFolder, slash == std::string::npos ? "" : path.substr(0, slash), false);
    if (folder < 0) return true;
    const std::string leaf = path.substr(slash + 1);
    struct stat entry;
    if (::fstatat(folder, leaf.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(entry.st_mode) &&
        ::unlinkat(folder, leaf.c_str(), 0) == 0)
      info.done = true;
    ::close(folder);
    return true;
  });
  if (allDone) ChangeState(VerifyResources);
}

void VersionUpdateMgr::UpdateClean() {
  const Clock::time_point deadline = Clock::now() + checkSliceBudget;
  UpdateListStep(FinishUpdate);
  if (listStep.phase == 0) {
    // The run's requests are over: their table, an entry per file, would
    // outlive the run among the freed blocks of its transfers.
    if (downloader() && !downloader()->ResetUntil(deadline)) return;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    if (!versionFileLocal.empty() && canOpen(versionFileLocal)) files->removeFile(versionFileLocal);
    if (!versionMd5FileLocal.empty() && canOpen(versionMd5FileLocal)) files->removeFile(versionMd5FileLocal);
    if (!versionSigFileLocal.empty() && canOpen(versionSigFileLocal)) files->removeFile(versionSigFileLocal);
    if (localList) listStep.save.Start(*localList);
    listStep.phase = 1;
    if (Clock::now() >= deadline) return;
  }
  if (localList) {
    bool written = false;
    if (!listStep.save.Continue(*localList, deadline, &written)) return;
    if (!written) {
      engine::log("update failed with code %d while %s (step %d): cannot write %s", static_cast<int>(ErrorSaveList),
                  stepName(GetCurState()), static_cast<int>(GetCurState()), localList->listPath.c_str());
      errorCode = ErrorSaveList;
    }
  }
  leftKBytes = 0;
  // Every file is in place: a kept partial body is of an older version.
  if (errorCode == ErrorNone && downloader()) downloader()->DiscardPartials();
  ChangeState(UpdateEnded);
}

void VersionUpdateMgr::EndUpdate() {
  engine::Director::getInstance()->getScheduler()->unschedule(kScheduleKey, this);
  // The run's lists, requests and transfers are freed by now; their pages
  // would stay with the process, held apart by the few blocks that live on.
  engine::returnFreedPages();
  if (m_gameStarter) m_gameStarter();
}

// The return value tells whether the check has finished and *complete how it ended; *complete is
// written just when the result is true. The arguments count when a check starts, and later calls
// continue the one under way.
bool VersionUpdateMgr::ResDataIntegrityTesting(VersionUpdateList* list, bool checkDigest, bool* complete) {
  if (!integrityCheck.IsRunning()) {
    if (errorCode != ErrorNone || !list) {
      *complete = false;
      return true;
    }
    integrityCheck.Start(list, cacheFolder, checkDigest);
    // Lets UpdatingSchedule cancel a check whose state has been left.
    integrityCheckState = GetCurState();
  }
  if (!integrityCheck.Continue(checkSliceBudget)) return false;
  *complete = integrityCheck.IsComplete();
  return true;
}

void VersionUpdateMgr::FlashUpdateingPercent() {
  // In whole kilobytes, rounded down: 5000 bytes in total with 2000 received leave 2.
  int64_t left = (totalBytes - receivedBytes) / 1024;
  leftKBytes = left < 0 ? 0 : left;
}

void VersionUpdateMgr::CleanPatchListFiles() {
  for (const auto& list : patchLists) {
    // The files go before the vector is cleared, because the paths are held by its elements.
    engine::FileUtils::getInstance()->removeFile(list->listPath);
    if (!list->signaturePath.empty()) engine::FileUtils::getInstance()->removeFile(list->signaturePath);
  }
  patchLists.clear();
}

void VersionUpdateMgr::DoOnServerGameVersionFileReveived(const FileReceivedInfo& info) {
  if (info.succeeded) return;
  const std::string detail = failedDownload(info);
  if (isSignatureFile(info.localPath))
    ForceEndUpdating(ErrorSignature, false, detail);
  else if (info.limitHit)
    ForceEndUpdating(ErrorTransferLimit, false, detail);
  else if (info.httpCode == -1)
    ForceEndUpdating(ErrorNoResponse, false, detail);
  else if (info.httpCode == 404)
    ForceEndUpdating(ErrorVersionNotFound, false, detail);
  else
    ForceEndUpdating(ErrorVersionDownload, false, detail);
}

void VersionUpdateMgr::DoOnPatchListFileReveived(const FileReceivedInfo& info) {
  if (info.succeeded) return;
  const std::string detail = failedDownload(info);
  if (isSignatureFile(info.localPath))
    ForceEndUpdating(ErrorSignature, false, detail);
  else if (info.limitHit)
    ForceEndUpdating(ErrorTransferLimit, true, detail);
  else
    ForceEndUpdating(info.httpCode == -1 ? ErrorNoResponse : ErrorPatchListDownload, true, detail);
}

void VersionUpdateMgr::DoOnResFileReveived(const FileReceivedInfo& info) {
  if (info.succeeded) {
    receivedBytes = addClamped(receivedBytes, info.userValue);
    ++receivedFileCount;
    FlashUpdateingPercent();
    return;
  }
  const std::string detail = failedDownload(info);
  if (info.limitHit)
    ForceEndUpdating(ErrorTransferLimit, true, detail);
  else
    ForceEndUpdating(info.httpCode == -1 ? ErrorNoResponse : ErrorResourceDownload, true, detail);
}
