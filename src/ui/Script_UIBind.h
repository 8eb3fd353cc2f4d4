#pragma once
// The UI module's script functions: scroll views, effect sprites, skeleton
// animations, the local store and text helpers, the application's rows
// (clock, exit, update, device, films) and widgets. One registration table
// here; the functions in ScriptBind_UI_*.cpp by area.
#include <functional>

class Script_UIBind {
 public:
  static void Create();
  // What DoVesionUpdate runs (the application's update script), set by the
  // application, which sits above this module.
  static void SetUpdateRunner(std::function<void()> runner);
};
