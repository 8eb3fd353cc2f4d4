#pragma once
// The script API's annotation file (docs/vantor-api.lua) as built into the
// command, for the game folders that `vantor new` makes.
extern const char* const kScriptApiAnnotations;
