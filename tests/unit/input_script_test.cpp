// The input file of `vantor run --input`: touch and key lines, what each
// becomes, and the line named for each kind of fault.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "host/InputScript.h"
#include "tests/unit/TestSupport.h"

using engine::KeyCode;

namespace {

using test_support::TempFolder;
using test_support::writeFile;

// One event as text: "frame touch phase id x y" or "frame key down|up name".
std::string describe(const InputEvent& e) {
  // Indexed by the numeric value of the phase, so the order here has to follow the enum's.
  static const char* const kPhases[] = {"began", "moved", "ended", "cancelled"};
  // The %g format drops trailing zeros, so 10.0 is written as 10 and 12.5 stays 12.5; the expected
  // texts use that short form. The number after @ is the input line of the event.
  char text[160];
  if (e.kind == InputEvent::Kind::Key)
    std::snprintf(text, sizeof text, "%ld key %s %s @%d", e.frame, e.pressed ? "down" : "up",
                  engine::keyName(e.key), e.line);
  else
    std::snprintf(text, sizeof text, "%ld touch %s %d %g %g @%d", e.frame, kPhases[int(e.phase)], e.id, e.x, e.y,
                  e.line);
  return text;
}

// Loads `text` from a file of its own; *path names that file.
bool loadText(const std::string& text, InputScript* script, std::string* path, std::string* error) {
  // The folder object lives only until the return, so callers use *path for comparing messages and
  // not for loading again.
  TempFolder dir;
  *path = (dir / "input.txt").string();
  writeFile(*path, text);
  return script->load(*path, error);
}

// Comments and blank lines give no event but still count as lines, so the first key event after "#
// back and forth" and an empty line is @3. Tabs, repeated blanks and a carriage return at the end
// are accepted, several events may share a frame and keep their file order, and an empty file is
// valid.
TEST(InputScriptTest, ReadsTouchAndKeyLines) {
  const struct {
    const char* text;
    const char* events;  // described, joined by "; "
  } cases[] = {
      {"1 began 0 10 20\n2 moved 0 12.5 20\n3 ended 0 12.5 20\n4 cancelled 3 -1 0\n",
       "1 touch began 0 10 20 @1; 2 touch moved 0 12.5 20 @2; 3 touch ended 0 12.5 20 @3; "
       "4 touch cancelled 3 -1 0 @4"},
      {"# back and forth\n\n2 key down back\n2 key up back\r\n", "2 key down back @3; 2 key up back @4"},
      {"1 key down a\n1 began 0 5 5\n  3\tkey  up   a  \n", "1 key down a @1; 1 touch began 0 5 5 @2; 3 key up a @3"},
      {"5 key down f12\n5 key down 0\n6 key down pagedown\n7 key down f5\n",
       "5 key down f12 @1; 5 key down 0 @2; 6 key down pagedown @3; 7 key down f5 @4"},
      {"", ""},
  };
  for (const auto& c : cases) {
    InputScript script;
    std::string path, error;
    ASSERT_TRUE(loadText(c.text, &script, &path, &error)) << c.text << error;
    std::string got;
    for (const InputEvent& e : script.events()) got += (got.empty() ? "" : "; ") + describe(e);
    EXPECT_EQ(got, c.events) << c.text;
  }
}

TEST(InputScriptTest, NamesTheLineOfAFault) {
  const struct {
    std::string text;
    const char* error;  // after "PATH:"
  } cases[] = {
      {"1 began 0 10\n", "1: expected \"FRAME PHASE ID X Y\""},
      {"1 began 0 10 10 7\n", "1: expected \"FRAME PHASE ID X Y\""},
      {"1 pressed 0 10 10\n", "1: unknown phase 'pressed'"},
      {"0 began 0 1 1\n", "1: expected \"FRAME PHASE ID X Y\" or \"FRAME key down|up NAME\" with frames from 1"},
      {"3 began 0 1 1\n2 ended 0 1 1\n", "2: expected \"FRAME PHASE ID X Y\" or \"FRAME key down|up NAME\""},
      {"began 0 1 1\n", "1: expected"},
      {"# keys\n1 key down escape\n", "2: unknown key 'escape'"},
      {"1 key down Back\n", "1: unknown key 'Back'"},
      {"1 key down unknown\n", "1: unknown key 'unknown'"},
      {"1 key press back\n", "1: expected \"FRAME key down NAME\" or \"FRAME key up NAME\""},
      {"1 key down\n", "1: expected \"FRAME key down NAME\""},
      {"1 key down a b\n", "1: expected \"FRAME key down NAME\""},
      {"1 key\n", "1: expected \"FRAME key down NAME\""},
      {"2 key down a\n1 key up a\n", "2: expected \"FRAME PHASE ID X Y\" or \"FRAME key down|up NAME\""},
      {"1 key down a\n# " + std::string(InputScript::kMaxLineBytes, 'x') + "\n", "2: a line longer than 4096 bytes"},
  };
  for (const auto& c : cases) {
    InputScript script;
    std::string path, error;
    EXPECT_FALSE(loadText(c.text, &script, &path, &error)) << c.text.substr(0, 60);
    // Position 0 means the message has to start with the path and the line number; what follows
    // the listed text is not compared, so an entry may hold just the beginning.
    EXPECT_EQ(error.find(path + ":" + c.error), 0u) << c.text.substr(0, 60) << " gave: " << error;
  }
  InputScript script;
  std::string error;
  // The same error string serves all the loads from here on, so the exact comparisons also show
  // that each failure replaces the old text and does not add to it.
  EXPECT_FALSE(script.load("/no/such/input.txt", &error));
  EXPECT_EQ(error, "cannot read the input file '/no/such/input.txt'");
  // Only a regular file is read: a device would never end, a FIFO would
  // hold the run before it starts; each is refused at once.
  test_support::TempFolder folder{"input-fifo"};
  const std::string fifo = (folder / "touches.txt").string();
  // Nothing opens this FIFO for writing, so a plain blocking open for reading would hang the test
  // instead of failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& special : {std::string("/dev/zero"), fifo}) {
    EXPECT_FALSE(script.load(special, &error));
    EXPECT_EQ(error, "cannot read the input file '" + special + "': it is no regular file");
  }
  std::string comments;
  // Each line is 4002 bytes, below the line limit, so that only the total size can be at fault.
  // With 64 MiB, which is 67108864 bytes, the loop stops after 16769 lines at 67109538.
  const std::string comment = "#" + std::string(4000, 'c') + "\n";
  while (comments.size() <= InputScript::kMaxInputBytes) comments += comment;
  std::string path;
  EXPECT_FALSE(loadText(comments, &script, &path, &error));
  EXPECT_NE(error.find(": the input goes on past 64 MiB"), std::string::npos) << error;
}

}  // namespace
