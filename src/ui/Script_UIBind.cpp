#include "src/ui/Script_UIBind.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/base/Director.h"
#include "engine/io/LocalStorage.h"
#include "engine/jni/Device.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "engine/spine/SkeletonSoundEvent.h"
#include "src/app/GameApp.h"
#include "src/effects/ClipView.h"
#include "src/effects/ClipViewBySprite.h"
#include "src/effects/EdgeUI.h"
#include "src/effects/FollowSprite.h"
#include "src/platform/DeviceServices.h"
#include "src/script/LuaFun.h"
#include "engine/script/ScriptArgs.h"
#include "src/script/TextHelpers.h"
#include "src/ui/DebugRectNode.h"
#include "src/ui/ScreenShake.h"
#include "src/util/CurrentTime.h"

namespace {

using script_args::pushText;

// A missing key or value is no text: setting or removing it does nothing.
int localStorageSetItem(lua_State* L) {
  const char* key = script_args::text(L, 1);
  const char* value = script_args::text(L, 2);
  if (key && value) engine::localStorageSetItem(key, value);
  return 0;
}

int localStorageGetItem(lua_State* L) {
  const char* key = script_args::text(L, 1);
  std::string value;
  if (key && engine::localStorageGetItem(key, &value))
    lua_pushlstring(L, value.data(), value.size());
  else
    lua_pushnil(L);
  return 1;
}

int localStorageRemoveItem(lua_State* L) {
  if (const char* key = script_args::text(L, 1)) engine::localStorageRemoveItem(key);
  return 0;
}

// Objects made here go to the script as bare addresses of their Ref, the
// form in which the object checks find them again.
void pushObject(lua_State* L, engine::Ref* object) { lua_pushlightuserdata(L, object); }

// A length beyond a float's range (or NaN) becomes infinite, which views refuse.
float lengthArg(lua_State* L, int index) {
  const double v = script_args::number(L, index);
  return std::fabs(v) <= FLT_MAX ? static_cast<float>(v) : HUGE_VALF;
}

int CreateClipView(lua_State* L) {
  const engine::Size size(lengthArg(L, 1), lengthArg(L, 2));
  pushObject(L, ClipView::create(size));
  return 1;
}

// Without a mask file nothing is made (a null pointer, as for a failure).
int CreateClipViewBySprite(lua_State* L) {
  const char* mask = script_args::text(L, 1);
  ClipViewBySprite* sprite = mask ? ClipViewBySprite::create() : nullptr;
  if (sprite) sprite->InitMaskFromeFile(mask);
  pushObject(L, sprite);
  return 1;
}

int CreateMaskSprite(lua_State* L) {
  const char* file = script_args::text(L, 1);
  engine::Sprite* sprite = file ? engine::Sprite::create(file) : nullptr;
  if (!sprite) return 0;
  sprite->setVisible(false);
  pushObject(L, sprite);
  return 1;
}

int CreateFollowSprite(lua_State* L) {
  engine::Texture2D* texture = script_args::object<engine::Texture2D>(L, 1);
  FollowSprite* sprite = texture ? FollowSprite::create(texture) : nullptr;
  if (!sprite) return 0;
  pushObject(L, sprite);
  return 1;
}

int SetTgaFollowSprite(lua_State* L) {
  FollowSprite* sprite = script_args::object<FollowSprite>(L, 1);
  engine::Sprite* target = script_args::object<engine::Sprite>(L, 2);
  if (!sprite || !target) return 0;
  sprite->SetTgaSprite(target, script_args::boolean(L, 3));
  return script_args::echo(L);
}

int ShowEdgeUI(lua_State* L) {
  CEdgeUI* edge = CEdgeUI::create();
  engine::Director* director = engine::Director::getInstance();
  if (engine::Node* notification = director->getNotificationNode())
    notification->addChild(edge);
  else
    director->setNotificationNode(edge);
  edge->SetSprites(script_args::object<engine::Sprite>(L, 1), script_args::object<engine::Sprite>(L, 2));
  return script_args::echo(L);
}

int GetCurrentTime(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(getCurrentTime() / 1000));
  return 1;
}

int ExitGame(lua_State*) {
  engine::Director::getInstance()->end();
  std::fflush(nullptr);
  std::exit(0);
}

int DoVesionUpdate(lua_State*) {
  if (GameApp::ms_pInstance) GameApp::ms_pInstance->Update();
  return 0;
}

int GetUdId(lua_State* L) {
  std::string udid = CUDID::ms_pInstance ? CUDID::ms_pInstance->GetUDID() : "";
  lua_pushlstring(L, udid.data(), udid.size());
  return 1;
}

int IsUseAppStore(lua_State* L) {
  lua_pushboolean(L, 0);
  return 1;
}

int App_ShowWebByUrl(lua_State* L) {
  if (const char* url = script_args::text(L, 1)) engine::Device::openUrl(url);
  return 0;
}

// The function is kept for the film's end even when playback cannot start.
int PlayGameMovie(lua_State* L) {
  std::string path = script_args::textOr(L, 1);
  int handler = script_args::functionRef(L, 2);
  bool started = CGameVideoPlay::ms_pInstance &&
                 CGameVideoPlay::ms_pInstance->PlayMovieByFile(path, handler, script_args::boolean(L, 3));
  lua_pushboolean(L, started);
  return 1;
}

// The text functions: a missing text is the empty text.
int GetUTF8StringLen(lua_State* L) {
  lua_pushnumber(L, text_helpers::GetUTF8StringLen(script_args::text(L, 1)));
  return 1;
}

int GetASCIILength(lua_State* L) {
  lua_pushnumber(L, text_helpers::GetASCIILength(script_args::text(L, 1)));
  return 1;
}

int GetUTF8CharAt(lua_State* L) {
  pushText(L, text_helpers::GetUTF8CharAt(script_args::text(L, 1), script_args::integer(L, 2)));
  return 1;
}

int ParseString(lua_State* L) {
  pushText(L, text_helpers::ParseString(script_args::text(L, 1)));
  return 1;
}

int ParseStringCN(lua_State* L) {
  pushText(L, text_helpers::ParseStringCN(script_args::text(L, 1)));
  return 1;
}

// The fourth argument is accepted and has no meaning.
int ReplaceStringAll(lua_State* L) {
  pushText(L, text_helpers::ReplaceStringAll(script_args::text(L, 1), script_args::text(L, 2),
                                             script_args::text(L, 3)));
  return 1;
}

int changeIpAddrByNet(lua_State* L) {
  pushText(L, GameApp::GetIpv6ByIpv4(script_args::textOr(L, 1)));
  return 1;
}

// Any argument that is not a function stores 0; the result is always true.
int combatSoundRegister(lua_State* L) {
  engine::SkeletonSoundEvent::m_soundHandler = script_args::functionRef(L, 1);
  lua_pushboolean(L, 1);
  return 1;
}

// Any live node can be shaken; the scripts hand it their running scene.
int StartShake(lua_State* L) {
  if (engine::Node* scene = script_args::object<engine::Node>(L, 3))
    ScreenShakeMgr::ms_pInstance->StartShake(static_cast<float>(script_args::number(L, 1)),
                                             static_cast<float>(script_args::number(L, 2)), scene);
  return script_args::echo(L);
}

int Create_DebugDrawNode(lua_State* L) {
  engine::Node* parent = script_args::object<engine::Node>(L, 1);
  if (!parent) return script_args::echo(L);
  DebugRectNode* node = DebugRectNode::create();
  if (node) parent->addChild(node, script_args::integer(L, 2));
  lua_pushlightuserdata(L, static_cast<engine::Ref*>(node));
  return 1;
}

int Add_DebugDrawRect(lua_State* L) {
  DebugRectNode* node = script_args::object<DebugRectNode>(L, 1);
  engine::Rect* rect = script_args::value<engine::Rect>(L, 2, "Rect");
  if (node && rect) node->AddRect(*rect);
  return 0;
}

int Clean_DebugDrawNode(lua_State* L) {
  if (DebugRectNode* node = script_args::object<DebugRectNode>(L, 1)) node->Clear();
  return 0;
}

}  // namespace

void Script_UIBind::Create() {
  using script_args::guarded;
  static const script_args::Function functions[] = {
      {"localStorageSetItem", guarded<localStorageSetItem>},
      {"localStorageGetItem", guarded<localStorageGetItem>},
      {"localStorageRemoveItem", guarded<localStorageRemoveItem>},
      {"CreateClipView", guarded<CreateClipView>},
      {"CreateClipViewBySprite", guarded<CreateClipViewBySprite>},
      {"CreateMaskSprite", guarded<CreateMaskSprite>},
      {"GetCurrentTime", guarded<GetCurrentTime>},
      {"ExitGame", guarded<ExitGame>},
      {"GetUdId", guarded<GetUdId>},
      {"StartShake", guarded<StartShake>},
      {"IsUseAppStore", guarded<IsUseAppStore>},
      {"App_ShowWebByUrl", guarded<App_ShowWebByUrl>},
      {"DoVesionUpdate", guarded<DoVesionUpdate>},
      {"PlayGameMovie", guarded<PlayGameMovie>},
      {"CreateFollowSprite", guarded<CreateFollowSprite>},
      {"SetTgaFollowSprite", guarded<SetTgaFollowSprite>},
      {"GetUTF8StringLen", guarded<GetUTF8StringLen>},
      {"GetASCIILength", guarded<GetASCIILength>},
      {"GetUTF8CharAt", guarded<GetUTF8CharAt>},
      {"ParseString", guarded<ParseString>},
      {"ParseStringCN", guarded<ParseStringCN>},
      {"ShowEdgeUI", guarded<ShowEdgeUI>},
      {"ReplaceStringAll", guarded<ReplaceStringAll>},
      {"changeIpAddrByNet", guarded<changeIpAddrByNet>},
      {"Create_DebugDrawNode", guarded<Create_DebugDrawNode>},
      {"Add_DebugDrawRect", guarded<Add_DebugDrawRect>},
      {"Clean_DebugDrawNode", guarded<Clean_DebugDrawNode>},
      {"combatSoundRegister", guarded<combatSoundRegister>},
  };
  script_args::registerGlobals(CLuaFun::s_luaState, functions);
}
