/*
 * Keeps one creation function per module and runs them in enum order.
 */
#include "src/script/ScriptModules.h"

#include "engine/base/Log.h"

namespace {
ScriptModuleCreate s_modules[static_cast<int>(ScriptModule::Count)] = {};
}

void setScriptModule(ScriptModule module, ScriptModuleCreate create) {
  s_modules[static_cast<int>(module)] = create;
}

bool createScriptModules() {
  bool complete = true;
  for (int i = 0; i < static_cast<int>(ScriptModule::Count); ++i) {
    if (s_modules[i]) {
      s_modules[i]();
    } else {
      engine::log("script module %d is not set", i);
      // The loop goes on, so the modules that are set still get created.
      complete = false;
    }
  }
  return complete;
}
