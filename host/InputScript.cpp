/*
 * Reads a text file of timed touches and key presses into a list of events ordered by frame. The
 * whole file is loaded first under a size limit, then split into lines of bounded length, and each
 * line is parsed by its second word, which selects a key or a touch. The first bad line ends the
 * load with a message giving the path and line number. Events are appended as their lines pass, so
 * after a failed load the list can still hold those from before the bad line.
 */
#include "host/InputScript.h"

#include <sys/stat.h>

#include <cstdint>
#include <sstream>

#include "engine/io/FileUtils.h"

namespace {

// One line without its end; false at the end of the input. *tooLong, and
// nothing more read, as soon as the line passes `limit` bytes.
bool readLine(std::istream& in, size_t limit, std::string* line, bool* tooLong) {
  *tooLong = false;
  line->clear();
  if (in.peek() == std::char_traits<char>::eof()) return false;
  // get stores at most limit + 1 characters and a terminating null. With a limit of 4096 it can
  // return 4097, which proves the line too long without reading the rest; a line of exactly 4096
  // passes.
  line->resize(limit + 2);
  in.get(&(*line)[0], static_cast<std::streamsize>(limit + 2), '\n');
  const size_t got = static_cast<size_t>(in.gcount());
  line->resize(got);
  if (got > limit) {
    *tooLong = true;
    return true;
  }
  // get sets the fail state when it stores no character. Left set, it would make the next peek
  // report the end, and the load would stop at the first empty line as if it were complete.
  if (got == 0 && !in.eof()) in.clear();  // an empty line: nothing taken before its end
  // get leaves the newline in the stream. The last line may lack one.
  if (in.peek() == '\n') in.get();
  return true;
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
  // A regular file only, as every reader of the engine opens files: a FIFO
  // would hold the run before it starts, a device would never end.
  std::string text;
  if (!engine::readRegularFile(path, &text, kMaxInputBytes)) {
    // Looked up only to word the message; the read has already failed.
    struct stat info;
    const bool there = ::stat(path.c_str(), &info) == 0;
    if (there && S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > kMaxInputBytes)
      *error = path + ": the input goes on past " + std::to_string(kMaxInputBytes >> 20) + " MiB";
    else
      *error = "cannot read the input file '" + path + "'" +
               (there && !S_ISREG(info.st_mode) ? ": it is no regular file" : "");
    return false;
  }
  std::istringstream in(text);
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
    // Skipped lines were counted above, so reported numbers match the file. The '\r' makes a blank
    // line with a CRLF ending count as blank.
    if (start == std::string::npos || line[start] == '#') continue;
    std::istringstream fields(line);
    InputEvent event;
    std::string word, rest;
    // Several events may share a frame: 5, 5, 7 is accepted, 7 then 5 is not.
    if (!(fields >> event.frame >> word) || event.frame < 1 || event.frame < lastFrame) {
      *error = where + "expected \"FRAME PHASE ID X Y\" or \"FRAME key down|up NAME\" with frames from 1, in order";
      return false;
    }
    if (word == "key") {
      std::string direction, name;
      // Here a successful read of rest is the error: it means the line has a word too many.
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
    // Tested before the append, so exactly kMaxEvents events are accepted and the next one is
    // refused.
    if (m_events.size() >= kMaxEvents) {
      *error = where + "more than " + std::to_string(kMaxEvents) + " events";
      return false;
    }
    lastFrame = event.frame;
    event.line = number;
    m_events.push_back(event);
  }
  return true;
}
