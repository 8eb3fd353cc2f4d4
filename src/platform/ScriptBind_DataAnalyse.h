#pragma once
// The analytics script functions.
class ScriptBind_DataAnalyse {
 public:
  static void Create();
};
