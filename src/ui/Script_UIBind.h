#pragma once
// The UI module's script functions (skeleton animations, screen shake, debug
// rectangles), with the local store, the clock and the exit and update rows.
#include <functional>

class Script_UIBind {
 public:
  static void Create();
  // What DoVesionUpdate runs (the application's update script), set by the
  // application, which sits above this module.
  static void SetUpdateRunner(std::function<void()> runner);
};
