#pragma once
// Fetches update files over the engine's HTTP client into the cache. Relies
// on the client's verdict (success only for a completed 200), on delivery on
// the main thread, and on each request keeping this downloader alive.
#include <cstdint>
#include <map>
#include <string>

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
  };

  static FileDownloader* ms_pInstance;

  FileDownloader();
  ~FileDownloader() override;

  // A local path already in the table is not requested again.
  std::string RequireDataFromServer(const std::string& serverPath, const std::string& localPath, int64_t userValue);
  // version 12 of a/b.png: <server folder>12/a/b.png?ver12 into folder/a/b.png.
  std::string RequireDataFromServer(int32_t version, const std::string& fileName, const std::string& folder,
                                    int64_t userValue);
  static std::string GetServerFilePath(int32_t version, const std::string& fileName);

  void SetCallBackOnFileReceived(engine::Ref* target, SEL_FileReceived callback);
  void Reset();
  bool IsAllFileDownloadedSuccessfully() const;
  bool IsFileDownloadedSuccessfully(const std::string& localPath) const;
  void PrepareFileFolders(const std::string& filePath);

  // The body is written beside the target and renamed over it, so a cache
  // file is either its old content or the whole new body.
  void ReceiveFile(engine::Node* node, engine::HttpResponse* response);

  const std::map<std::string, DownloadState>& GetRequests() const { return m_requests; }

 private:
  void Send(const std::string& serverPath, const std::string& localPath);
  void Notify(const FileReceivedInfo& info);

  OssDownload m_sender;
  std::map<std::string, DownloadState> m_requests;
  engine::Ref* m_callbackTarget = nullptr;
  SEL_FileReceived m_callback = nullptr;
};
