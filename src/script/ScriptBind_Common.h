#pragma once
// The common script functions: tracing and script assertions, the random
// table, screen auto-lock.
class ScriptBind_Common {
 public:
  static void Create();
};
