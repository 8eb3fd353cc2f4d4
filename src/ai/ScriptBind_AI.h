#pragma once
// The navigation script functions.
class AIPathListener;

class ScriptBind_AI {
 public:
  static void Create();
  // Calls an actor's script listener after each of its searches; the
  // navigation system is given it when it is created.
  static AIPathListener* PathListener();
};
