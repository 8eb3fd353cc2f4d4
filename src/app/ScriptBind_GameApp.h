#pragma once
// The application's script functions (version, restart and the application
// control rows).
class ScriptBind_GameApp {
 public:
  static void Create();
};
