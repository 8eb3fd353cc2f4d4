#include "src/update/FileDownloader.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/io/HttpClient.h"
#include "src/update/VersionUpdateMgr.h"
#include "src/util/PriorityLogAssert.h"
#include "src/util/StringTool.h"

std::string OssDownload::BASE_URL = "https://vantor-res.oss-cn-hangzhou.aliyuncs.com/";

FileDownloader* FileDownloader::ms_pInstance = nullptr;

FileDownloader::FileDownloader() {
  m_sender.target = this;
  m_sender.callback = &FileDownloader::ReceiveFile;
}

FileDownloader::~FileDownloader() = default;

std::string FileDownloader::RequireDataFromServer(const std::string& serverPath, const std::string& localPath,
                                                  int64_t userValue, int64_t maxBodyBytes) {
  if (m_requests.count(localPath)) return localPath;
  if (maxBodyBytes <= 0) maxBodyBytes = m_defaultMaxBody;
  Send(serverPath, localPath, maxBodyBytes, false);
  m_requests[localPath] = DownloadState{serverPath, false, 0, userValue, maxBodyBytes};
  ++m_undone;
  return localPath;
}

std::string FileDownloader::RequireDataFromServer(int32_t version, const std::string& fileName,
                                                  const std::string& folder, int64_t userValue,
                                                  int64_t maxBodyBytes) {
  std::string serverPath = GetServerFilePath(version, fileName) + "?ver" + std::to_string(version);
  std::string localPath = StringTool::AddBackslashToFileFolderPathStrEnd(folder) + fileName;
  return RequireDataFromServer(serverPath, localPath, userValue, maxBodyBytes);
}

std::string FileDownloader::GetServerFilePath(int32_t version, const std::string& fileName) {
  std::string folder = VersionUpdateMgr::ms_pInstance ? VersionUpdateMgr::ms_pInstance->GetServerFilePath() : "";
  char path[512];
  std::snprintf(path, sizeof path, "%s%d/%s", folder.c_str(), version, fileName.c_str());
  return path;
}

void FileDownloader::SetCallBackOnFileReceived(engine::Ref* target, SEL_FileReceived callback) {
  m_callbackTarget = target;
  m_callback = target ? callback : nullptr;
}

void FileDownloader::Reset() {
  m_requests.clear();
  m_undone = 0;
  m_madeFolders.clear();
}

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
  if (::lstat(bare.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) ::unlink(bare.c_str());
  files->createDirectory(m_partialFolder);
  // Only files of our own naming live here; a transfer that ends removes its
  // own, so whatever is found was left by a process that was killed.
  DIR* dir = ::opendir(m_partialFolder.c_str());
  if (!dir) return;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = m_partialFolder + name;
    if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
      files->removeDirectory(path);
    else
      ::unlink(path.c_str());
  }
  ::closedir(dir);
}

void FileDownloader::CancelPending() { engine::HttpClient::getInstance()->cancelQueued(this); }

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

void FileDownloader::PrepareFileFolders(const std::string& filePath) {
  std::string folder = StringTool::GetFilePathWithoutFileName(filePath);
  // Many files share a folder: each is made once between resets.
  if (folder.empty() || !m_madeFolders.insert(folder).second) return;
  if (!engine::FileUtils::getInstance()->createDirectory(folder)) {
    cPriorityLogAssert::PreSetting(__FUNCTION__, __LINE__, 3, false);
    cPriorityLogAssert::AssertLog(false, "dir is not existed, %s", folder.c_str());
  }
}

void FileDownloader::Send(const std::string& serverPath, const std::string& localPath, int64_t maxBodyBytes,
                          bool first) {
  // The worker moves the body into place, so its folder must be there first.
  PrepareFileFolders(localPath);
  if (!m_partialFolder.empty() && m_madeFolders.insert(m_partialFolder).second)
    engine::FileUtils::getInstance()->createDirectory(m_partialFolder);
  auto* request = new engine::HttpRequest();
  request->setRequestType(engine::HttpRequest::Type::Get);
  request->setChannel(engine::HttpRequest::Channel::Update);
  request->setMaxBodySize(maxBodyBytes);
  request->setUrl(OssDownload::BASE_URL + StringTool::ConvertBlankForHttp(serverPath));
  request->setTag(localPath);
  request->setResponseFile(localPath, m_partialFolder);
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
  if (!m_callbackTarget || !m_callback) return;
  FileReceivedInfo record = info;
  (m_callbackTarget->*m_callback)(nullptr, &record);
}

void FileDownloader::ReceiveFile(engine::Node*, engine::HttpResponse* response) {
  if (!response || !response->getHttpRequest()) return;
  const std::string localPath = response->getHttpRequest()->getTag();
  auto found = m_requests.find(localPath);
  const int64_t userValue = found == m_requests.end() ? 0 : found->second.userValue;

  if (response->isSucceed()) {
    if (found != m_requests.end() && !found->second.done) {
      found->second.done = true;
      --m_undone;
    }
    Notify({localPath, response->getResponseCode(), true, userValue, false});
    return;
  }
  // An answer to a request of an ended phase or run is no news to this one.
  if (found == m_requests.end()) return;
  if (response->isWriteFailed()) {
    // A body that cannot be stored is a failure of this file; retrying
    // would meet the same full or read-only disk.
    engine::log("FileDownloader: %s", response->getErrorBuffer().c_str());
    Notify({localPath, response->getResponseCode(), false, userValue, false});
    return;
  }

  // A bound that was hit would be hit again: the file fails at once.
  const bool limitHit = response->getLimitHit() != engine::HttpResponse::Limit::None;
  if (!limitHit && found->second.retries < kMaxRetries) {
    ++found->second.retries;
    Send(found->second.url, localPath, found->second.maxBodyBytes, true);
    return;
  }
  Notify({localPath, response->getResponseCode(), false, userValue, limitHit});
}
