#pragma once
// The common script functions: tracing, random tables, auto-lock.
class ScriptBind_Common {
 public:
  static void Create();
};
