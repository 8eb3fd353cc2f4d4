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

// Bones only, each the child of the one half its index, with a slot each:
// the size of a file whose reading should grow with it.
inline std::string boneTreeSkeletonJson(int boneCount) {
  std::string bones = "{ \"name\": \"b0\" }", slots = "{ \"name\": \"s0\", \"bone\": \"b0\" }";
  for (int i = 1; i < boneCount; ++i) {
    const std::string n = std::to_string(i);
    bones += ", { \"name\": \"b" + n + "\", \"parent\": \"b" + std::to_string((i - 1) / 2) + "\", \"x\": 3 }";
    slots += ", { \"name\": \"s" + n + "\", \"bone\": \"b" + n + "\" }";
  }
  return "{ \"bones\": [ " + bones + " ], \"slots\": [ " + slots + " ] }";
}

// A character: two legs of two bones each, an eye on the head, a vine of ten
// bones beside it and a tail of ten hair bones, with a region on every bone
// and a looping "walk" that moves the hip, the feet's targets and the head.
// With constraints the legs reach their targets (IK), the eye follows a
// target bone (transform), the vine lies along a path and each hair bone
// sways (physics); without, the same skeleton stands in its plain pose.
inline std::string characterSkeletonJson(bool constraints) {
  std::string bones =
      "{ \"name\": \"root\" }, { \"name\": \"hip\", \"parent\": \"root\", \"y\": 50 },"
      " { \"name\": \"head\", \"parent\": \"hip\", \"y\": 30, \"rotation\": 90, \"length\": 15 },"
      " { \"name\": \"eye\", \"parent\": \"head\", \"x\": 8 },"
      " { \"name\": \"look\", \"parent\": \"root\", \"x\": 6, \"y\": 88 }";
  std::string ik, slots, skin, drawn = "hip head eye";
  for (const char* side : {"L", "R"}) {
    const std::string s = side, x = s == "L" ? "-8" : "8";
    bones += ", { \"name\": \"thigh" + s + "\", \"parent\": \"hip\", \"x\": " + x +
             ", \"rotation\": -90, \"length\": 25 }, { \"name\": \"shin" + s + "\", \"parent\": \"thigh" + s +
             "\", \"x\": 25, \"length\": 25 }, { \"name\": \"foot" + s + "\", \"parent\": \"root\", \"x\": " + x +
             ", \"y\": 4 }";
    ik += std::string(ik.empty() ? "" : ", ") + "{ \"name\": \"leg" + s + "\", \"bones\": [ \"thigh" + s +
          "\", \"shin" + s + "\" ], \"target\": \"foot" + s + "\", \"softness\": 2 }";
    drawn += " thigh" + s + " shin" + s;
  }
  std::string vine, physics;
  for (int i = 0; i < 10; ++i) {
    const std::string n = std::to_string(i);
    bones += ", { \"name\": \"v" + n + "\", \"parent\": \"" + (i ? "v" + std::to_string(i - 1) : "root") +
             "\", \"length\": 10" + (i ? ", \"x\": 10" : ", \"x\": 30") + " }";
    bones += ", { \"name\": \"h" + n + "\", \"parent\": \"" + (i ? "h" + std::to_string(i - 1) : "head") +
             "\", \"rotation\": " + (i ? "0" : "150") + ", \"length\": 6" + (i ? ", \"x\": 6" : "") + " }";
    vine += std::string(i ? ", " : "") + "\"v" + n + "\"";
    physics += std::string(i ? ", " : "") + "{ \"name\": \"p" + n + "\", \"bone\": \"h" + n +
               "\", \"rotate\": 1, \"x\": 0.5, \"gravity\": 30, \"damping\": 0.9 }";
    drawn += " v" + n + " h" + n;
  }
  for (size_t start = 0, i = 0; start < drawn.size(); ++i) {
    size_t end = drawn.find(' ', start);
    if (end == std::string::npos) end = drawn.size();
    const std::string bone = drawn.substr(start, end - start), n = std::to_string(i);
    slots += std::string(i ? ", " : "") + "{ \"name\": \"s" + n + "\", \"bone\": \"" + bone + "\", \"attachment\": \"r\" }";
    skin += std::string(i ? ", " : "") + "\"s" + n + "\": { \"r\": { \"path\": \"" + std::string(1, char('a' + i % 4)) +
            "\", \"x\": 4, \"width\": 8, \"height\": 8 } }";
    start = end + 1;
  }
  slots += ", { \"name\": \"track\", \"bone\": \"root\", \"attachment\": \"vine\" }";
  skin += ", \"track\": { \"vine\": { \"type\": \"path\", \"vertexCount\": 9, \"vertices\": "
          "[ 20, -10, 30, 0, 40, 20, 30, 40, 50, 50, 70, 60, 60, 80, 80, 90, 100, 100 ] } }";
  const std::string constraintLists =
      constraints ? ", \"ik\": [ " + ik +
                        " ], \"transform\": [ { \"name\": \"gaze\", \"bones\": [ \"eye\" ], \"target\": \"look\", "
                        "\"mixRotate\": 0, \"mixX\": 0.5 } ], \"path\": [ { \"name\": \"grow\", \"bones\": [ " +
                        vine + " ], \"target\": \"track\", \"rotateMode\": \"chain\", \"position\": 0.05 } ], "
                        "\"physics\": [ " + physics + " ]"
                  : "";
  return "{ \"skeleton\": { \"spine\": \"4.2.00\" }, \"bones\": [ " + bones + " ], \"slots\": [ " + slots + " ]" +
         constraintLists + ", \"skins\": [ { \"name\": \"default\", \"attachments\": { " + skin +
         " } } ], \"animations\": { \"walk\": { \"bones\": {"
         " \"hip\": { \"translate\": [ { }, { \"time\": 0.5, \"x\": 6, \"y\": -4 }, { \"time\": 1 } ] },"
         " \"head\": { \"rotate\": [ { }, { \"time\": 0.5, \"value\": 15 }, { \"time\": 1 } ] },"
         " \"footL\": { \"translate\": [ { }, { \"time\": 0.5, \"x\": 10, \"y\": 8 }, { \"time\": 1 } ] },"
         " \"footR\": { \"translate\": [ { \"x\": 10, \"y\": 8 }, { \"time\": 0.5 }, { \"time\": 1, \"x\": 10, \"y\": 8 } ] }"
         " } } } }";
}
