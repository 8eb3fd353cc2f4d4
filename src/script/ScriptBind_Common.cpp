#include "src/script/ScriptBind_Common.h"

void ScriptBind_Common::Create() {}
