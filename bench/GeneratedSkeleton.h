#pragma once
// The skeleton file the benchmarks load, made to the size asked for.
#include <string>

// A binary tree of bones, a slot with a region on each (the regions a to d
// in turn), and a looping animation "move" keying every bone's rotation
// (eased) and translation, and every third bone's scale.
inline std::string generatedSkeletonJson(int boneCount) {
  std::string bones = "{ \"name\": \"b0\" }", slots, skin, timelines;
  for (int i = 1; i < boneCount; ++i)
    bones += ", { \"name\": \"b" + std::to_string(i) + "\", \"parent\": \"b" + std::to_string((i - 1) / 2) +
             "\", \"x\": 12, \"rotation\": " + std::to_string(i * 7 % 60 - 30) + " }";
  for (int i = 0; i < boneCount; ++i) {
    const std::string n = std::to_string(i);
    slots += std::string(i ? ", " : "") + "{ \"name\": \"s" + n + "\", \"bone\": \"b" + n +
             "\", \"attachment\": \"r\" }";
    skin += std::string(i ? ", " : "") + "\"s" + n + "\": { \"r\": { \"path\": \"" + std::string(1, char('a' + i % 4)) +
            "\", \"x\": 6, \"width\": 16, \"height\": 16 } }";
    const char* scale =
        i % 3 == 0 ? ", \"scale\": [ { }, { \"time\": 0.5, \"x\": 1.2, \"y\": 0.9 }, { \"time\": 1 } ]" : "";
    timelines += std::string(i ? ", " : "") + "\"b" + n + "\": { \"rotate\": [ { \"curve\": [0.25, 0, 0.4, 20] }, " +
                 "{ \"time\": 0.5, \"value\": 20 }, { \"time\": 1 } ], " +
                 "\"translate\": [ { }, { \"time\": 1, \"x\": 3, \"y\": -2 } ]" + scale + " }";
  }
  return "{ \"skeleton\": { \"spine\": \"4.2.00\" }, \"bones\": [ " + bones + " ], \"slots\": [ " + slots +
         " ], \"skins\": [ { \"name\": \"default\", \"attachments\": { " + skin +
         " } } ], \"animations\": { \"move\": { \"bones\": { " + timelines + " } } } }";
}
