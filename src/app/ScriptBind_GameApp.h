#pragma once
// The application's script functions (version, restart, package extraction
// and the application control rows).
class ScriptBind_GameApp {
 public:
  static void Create();
};
