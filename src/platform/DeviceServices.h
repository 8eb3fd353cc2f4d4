#pragma once
// Device identity and films through the host's static Java methods; a host
// without the method (or without Java at all) gives empty text or false.
// The end-of-film function runs on the main thread, once per film.
#include <cstdint>
#include <memory>
#include <string>

namespace engine {
class ScriptCallback;
}  // namespace engine

class CUDID {
 public:
  static CUDID* ms_pInstance;
  virtual ~CUDID() = default;

  std::string GetUDID();
  std::string GetKYDevInfo();
  // The host's encryption of a report text.
  std::string GetKYEntryData(const std::string& text);
  std::string GetMacAdress();
};

class CIDAward {
 public:
  static CIDAward* ms_pInstance;
  virtual ~CIDAward() = default;

  // Advertising and vendor identifiers do not exist on this platform.
  std::string GetIDFA() { return ""; }
  std::string GetIDFV() { return ""; }
};

class CGameVideoPlay {
 public:
  static CGameVideoPlay* ms_pInstance;
  virtual ~CGameVideoPlay() = default;

  // Keeps `onEnd` for the film's end even when the host cannot play it; the
  // function kept before is let go.
  bool PlayMovieByFile(const std::string& path, std::shared_ptr<engine::ScriptCallback> onEnd, bool flag);
  // Main thread only; calls the kept function once and forgets it.
  void onMovieEndCall();
  // From any thread: the call moves to the main thread when needed.
  static void reportMovieEnd();

  // A reload of the script state voids the kept function.
  void forgetEndCall() { m_endHandler.reset(); }
  int getEndHandler() const;

 private:
  std::shared_ptr<engine::ScriptCallback> m_endHandler;
};
