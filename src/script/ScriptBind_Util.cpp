#include "src/script/ScriptBind_Util.h"

void ScriptBind_Util::Create() {}
