/*
 * Parses a text script into the touch list that events() hands out. Each event line passes three
 * checks in order, first its fields and frame order, then its phase word, then the event limit,
 * and is appended only after passing all of them. The first failure ends the load with a message,
 * and touches accepted before it stay in the list.
 */
#include "host/TouchScript.h"

#include <fstream>
#include <sstream>

bool TouchScript::load(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read the input file '" + path + "'";
    return false;
  }
  std::string line;
  int number = 0;
  long lastFrame = 0;
  while (std::getline(in, line)) {
    ++number;
    size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos || line[start] == '#') continue;
    std::istringstream fields(line);
    TouchEvent event;
    std::string phase, rest;
    // A sixth field also fails the line. Equal frames pass, so frames 5, 5, 7 load while 5, 4 is
    // refused.
    if (!(fields >> event.frame >> phase >> event.id >> event.x >> event.y) || (fields >> rest) ||
        event.frame < 1 || event.frame < lastFrame) {
      *error = path + ":" + std::to_string(number) + ": expected \"FRAME PHASE ID X Y\" with frames from 1, in order";
      return false;
    }
    if (phase == "began")
      event.phase = TouchEvent::Phase::Began;
    else if (phase == "moved")
      event.phase = TouchEvent::Phase::Moved;
    else if (phase == "ended")
      event.phase = TouchEvent::Phase::Ended;
    else if (phase == "cancelled")
      event.phase = TouchEvent::Phase::Cancelled;
    else {
      *error = path + ":" + std::to_string(number) + ": unknown phase '" + phase + "'";
      return false;
    }
    if (m_events.size() >= kMaxEvents) {
      *error = path + ":" + std::to_string(number) + ": more than " + std::to_string(kMaxEvents) + " touches";
      return false;
    }
    lastFrame = event.frame;
    event.line = number;
    m_events.push_back(event);
  }
  return true;
}
