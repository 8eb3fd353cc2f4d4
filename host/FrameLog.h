#pragma once
// The frame log of `vantor run --stats FILE`: a header, then one CSV line per
// frame. A write that fails (a full disk) is said once and ends the log; the
// game runs on.
#include <cstdio>
#include <memory>
#include <string>

#include "host/StatsOverlay.h"

class FrameLog {
 public:
  // False, with the reason, when the file cannot be made.
  bool open(const std::string& path, std::string* error);
  bool isOpen() const { return m_file != nullptr; }
  void write(long frame, const FrameStats& stats);

 private:
  void fail(long frame);

  std::unique_ptr<FILE, int (*)(FILE*)> m_file{nullptr, std::fclose};
  std::string m_path;
};
