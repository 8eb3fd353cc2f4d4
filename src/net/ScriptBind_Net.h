#pragma once
// The script functions of HTTP requests for scripts.
class ScriptBind_Net {
 public:
  static void Create();
};
