#include "host/InputScript.h"

#include <fstream>
#include <sstream>

namespace {

// One line without its end, at most `limit` bytes kept; false at the end of
// the input. *tooLong when the line had more.
bool readLine(std::istream& in, size_t limit, std::string* line, bool* tooLong) {
  line->clear();
  *tooLong = false;
  int c;
  bool any = false;
  while ((c = in.get()) != std::char_traits<char>::eof()) {
    any = true;
    if (c == '\n') return true;
    if (line->size() < limit)
      line->push_back(static_cast<char>(c));
    else
      *tooLong = true;
  }
  return any;
}

bool parsePhase(const std::string& word, InputEvent::Phase* phase) {
  static const struct {
    const char* word;
    InputEvent::Phase phase;
  } kPhases[] = {{"began", InputEvent::Phase::Began},
                 {"moved", InputEvent::Phase::Moved},
                 {"ended", InputEvent::Phase::Ended},
                 {"cancelled", InputEvent::Phase::Cancelled}};
  for (const auto& p : kPhases)
    if (word == p.word) {
      *phase = p.phase;
      return true;
    }
  return false;
}

}  // namespace

bool InputScript::load(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read the input file '" + path + "'";
    return false;
  }
  std::string line;
  bool tooLong = false;
  int number = 0;
  long lastFrame = 0;
  while (readLine(in, kMaxLineBytes, &line, &tooLong)) {
    ++number;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    if (tooLong) {
      *error = where + "a line longer than " + std::to_string(kMaxLineBytes) + " bytes";
      return false;
    }
    size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos || line[start] == '#') continue;
    std::istringstream fields(line);
    InputEvent event;
    std::string word, rest;
    if (!(fields >> event.frame >> word) || event.frame < 1 || event.frame < lastFrame) {
      *error = where + "expected \"FRAME PHASE ID X Y\" or \"FRAME key down|up NAME\" with frames from 1, in order";
      return false;
    }
    if (word == "key") {
      std::string direction, name;
      if (!(fields >> direction >> name) || (fields >> rest) || (direction != "down" && direction != "up")) {
        *error = where + "expected \"FRAME key down NAME\" or \"FRAME key up NAME\"";
        return false;
      }
      event.kind = InputEvent::Kind::Key;
      event.pressed = direction == "down";
      event.key = engine::keyFromName(name);
      if (event.key == engine::KeyCode::Unknown) {
        *error = where + "unknown key '" + name + "'";
        return false;
      }
    } else {
      if (!(fields >> event.id >> event.x >> event.y) || (fields >> rest)) {
        *error = where + "expected \"FRAME PHASE ID X Y\" with frames from 1, in order";
        return false;
      }
      if (!parsePhase(word, &event.phase)) {
        *error = where + "unknown phase '" + word + "'";
        return false;
      }
    }
    if (m_events.size() >= kMaxEvents) {
      *error = where + "more than " + std::to_string(kMaxEvents) + " events";
      return false;
    }
    lastFrame = event.frame;
    event.line = number;
    m_events.push_back(event);
  }
  if (in.bad()) {
    *error = "cannot read the input file '" + path + "'";
    return false;
  }
  return true;
}
