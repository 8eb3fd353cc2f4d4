#pragma once
// The native function modules and the order in which every fresh script
// state receives them. Each module's Create() lives with its subsystem; the
// application hands them over once with setScriptModule.
enum class ScriptModule {
  Common,       // ScriptBind_Common
  Net,          // ScriptBind_Net
  UI,           // Script_UIBind
  GameApp,      // ScriptBind_GameApp
  DataAnalyse,  // ScriptBind_DataAnalyse
  AI,           // ScriptBind_AI
  Util,         // ScriptBind_Util
  Count
};

using ScriptModuleCreate = void (*)();

void setScriptModule(ScriptModule module, ScriptModuleCreate create);
// Runs every module's Create() in the order above; false when one is missing.
bool createScriptModules();
