#pragma once
// Device identity and films through the host's static Java methods; a host
// without the method (or without Java at all) gives empty text or false.
// The end-of-film function runs on the main thread, once per film.
#include <cstdint>
#include <string>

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

  // Keeps `handler` for the film's end even when the host cannot play it.
  bool PlayMovieByFile(const std::string& path, int handler, bool flag);
  // Main thread only; calls the kept function once and forgets it.
  void onMovieEndCall();
  // From any thread: the call moves to the main thread when needed.
  static void reportMovieEnd();

  // A reload of the script state voids the kept function.
  void forgetEndCall() { m_endHandler = 0; }
  int getEndHandler() const { return m_endHandler; }

 private:
  int32_t m_endHandler = 0;
};
