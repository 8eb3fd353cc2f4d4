#pragma once
// Fetches update files over the engine's HTTP client into the cache. Relies
// on the client's verdict (success only for a completed 200), on delivery on
// the main thread, and on each request keeping this downloader alive.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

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
  // For the failure's log line: the address asked, the HTTP client's error
  // text (empty on success) and how often the file was sent.
  std::string url;
  std::string error;
  int32_t tries = 1;
};

// The receive callback; the record lives for the call only.
using FileReceivedCallback = std::function<void(const FileReceivedInfo&)>;

class FileDownloader;

struct OssDownload {
  // The file server's base address; every server path is appended to it.
  static std::string BASE_URL;

  // A base address as scripts give it: one whose path does not end in "/"
  // gets it (every server path would run into its last name otherwise), and
  // `note` says so; an address with a query is kept as given.
  static std::string NormalizeBaseUrl(const std::string& address, std::string* note);
  // The address without a user name, password or query, for a log line.
  static std::string LoggableUrl(const std::string& url);

  FileDownloader* target = nullptr;
  void (FileDownloader::*callback)(engine::Node*, engine::HttpResponse*) = nullptr;
};

class FileDownloader : public engine::Ref {
 public:
  static constexpr int32_t kMaxRetries = 3;
  // The first resend waits this long, each further one twice as long as the
  // one before (0.5, 1 and 2 s), so a server back within 3.5 s loses no run.
  static constexpr int kFirstRetryDelayMs = 500;

  struct DownloadState {
    std::string url;
    bool done = false;
    int32_t retries = 0;
    int64_t userValue = 0;
    int64_t maxBodyBytes = 0;
    std::string md5;  // what a resumed body must give; empty: not known
  };

  static FileDownloader* ms_pInstance;

  FileDownloader();
  ~FileDownloader() override;

  // A local path already in the table is not requested again. A body
  // longer than maxBodyBytes fails the file (0: the downloader's bound).
  // With the file's size as the user value, a body cut short is kept and
  // resumed; `md5` (the list's digest) checks a resumed body.
  std::string RequireDataFromServer(const std::string& serverPath, const std::string& localPath, int64_t userValue,
                                    int64_t maxBodyBytes = 0, const std::string& md5 = "");
  // version 12 of a/b.png: <server folder>12/a/b.png?ver12 into folder/a/b.png.
  std::string RequireDataFromServer(int32_t version, const std::string& fileName, const std::string& folder,
                                    int64_t userValue, int64_t maxBodyBytes = 0, const std::string& md5 = "");
  // The update manager's server folder, which versioned paths start with;
  // its client sets it for each phase.
  void SetServerFolder(const std::string& folder) { m_serverFolder = folder; }
  std::string GetServerFilePath(int32_t version, const std::string& fileName) const;

  // An empty callback switches it off.
  void SetCallBackOnFileReceived(FileReceivedCallback callback);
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
  // left there, but for the partial bodies kept to be resumed. Before it is
  // set, partial files go beside their targets.
  void SetPartialFolder(const std::string& folder);
  // Removes the kept partial bodies too (a run that ended well needs none).
  void DiscardPartials();
  // The kept partial of a request with a known size (its user value) from
  // an http(s) server: named after the address and the size, so a file of
  // another version or size never resumes it. Empty when none is kept.
  std::string ResumePartialFor(const std::string& url, int64_t expectedSize) const;
  const std::string& GetPartialFolder() const { return m_partialFolder; }
  // The cache folder: below it the folders of a local path are made and
  // opened by the cache's one rule (FileSystemUtil::OpenFolderBelow), and a
  // link or a file on the way fails the request (status 0, not retried)
  // instead of having the body written wherever the link points.
  void SetCacheFolder(const std::string& folder);
  // The body bound of requests that name none: list files are small.
  void SetDefaultMaxBodyBytes(int64_t bytes) { m_defaultMaxBody = bytes; }
  // The wait before the first resend (negative counts as 0).
  void SetRetryDelay(int firstMs) { m_retryDelayMs = firstMs > 0 ? firstMs : 0; }
  bool IsAllFileDownloadedSuccessfully() const;
  bool IsFileDownloadedSuccessfully(const std::string& localPath) const;
  // False when the file's folder cannot be made (reported once a folder
  // between resets).
  bool PrepareFileFolders(const std::string& filePath);

  // The HTTP worker has written the body as it arrived and moved it over the
  // local path before this runs, so a cache file is either its old content
  // or the whole new body.
  void ReceiveFile(engine::Node* node, engine::HttpResponse* response);

  const std::map<std::string, DownloadState>& GetRequests() const { return m_requests; }

 private:
  void Send(const std::string& localPath, const DownloadState& state, bool first, int delayMs = 0);
  void EmptyPartialFolder(bool keepResumable);
  void Notify(const FileReceivedInfo& info);
  bool IsBelowCache(const std::string& folder) const;
  // A request that was not sent fails as an answer would: later, between
  // steps, and only if its phase still waits for it.
  void FailUnsent(const std::string& localPath);

  OssDownload m_sender;
  std::map<std::string, DownloadState> m_requests;
  size_t m_undone = 0;  // requests not done: asked every step while files come in
  FileReceivedCallback m_callback;
  std::string m_serverFolder;
  std::string m_partialFolder;
  std::string m_cacheFolder;
  // Folders made (true) or refused (false) since the last Reset.
  std::unordered_map<std::string, bool> m_madeFolders;
  uint32_t m_phase = 0;  // counts the resets
  int64_t m_defaultMaxBody = int64_t{16} << 20;
  int m_retryDelayMs = kFirstRetryDelayMs;
};
