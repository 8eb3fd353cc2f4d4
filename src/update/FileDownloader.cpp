/*
 * Fetches files over HTTP and reports results through one callback. The local path is the key
 * throughout: it names the entry in m_requests, travels with the request as its tag and lets
 * ReceiveFile() find the entry again. Send() prepares the folders and queues the request;
 * ReceiveFile() then marks the entry done, resends it or gives up, while m_undone counts the
 * entries not yet done. The cache and partial folders belong before the first request, since
 * Send() reads them each time.
 */
#include "src/update/FileDownloader.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "engine/base/MainThreadQueue.h"
#include "engine/io/FileUtils.h"
#include "engine/io/HttpClient.h"
#include "src/update/Md5.h"
#include "src/util/FileSystemUtil.h"
#include "src/util/PriorityLogAssert.h"
#include "src/util/StringTool.h"

std::string OssDownload::BASE_URL = "https://vantor-res.oss-cn-hangzhou.aliyuncs.com/";

FileDownloader* FileDownloader::ms_pInstance = nullptr;

namespace {

constexpr char kResumablePrefix[] = "resume-";

// Has to accept the names ResumePartialFor() builds, the prefix and 32 lowercase hex digits, 39
// characters in all. If the two drift apart, SetPartialFolder() deletes the halves that could have
// been resumed.
bool isResumableName(const std::string& name) {
  const size_t prefix = sizeof kResumablePrefix - 1;
  return name.size() == prefix + 32 && name.compare(0, prefix, kResumablePrefix) == 0 &&
         name.find_first_not_of("0123456789abcdef", prefix) == std::string::npos;
}

}  // namespace

// Send() appends the path directly, so a base ending in "res" would turn "12/a.png" into
// "res12/a.png". The note is written only when the address was changed, and may be null.
std::string OssDownload::NormalizeBaseUrl(const std::string& address, std::string* note) {
  if (address.empty() || address.back() == '/' || address.find('?') != std::string::npos) return address;
  const std::string normalized = address + "/";
  if (note)
    *note = "the file server address " + LoggableUrl(address) + " does not end with \"/\"; using " +
            LoggableUrl(normalized);
  return normalized;
}

std::string OssDownload::LoggableUrl(const std::string& url) {
  std::string shown = url.substr(0, url.find_first_of("?#"));
  const size_t schemeEnd = shown.find("://");
  if (schemeEnd == std::string::npos) return shown;
  const size_t authority = schemeEnd + 3;
  const size_t at = shown.find('@', authority);
  if (at != std::string::npos && at < shown.find('/', authority)) shown.erase(authority, at + 1 - authority);
  return shown;
}

FileDownloader::FileDownloader() {
  m_sender.target = this;
  m_sender.callback = &FileDownloader::ReceiveFile;
}

FileDownloader::~FileDownloader() = default;

// A local path is taken once until the next reset: a repeated call returns the path and ignores
// its other arguments, even if the first download failed. A body limit of 0 or less means the
// default.
std::string FileDownloader::RequireDataFromServer(const std::string& serverPath, const std::string& localPath,
                                                  int64_t userValue, int64_t maxBodyBytes, const std::string& md5) {
  if (m_requests.count(localPath)) return localPath;
  if (maxBodyBytes <= 0) maxBodyBytes = m_defaultMaxBody;
  const DownloadState state{serverPath, false, 0, userValue, maxBodyBytes, md5};
  // The table entry does not exist yet while Send() runs. A folder that cannot be made is
  // therefore reported through the main-thread queue, when FailUnsent() can find the entry.
  Send(localPath, state, false);
  m_requests[localPath] = state;
  ++m_undone;
  return localPath;
}

std::string FileDownloader::RequireDataFromServer(int32_t version, const std::string& fileName,
                                                  const std::string& folder, int64_t userValue,
                                                  int64_t maxBodyBytes, const std::string& md5) {
  std::string serverPath = GetServerFilePath(version, fileName) + "?ver" + std::to_string(version);
  std::string localPath = StringTool::AddBackslashToFileFolderPathStrEnd(folder) + fileName;
  return RequireDataFromServer(serverPath, localPath, userValue, maxBodyBytes, md5);
}

std::string FileDownloader::GetServerFilePath(int32_t version, const std::string& fileName) const {
  return m_serverFolder + std::to_string(version) + "/" + fileName;
}

void FileDownloader::SetCallBackOnFileReceived(FileReceivedCallback callback) { m_callback = std::move(callback); }

// Requests already handed to the HTTP client are not cancelled here. The raised phase silences
// failures FailUnsent() has posted, and forgetting the made folders lets ones deleted meanwhile be
// made again.
void FileDownloader::Reset() {
  m_requests.clear();
  m_undone = 0;
  m_madeFolders.clear();
  ++m_phase;
}

void FileDownloader::SetCacheFolder(const std::string& folder) {
  m_cacheFolder = StringTool::AddBackslashToFileFolderPathStrEnd(folder);
  m_madeFolders.clear();
}

// Spreads the clearing of a large table over several calls: each erases at least one entry, and
// false asks for another call. m_undone and the phase change only in the call that returns true.
bool FileDownloader::ResetUntil(std::chrono::steady_clock::time_point deadline) {
  while (!m_requests.empty()) {
    m_requests.erase(m_requests.begin());
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
  Reset();
  return true;
}

void FileDownloader::SetPartialFolder(const std::string& folder) {
  m_partialFolder = StringTool::AddBackslashToFileFolderPathStrEnd(folder);
  engine::FileUtils* files = engine::FileUtils::getInstance();
  // A file in the folder's place would fail every download of every run.
  const std::string bare = m_partialFolder.substr(0, m_partialFolder.size() - 1);
  struct stat info;
  // The path goes without its trailing slash, because with one lstat would follow a link. This way
  // a link in the folder's place is itself removed, not its target.
  if (::lstat(bare.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) ::unlink(bare.c_str());
  files->createDirectory(m_partialFolder);
  EmptyPartialFolder(true);
}

void FileDownloader::DiscardPartials() {
  if (!m_partialFolder.empty()) EmptyPartialFolder(false);
}

void FileDownloader::EmptyPartialFolder(bool keepResumable) {
  // Only files of our own naming live here; a transfer that ends removes its
  // own, so whatever is found was left by a process that was killed.
  engine::FileUtils* files = engine::FileUtils::getInstance();
  DIR* dir = ::opendir(m_partialFolder.c_str());
  if (!dir) return;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = m_partialFolder + name;
    struct stat info;
    // lstat does not follow links, so a link to a folder is not taken for a folder: the link is
    // unlinked and its target keeps its contents.
    const bool isFolder = ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    if (keepResumable && !isFolder && S_ISREG(info.st_mode) && isResumableName(name)) continue;
    if (isFolder)
      files->removeDirectory(path);
    else
      ::unlink(path.c_str());
  }
  ::closedir(dir);
}

// The name is a digest of URL and size, so a file whose size changed from 500 to 600 gets a new
// name and never continues the old half. Empty means no resuming. Send() passes the request's
// userValue as the size.
std::string FileDownloader::ResumePartialFor(const std::string& url, int64_t expectedSize) const {
  if (m_partialFolder.empty() || expectedSize <= 0) return "";
  if (url.compare(0, 7, "http://") != 0 && url.compare(0, 8, "https://") != 0) return "";
  const std::string key = url + " " + std::to_string(expectedSize);
  char digest[33];
  CMd5().MDBuffer(key.data(), static_cast<uint32_t>(key.size()), digest);
  return m_partialFolder + kResumablePrefix + digest;
}

void FileDownloader::CancelPending() { engine::HttpClient::getInstance()->cancelQueued(this); }

// Also true before anything was requested. A file that failed for good stays counted, so this
// remains false until a reset.
bool FileDownloader::IsAllFileDownloadedSuccessfully() const {
  return m_undone == 0;
}

bool FileDownloader::IsFileDownloadedSuccessfully(const std::string& localPath) const {
  auto found = m_requests.find(localPath);
  if (found == m_requests.end()) {
    cPriorityLogAssert::PreSetting(__FUNCTION__, __LINE__, 3, false);
    cPriorityLogAssert::AssertLog(false, "%s, no such file is in requires", localPath.c_str());
    return false;
  }
  return found->second.done;
}

// The stored cache folder ends in its separator, so "a/bc/" does not pass as lying below "a/b/".
// The cache folder itself does count.
bool FileDownloader::IsBelowCache(const std::string& folder) const {
  return !m_cacheFolder.empty() && folder.compare(0, m_cacheFolder.size(), m_cacheFolder) == 0;
}

// Failures are remembered too: later files for the same folder fail at once, without another
// attempt, until Reset() or SetCacheFolder() clears the record.
bool FileDownloader::PrepareFileFolders(const std::string& filePath) {
  std::string folder = StringTool::GetFilePathWithoutFileName(filePath);
  if (folder.empty()) return true;
  // Many files share a folder: each is made once between resets.
  auto [known, first] = m_madeFolders.emplace(folder, false);
  if (!first) return known->second;
  if (IsBelowCache(folder)) {
    const int fd = FileSystemUtil::OpenFolderBelow(m_cacheFolder, folder.substr(m_cacheFolder.size()), true);
    if (fd >= 0) ::close(fd);
    known->second = fd >= 0;
  } else {
    known->second = engine::FileUtils::getInstance()->createDirectory(folder);
  }
  if (!known->second) {
    cPriorityLogAssert::PreSetting(__FUNCTION__, __LINE__, 3, false);
    cPriorityLogAssert::AssertLog(false, "dir is not existed, %s", folder.c_str());
  }
  return known->second;
}

void FileDownloader::Send(const std::string& localPath, const DownloadState& state, bool first, int delayMs) {
  // The worker moves the body into place, so its folder must be there first.
  if (!PrepareFileFolders(localPath)) {
    FailUnsent(localPath);
    return;
  }
  if (!m_partialFolder.empty() && m_madeFolders.emplace(m_partialFolder, true).second)
    engine::FileUtils::getInstance()->createDirectory(m_partialFolder);
  auto* request = new engine::HttpRequest();
  request->setRequestType(engine::HttpRequest::Type::Get);
  request->setChannel(engine::HttpRequest::Channel::Update);
  request->setMaxBodySize(state.maxBodyBytes);
  request->setStartDelay(delayMs);
  const std::string url = OssDownload::BASE_URL + StringTool::ConvertBlankForHttp(state.url);
  request->setUrl(url);
  request->setTag(localPath);
  request->setResponseFile(localPath, m_partialFolder);
  // A resource (whose size the list gives) that a short session or a cut
  // transfer left half done goes on from where it stopped.
  const std::string resume = ResumePartialFor(url, state.userValue);
  if (!resume.empty()) request->setResumePartial(resume, state.userValue, state.md5);
  // Checked again by the same rule when the worker moves the body in: a
  // link put on the way meanwhile is not followed.
  if (const std::string folder = localPath.substr(0, localPath.rfind('/') + 1); IsBelowCache(folder)) {
    // Both strings are copied into the opener because it runs later, on the worker, when
    // m_cacheFolder may have changed.
    request->setResponseFolderOpener([root = m_cacheFolder, relative = folder.substr(m_cacheFolder.size())] {
      return FileSystemUtil::OpenFolderBelow(root, relative, false);
    });
  }
  FileDownloader* target = m_sender.target;
  auto callback = m_sender.callback;
  request->setResponseCallback(target, [target, callback](engine::HttpClient*, engine::HttpResponse* response) {
    (target->*callback)(nullptr, response);
  });
  if (first)
    engine::HttpClient::getInstance()->sendFirst(request);
  else
    engine::HttpClient::getInstance()->send(request);
  request->release();
}

void FileDownloader::Notify(const FileReceivedInfo& info) {
  if (!m_callback) return;
  // A copy of both: the callback may replace itself or reset the table the
  // record came from.
  const FileReceivedCallback callback = m_callback;
  const FileReceivedInfo record = info;
  callback(record);
}

// Reports the failure later instead of inside Send(), whose callers are still working with the
// table. The retain() is paired with the release() in the posted call and keeps this object alive
// until then; a reset in between changes the phase and drops the report.
void FileDownloader::FailUnsent(const std::string& localPath) {
  retain();
  const uint32_t phase = m_phase;
  engine::MainThreadQueue::getInstance()->post([this, localPath, phase] {
    auto found = m_requests.find(localPath);
    if (phase == m_phase && found != m_requests.end() && !found->second.done)
      Notify({localPath, 0, false, found->second.userValue, false, found->second.url,
              "a link or a file stands where a folder of the cache should be", 0});
    release();
  });
}

void FileDownloader::ReceiveFile(engine::Node*, engine::HttpResponse* response) {
  if (!response || !response->getHttpRequest()) return;
  const std::string localPath = response->getHttpRequest()->getTag();
  auto found = m_requests.find(localPath);
  const int64_t userValue = found == m_requests.end() ? 0 : found->second.userValue;

  FileReceivedInfo info;
  info.localPath = localPath;
  info.httpCode = response->getResponseCode();
  info.succeeded = response->isSucceed();
  info.userValue = userValue;
  info.url = response->getHttpRequest()->getUrl();
  info.error = response->getErrorBuffer();
  if (found != m_requests.end()) info.tries = found->second.retries + 1;
  if (response->isSucceed()) {
    // The done flag keeps a second success for the same path from lowering m_undone twice.
    if (found != m_requests.end() && !found->second.done) {
      found->second.done = true;
      --m_undone;
    }
    Notify(info);
    return;
  }
  // An answer to a request of an ended phase or run is no news to this one.
  if (found == m_requests.end()) return;
  if (response->isWriteFailed()) {
    // A body that cannot be stored is a failure of this file; retrying
    // would meet the same full or read-only disk.
    Notify(info);
    return;
  }

  // A bound that was hit would be hit again: the file fails at once.
  const bool limitHit = response->getLimitHit() != engine::HttpResponse::Limit::None;
  info.limitHit = limitHit;
  // The delay doubles with each retry: a base of 500 ms gives 500, 1000, then 2000. The callback
  // hears nothing of a failure that is retried.
  if (!limitHit && found->second.retries < kMaxRetries) {
    // The HTTP worker holds the resend back, so the main thread never waits.
    const int delayMs = m_retryDelayMs << found->second.retries;
    // Counted in the table entry itself, so the next answer sees it, and only after the delay was
    // worked out from the old count.
    ++found->second.retries;
    Send(localPath, found->second, true, delayMs);
    return;
  }
  Notify(info);
}
