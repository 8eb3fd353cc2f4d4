#pragma once
// The script heap snapshot function.
class ScriptBind_Util {
 public:
  static void Create();
};
