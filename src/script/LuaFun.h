#pragma once
// Calls of named script functions with typed parameters, from native code.
#include <cstddef>
#include <vector>

struct lua_State;

class CLuaFun {
 public:
  struct ParamData {
    void* m_pData = nullptr;
    char m_szType[200] = {0};
    int m_nCapacity = 0;

    ParamData() = default;
    ParamData(void* data, const char* type, int capacity = 0);
  };

  // An ordered list of parameters; owns neither the items nor their storage.
  class CParamGroup {
   public:
    void Add(ParamData* item) { m_items.push_back(item); }
    size_t Count() const { return m_items.size(); }
    ParamData* At(size_t i) const { return m_items[i]; }

   private:
    std::vector<ParamData*> m_items;
  };

  using CatchErrorFunc = void (*)(const char* functionName, const char* message);

  static lua_State* s_luaState;
  static CatchErrorFunc sm_catchErrorFunc;

  static bool CallFileFn(const char* name);
  static bool CallFileFn(const char* name, CParamGroup* params);
  static bool CallFileFn(const char* name, CParamGroup* params, CParamGroup* results);
  static bool CallFileFn(const char* module, const char* name);
  static bool CallFileFn(const char* module, const char* name, CParamGroup* params);
  static bool CallFileFn(const char* module, const char* name, CParamGroup* params, CParamGroup* results);

  // The error hook that the script host installs: the report has no effect
  // beyond the call's false result.
  static void CatchLuaError(const char* functionName, const char* message);

 private:
  static bool Call(const char* module, const char* name, CParamGroup* params, CParamGroup* results);
  static void PushParam(lua_State* L, const ParamData& item);
  static void ReceiveResult(lua_State* L, int index, ParamData& item);
  static void ReportError(const char* name);
};
