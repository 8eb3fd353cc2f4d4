#pragma once
// The touches that `vantor run --input FILE` injects: lines
// "FRAME PHASE ID X Y", PHASE one of began, moved, ended, cancelled, X and Y
// in frame pixels with the origin top left. Blank lines and lines starting
// with '#' are skipped.
#include <string>
#include <vector>

struct TouchEvent {
  enum class Phase { Began, Moved, Ended, Cancelled };
  long frame = 0;
  Phase phase = Phase::Began;
  int id = 0;
  float x = 0;
  float y = 0;
  int line = 0;  // in the input file
};

class TouchScript {
 public:
  static constexpr size_t kMaxEvents = 1000000;
  // False with a message naming the line when the file cannot be read or a
  // line is malformed; frames must not go backwards. At most kMaxEvents.
  bool load(const std::string& path, std::string* error);
  const std::vector<TouchEvent>& events() const { return m_events; }

 private:
  std::vector<TouchEvent> m_events;
};
