#include "src/ai/ScriptBind_AI.h"

void ScriptBind_AI::Create() {}
