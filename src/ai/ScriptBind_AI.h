#pragma once
// The navigation script functions.
class ScriptBind_AI {
 public:
  static void Create();
};
