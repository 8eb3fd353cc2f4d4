#pragma once
// Fetches update files over the engine's HTTP client into the cache. Relies
// on the client's verdict (success only for a completed 200), on delivery on
// the main thread, and on each request keeping this downloader alive.
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>

#include "engine/base/Ref.h"

namespace engine {
class HttpResponse;
class Node;
}  // namespace engine

struct FileReceivedInfo {
  std::string localPath;
  int32_t httpCode = -1;
  bool succeeded = false;
  int64_t userValue = 0;
  // The transfer was cut by its size bound or its deadline; not retried.
  bool limitHit = false;
};

// The receive callback: called with a null node and a FileReceivedInfo*.
using SEL_FileReceived = void (engine::Ref::*)(engine::Node*, void*);

class FileDownloader;

struct OssDownload {
  // The file server's base address; every server path is appended to it.
  static std::string BASE_URL;

  FileDownloader* target = nullptr;
  void (FileDownloader::*callback)(engine::Node*, engine::HttpResponse*) = nullptr;
};

class FileDownloader : public engine::Ref {
 public:
  static constexpr int32_t kMaxRetries = 3;

  struct DownloadState {
    std::string url;
    bool done = false;
    int32_t retries = 0;
    int64_t userValue = 0;
    int64_t maxBodyBytes = 0;
  };

  static FileDownloader* ms_pInstance;

  FileDownloader();
  ~FileDownloader() override;

  // A local path already in the table is not requested again. A body
  // longer than maxBodyBytes fails the file (0: the downloader's bound).
  std::string RequireDataFromServer(const std::string& serverPath, const std::string& localPath, int64_t userValue,
                                    int64_t maxBodyBytes = 0);
  // version 12 of a/b.png: <server folder>12/a/b.png?ver12 into folder/a/b.png.
  std::string RequireDataFromServer(int32_t version, const std::string& fileName, const std::string& folder,
                                    int64_t userValue, int64_t maxBodyBytes = 0);
  static std::string GetServerFilePath(int32_t version, const std::string& fileName);

  void SetCallBackOnFileReceived(engine::Ref* target, SEL_FileReceived callback);
  void Reset();
  // Reset spread over steps, for a table of many files whose phase is over:
  // drops requests until `deadline` (at least one a call); true once the
  // table is empty and the downloader reset.
  bool ResetUntil(std::chrono::steady_clock::time_point deadline);
  // Requests still waiting for a transfer slot are dropped: an ended phase
  // sends nothing more.
  void CancelPending();
  // Where bodies wait while they arrive, on the file system of the local
  // paths; the folder is made, and emptied of what a run that was killed
  // left there. Before it is set, partial files go beside their targets.
  void SetPartialFolder(const std::string& folder);
  const std::string& GetPartialFolder() const { return m_partialFolder; }
  // The body bound of requests that name none: list files are small.
  void SetDefaultMaxBodyBytes(int64_t bytes) { m_defaultMaxBody = bytes; }
  int64_t GetDefaultMaxBodyBytes() const { return m_defaultMaxBody; }
  bool IsAllFileDownloadedSuccessfully() const;
  bool IsFileDownloadedSuccessfully(const std::string& localPath) const;
  void PrepareFileFolders(const std::string& filePath);

  // The HTTP worker has written the body as it arrived and moved it over the
  // local path before this runs, so a cache file is either its old content
  // or the whole new body.
  void ReceiveFile(engine::Node* node, engine::HttpResponse* response);

  const std::map<std::string, DownloadState>& GetRequests() const { return m_requests; }

 private:
  void Send(const std::string& serverPath, const std::string& localPath, int64_t maxBodyBytes, bool first);
  void Notify(const FileReceivedInfo& info);

  OssDownload m_sender;
  std::map<std::string, DownloadState> m_requests;
  size_t m_undone = 0;  // requests not done: asked every step while files come in
  engine::Ref* m_callbackTarget = nullptr;
  SEL_FileReceived m_callback = nullptr;
  std::string m_partialFolder;
  std::unordered_set<std::string> m_madeFolders;  // since the last Reset
  int64_t m_defaultMaxBody = int64_t{16} << 20;
};
