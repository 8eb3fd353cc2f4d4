#pragma once
// The UI module's script functions (skeleton animations, screen shake, debug
// rectangles), with the local store, the clock and the exit and update rows.
class Script_UIBind {
 public:
  static void Create();
};
