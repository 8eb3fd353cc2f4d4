#include "engine/script/LuaStack.h"

#include <cstdio>
#include <string>

#include <lua.hpp>
#include <tolua++.h>

#include "engine/base/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/script/LuaBindings.h"
#include "engine/script/ScriptArgs.h"

namespace engine {

namespace {

const char* const kHandlerTable = "engine.handlers";
const char* const kStackField = "engine.stack";
// Ids grow across reloads, so an id taken from an old state never names a
// function of a new one.
int s_nextHandler = 1;
unsigned s_lastGeneration = 0;
// Distinct errors remembered per state; past it repeats are reported again
// rather than remembered without bound.
constexpr size_t kMaxRememberedErrors = 256;

// A function-local static is built on first use, so a listener can be set even during the static
// initialization of other files.
std::function<void(const ScriptError&)>& errorListener() {
  static std::function<void(const ScriptError&)> listener;
  return listener;
}

std::function<void(lua_State*)>& stateOpener() {
  static std::function<void(lua_State*)> opener;
  return opener;
}

// Uses the global tostring, so a script's replacement of it is honoured. The line is built whole
// and written once: print(1, "a") writes "1", a tab, "a" and a newline.
int luaPrint(lua_State* L) {
  int n = lua_gettop(L);
  std::string line;
  lua_getglobal(L, "tostring");
  for (int i = 1; i <= n; ++i) {
    // The call consumes the function, so a copy is called and the original stays on top for the
    // next argument.
    lua_pushvalue(L, -1);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    if (!s) return luaL_error(L, "'tostring' must return a string to 'print'");
    if (i > 1) line += '\t';
    // Appending by length keeps NUL bytes inside the text.
    line.append(s, len);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);  // tostring
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  return 0;
}

// Module searcher over the file utilities, so that modules load from the
// cache folder and from inside a zip package alike.
int searchThroughFileUtils(lua_State* L) {
  std::string name = script_args::checkText(L, 1);
  for (char& c : name)
    if (c == '.') c = '/';
  lua_getglobal(L, "package");
  lua_getfield(L, -1, "path");
  std::string path = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
  lua_pop(L, 2);

  std::string tried;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    std::string candidate = path.substr(start, end - start);
    start = end + 1;
    if (candidate.empty()) continue;
    for (size_t at = candidate.find('?'); at != std::string::npos; at = candidate.find('?', at + name.size()))
      candidate.replace(at, 1, name);
    std::string code;
    if (FileUtils::getInstance()->getContents(candidate, true, &code)) {
      std::string chunk = "@" + candidate;
      if (luaL_loadbuffer(L, code.data(), code.size(), chunk.c_str()) != 0)
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name.c_str(),
                          candidate.c_str(), lua_tostring(L, -1));
      return 1;
    }
    tried += "\n\tno file '" + candidate + "'";
  }
  lua_pushstring(L, tried.c_str());
  return 1;
}

// A game's modules come only from its own folders: the preload table (cjson)
// and the search through the game's resources. The stock searchers would also
// read the system's Lua and C module folders (and LUA_PATH, LUA_CPATH), so a
// game could pick up a module that its package does not ship.
void installSearcher(lua_State* L) {
  lua_getglobal(L, "package");
  lua_pushstring(L, "");
  lua_setfield(L, -2, "path");
  lua_pushstring(L, "");
  lua_setfield(L, -2, "cpath");
  lua_getfield(L, -1, "loaders");
  for (int i = static_cast<int>(lua_objlen(L, -1)); i >= 2; --i) {
    lua_pushnil(L);
    lua_rawseti(L, -2, i);
  }
  lua_pushcfunction(L, script_args::guarded<searchThroughFileUtils>);
  lua_rawseti(L, -2, 2);
  lua_pop(L, 2);
}

// Runs as the error handler of lua_pcall, before the stack unwinds, so the failing calls are still
// there to list. Level 1 leaves this handler itself out of the trace.
int traceback(lua_State* L) {
  const char* message = lua_tostring(L, 1);
  luaL_traceback(L, L, message ? message : "(error object is not a string)", 1);
  return 1;
}

}  // namespace

// The caller gets an autoreleased stack and must retain it to keep it. Null means that no Lua
// state could be made.
LuaStack* LuaStack::create() {
  auto* stack = new LuaStack();
  if (!stack->init()) {
    stack->release();
    return nullptr;
  }
  stack->autorelease();
  return stack;
}

LuaStack::LuaStack() : m_generation(++s_lastGeneration) {}

void LuaStack::setErrorListener(std::function<void(const ScriptError&)> listener) {
  errorListener() = std::move(listener);
}

void LuaStack::setStateOpener(std::function<void(lua_State*)> opener) { stateOpener() = std::move(opener); }

void LuaStack::reportError(const std::string& source, const std::string& message) {
  // Compares the whole text, traceback included, so the same message raised from another call path
  // counts as a new error.
  if (m_reportedErrors.count(message)) return;
  if (m_reportedErrors.size() < kMaxRememberedErrors) m_reportedErrors.insert(message);
  engine::log("[LUA ERROR] %s", message.c_str());
  if (errorListener()) errorListener()(ScriptError{m_generation, source, message});
}

LuaStack::~LuaStack() {
  // Closing the state runs the collectors of the values it still owns.
  if (m_state) lua_close(m_state);
}

bool LuaStack::init() {
  m_state = luaL_newstate();
  if (!m_state) return false;
  luaL_openlibs(m_state);
  tolua_open(m_state);
  script_args::registerGlobals(m_state, {{"print", script_args::guarded<luaPrint>}});
  installSearcher(m_state);
  lua_newtable(m_state);
  lua_setfield(m_state, LUA_REGISTRYINDEX, kHandlerTable);
  lua_pushlightuserdata(m_state, this);
  lua_setfield(m_state, LUA_REGISTRYINDEX, kStackField);
  registerEngineBindings(m_state);
  if (stateOpener()) stateOpener()(m_state);
  return true;
}

void LuaStack::addSearchPath(const std::string& folder) {
  lua_getglobal(m_state, "package");
  lua_getfield(m_state, -1, "path");
  std::string path = lua_isstring(m_state, -1) ? lua_tostring(m_state, -1) : "";
  lua_pop(m_state, 1);
  // With path "./?.lua" and folder "src" the result is "./?.lua;src/?.lua", so folders added
  // earlier win.
  if (!path.empty() && path.back() != ';') path += ';';
  path += folder + "/?.lua";
  lua_pushstring(m_state, path.c_str());
  lua_setfield(m_state, -2, "path");
  lua_pop(m_state, 1);
}

// Expects the function with its arguments above it on top of the stack. On success they are
// replaced by numResults values; on failure nothing of them remains, and the error is already
// reported.
int LuaStack::callWithTraceback(int numArgs, int numResults, const std::string& source) {
  // With one argument and a top of 2, base is 1. The handler goes into slot 1 and moves the
  // function to 2 and the argument to 3; removing slot 1 afterwards leaves the results where the
  // function was.
  int base = lua_gettop(m_state) - numArgs;  // the function's slot
  lua_pushcfunction(m_state, traceback);
  lua_insert(m_state, base);
  int status = lua_pcall(m_state, numArgs, numResults, base);
  lua_remove(m_state, base);
  if (status != 0) {
    const char* message = lua_tostring(m_state, -1);
    reportError(source, message ? message : "(error object is not a string)");
    lua_pop(m_state, 1);
  }
  return status;
}

int LuaStack::executeScriptFile(const std::string& filename) {
  FileUtils* files = FileUtils::getInstance();
  std::string fullPath = files->fullPathForFilename(filename);
  std::string code;
  if (fullPath.empty() || !files->getContents(fullPath, true, &code)) {
    reportError(filename, "cannot find script file \"" + filename + "\"");
    return LUA_ERRFILE;
  }
  // The leading "@" makes Lua treat the chunk name as a file name in messages and tracebacks.
  std::string chunk = "@" + filename;
  if (luaL_loadbuffer(m_state, code.data(), code.size(), chunk.c_str()) != 0) {
    const char* message = lua_tostring(m_state, -1);
    // Nothing has run yet, so a load error carries no traceback.
    reportError(filename, message ? message : "(error object is not a string)");
    lua_pop(m_state, 1);
    return LUA_ERRSYNTAX;
  }
  return callWithTraceback(0, 0, filename);
}

int LuaStack::executeString(const std::string& code, const std::string& chunkName) {
  if (luaL_loadbuffer(m_state, code.data(), code.size(), chunkName.c_str()) != 0) {
    const char* message = lua_tostring(m_state, -1);
    reportError(chunkName, message ? message : "(error object is not a string)");
    lua_pop(m_state, 1);
    return LUA_ERRSYNTAX;
  }
  return callWithTraceback(0, 0, chunkName);
}

int LuaStack::refFunction(int index) { return refFunction(m_state, index); }

int LuaStack::refFunction(lua_State* thread, int index) {
  // Index 0 is not a valid Lua index, so it is ruled out before Lua is asked about it.
  if (index == 0 || !lua_isfunction(thread, index)) return 0;
  // A negative index would shift once the handler table is pushed. With a top of 3, index -1
  // becomes 3.
  int absolute = index > 0 ? index : lua_gettop(thread) + index + 1;
  int id = s_nextHandler++;
  // Threads of one state share its registry.
  lua_getfield(thread, LUA_REGISTRYINDEX, kHandlerTable);
  lua_pushvalue(thread, absolute);
  lua_rawseti(thread, -2, id);
  lua_pop(thread, 1);
  return id;
}

void LuaStack::removeScriptHandler(int handler) {
  if (handler < 1) return;
  lua_getfield(m_state, LUA_REGISTRYINDEX, kHandlerTable);
  // Storing nil drops the reference, so Lua may collect the function. Removing an id twice does no
  // harm, and ids are not handed out again.
  lua_pushnil(m_state);
  lua_rawseti(m_state, -2, handler);
  lua_pop(m_state, 1);
}

bool LuaStack::pushFunctionByHandler(int handler) {
  if (handler < 1) return false;
  lua_getfield(m_state, LUA_REGISTRYINDEX, kHandlerTable);
  lua_rawgeti(m_state, -1, handler);
  lua_remove(m_state, -2);
  if (!lua_isfunction(m_state, -1)) {
    lua_pop(m_state, 1);
    return false;
  }
  return true;
}

int LuaStack::executeFunctionByHandler(int handler, int numArgs) {
  // A paused game (behind the host's error screen) hears nothing until the
  // reset: not the timer after the failed one in the same frame, an answer
  // from the network, a key let go when the window loses the focus, nor the
  // trip to the background.
  if (Director::getInstance()->isPaused()) {
    lua_pop(m_state, numArgs);
    return 0;
  }
  if (!pushFunctionByHandler(handler)) {
    reportError("", "function handler " + std::to_string(handler) + " is not valid");
    lua_pop(m_state, numArgs);
    return 0;
  }
  lua_insert(m_state, -(numArgs + 1));
  if (callWithTraceback(numArgs, 1) != 0) return 0;
  int result = 0;
  // Through the saturating conversion: lua_tointeger's own cast of a number
  // no integer holds is undefined, and narrowing it wraps 2^32 to 0.
  if (lua_isnumber(m_state, -1))
    result = script_args::truncateToInt32(lua_tonumber(m_state, -1));
  else if (lua_isboolean(m_state, -1))
    result = lua_toboolean(m_state, -1);
  lua_pop(m_state, 1);
  return result;
}

void LuaStack::pushInt(int value) { lua_pushinteger(m_state, value); }
void LuaStack::pushString(const char* value) {
  if (value)
    lua_pushstring(m_state, value);
  else
    lua_pushnil(m_state);
}
void LuaStack::pushString(const char* value, size_t length) { lua_pushlstring(m_state, value, length); }

// Works from a coroutine too, since it shares the registry of its state. The stored pointer is not
// owned; the stack closes the state in its own destructor.
LuaStack* LuaStack::fromState(lua_State* L) {
  lua_getfield(L, LUA_REGISTRYINDEX, kStackField);
  auto* stack = static_cast<LuaStack*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return stack;
}

// Inside a native function running on the main thread this also clears that function's arguments.
void LuaStack::clean() { lua_settop(m_state, 0); }

}  // namespace engine
