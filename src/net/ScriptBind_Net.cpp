#include "src/net/ScriptBind_Net.h"

void ScriptBind_Net::Create() {}
