/*
 * Copies the polled request's record in and out whole under one mutex, so a reader never sees the
 * code of one answer with the body of another.
 */
#include "src/net/NetSystem.h"

const char* const ConstStrTable::data[4] = {"no response", "no request", "ok", "response erro"};

CNetSystem* CNetSystem::ms_pInstance = nullptr;

void CNetSystem::QueryNetInfo(SNetInfo& info) {
  std::lock_guard<std::mutex> lock(m_mutex);
  info = m_info;
}

void CNetSystem::UpdateNetInfo(const SNetInfo& info) {
  std::lock_guard<std::mutex> lock(m_mutex);
  switch (info.state) {
    case 0:
      // The caller's other fields are dropped: state 0 with code 200 still leaves code 0.
      m_info = SNetInfo();
      break;
    case 1:
    case 2:
      m_info = info;
      break;
    default:
      break;
  }
}
