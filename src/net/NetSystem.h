#pragma once
// The status record of the single polled HTTP request. Completion handlers
// and script functions read and write it as one unit under its mutex.
#include <cstdint>
#include <mutex>
#include <string>

struct ConstStrTable {
  // [0] "no response", [1] "no request", [2] "ok", [3] "response erro".
  static const char* const data[4];
};

struct SNetInfo {
  int32_t state = 0;  // 0 idle, 1 request under way, 2 answer ready
  int32_t code = 0;   // the HTTP status; 0 before an answer
  std::string message = ConstStrTable::data[0];
  std::string body = ConstStrTable::data[1];
};

class CNetSystem {
 public:
  static CNetSystem* ms_pInstance;

  CNetSystem() = default;
  CNetSystem(const CNetSystem&) = delete;
  CNetSystem& operator=(const CNetSystem&) = delete;

  void QueryNetInfo(SNetInfo& info);
  // State 0 resets the record to idle, 1 and 2 store all four fields; other
  // states are ignored.
  void UpdateNetInfo(const SNetInfo& info);

 private:
  std::mutex m_mutex;
  SNetInfo m_info;
};
