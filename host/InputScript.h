#pragma once
// What `vantor run --input FILE` injects, one event a line:
//   "FRAME PHASE ID X Y"   a touch: PHASE one of began, moved, ended,
//                          cancelled; X and Y in frame pixels, origin top left
//   "FRAME key down NAME"  a key pressed, and "FRAME key up NAME" released:
//                          NAME as scripts see it ("back", "enter", "a", "f1")
// Blank lines and lines starting with '#' are skipped.
#include <string>
#include <vector>

#include "engine/base/KeyCode.h"

struct InputEvent {
  enum class Kind { Touch, Key };
  enum class Phase { Began, Moved, Ended, Cancelled };
  Kind kind = Kind::Touch;
  long frame = 0;
  // A touch.
  Phase phase = Phase::Began;
  int id = 0;
  float x = 0;
  float y = 0;
  // A key.
  engine::KeyCode key = engine::KeyCode::Unknown;
  bool pressed = false;
  int line = 0;  // in the input file
};

class InputScript {
 public:
  static constexpr size_t kMaxEvents = 1000000;
  static constexpr size_t kMaxLineBytes = 4096;
  static constexpr size_t kMaxInputBytes = size_t{64} << 20;
  // False with a message naming the line when the file cannot be read or a
  // line is malformed or longer than kMaxLineBytes; frames must not go
  // backwards. At most kMaxEvents, from a regular file of at most
  // kMaxInputBytes: a FIFO or a device is refused at once, never waited on.
  bool load(const std::string& path, std::string* error);
  const std::vector<InputEvent>& events() const { return m_events; }

 private:
  std::vector<InputEvent> m_events;
};
