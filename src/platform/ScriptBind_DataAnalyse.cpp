#include "src/platform/ScriptBind_DataAnalyse.h"

void ScriptBind_DataAnalyse::Create() {}
