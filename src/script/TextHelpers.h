#pragma once
// The UTF-8 text operations behind the scripts' text functions. They split
// with StringTool::parse but trust only as many pieces as the engine's UTF-8
// count gives, so a text that is not valid UTF-8 counts as no characters.
#include <string>

#include "src/util/StringTool.h"

namespace text_helpers {

int GetUTF8StringLen(TextRef text);
// Display width: 1 per character with a lead byte below 0x80, 2 per other.
int GetASCIILength(TextRef text);
// The index-th character (from 1); empty outside 1 .. GetUTF8StringLen.
std::string GetUTF8CharAt(TextRef text, int index);
// Drops emoji (F0 9F ..) and the 3-byte characters led by E2 or E3.
std::string ParseString(TextRef text);
// Keeps only ASCII letters, digits, "." and "@".
std::string ParseStringCN(TextRef text);
std::string ReplaceStringAll(TextRef text, TextRef token, TextRef replacement);

}  // namespace text_helpers
