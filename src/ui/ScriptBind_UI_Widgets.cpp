// The widget rows of the UI module: edit boxes, labels, the story dialogue
// bar, debug rectangles, screen shake and node state.
#include "src/ui/ScriptBind_UI.h"

#include <utility>
#include <vector>

#include "engine/scene/EditBox.h"
#include "engine/scene/LabelTTF.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"
#include "engine/scene/TouchDispatcher.h"
#include "engine/script/ScriptArgs.h"
#include "src/ui/DebugRectNode.h"
#include "src/ui/ScreenShake.h"
#include "src/ui/StoryTalkClip.h"

namespace ui_bind {

// Any live node can be shaken; the scripts hand it their running scene.
int StartShake(lua_State* L) {
  if (engine::Node* scene = script_args::object<engine::Node>(L, 3))
    ScreenShakeMgr::ms_pInstance->StartShake(script_args::floatNumber(L, 1), script_args::floatNumber(L, 2), scene);
  return script_args::echo(L);
}

int Create_DebugDrawNode(lua_State* L) {
  engine::Node* parent = script_args::object<engine::Node>(L, 1);
  if (!parent) return script_args::echo(L);
  DebugRectNode* node = DebugRectNode::create();
  if (node) parent->addChild(node, script_args::integer(L, 2));
  pushObject(L, node);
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

// The edit box rows forward to the engine's box; without a box nothing happens.
int setTextfiledHidden(lua_State* L) {
  if (auto* box = script_args::object<engine::EditBox>(L, 1)) box->setTextFieldHidden(script_args::boolean(L, 2));
  return script_args::echo(L);
}

int SetCanTouchDown(lua_State* L) {
  if (auto* box = script_args::object<engine::EditBox>(L, 1)) box->setCanTouchDown(script_args::boolean(L, 2));
  return script_args::echo(L);
}

int freshText(lua_State* L) {
  auto* box = script_args::object<engine::EditBox>(L, 1);
  const char* text = script_args::text(L, 2);
  if (box && text) box->freshText(text);
  return script_args::echo(L);
}

// Every descendant before its parent, the node last; kept on an explicit
// stack so that no depth of tree can exhaust the native one.
int SetSchedulerAndActionsState(lua_State* L) {
  engine::Node* root = script_args::object<engine::Node>(L, 1);
  if (!root) return script_args::echo(L);
  const bool pause = script_args::boolean(L, 2);
  std::vector<std::pair<engine::Node*, size_t>> path{{root, 0}};
  while (!path.empty()) {
    auto& [node, next] = path.back();
    if (next < node->getChildren().size()) {
      engine::Node* child = node->getChildren()[next++];
      path.emplace_back(child, 0);
      continue;
    }
    if (pause)
      node->pause();
    else
      node->resume();
    path.pop_back();
  }
  return script_args::echo(L);
}

int SetTTFStroke(lua_State* L) {
  auto* label = script_args::object<engine::LabelTTF>(L, 1);
  auto* color = script_args::value<engine::Color3B>(L, 2, "Color3B");
  if (!label || !color) return 0;
  label->enableStroke(*color, script_args::floatNumber(L, 3), true);
  return script_args::echo(L);
}

int CreateStoryTalkClip(lua_State* L) {
  return pushCreated(L, StoryTalkClip::create(script_args::object<engine::Layer>(L, 1)));
}

int addClipChild(lua_State* L) {
  auto* clip = script_args::object<StoryTalkClip>(L, 1);
  if (!clip) return 0;
  clip->addClipChild(script_args::object<engine::Node>(L, 2), script_args::object<engine::Node>(L, 3),
                     script_args::object<engine::Node>(L, 4));
  return script_args::echo(L);
}

int PlayTalkFadeIn(lua_State* L) {
  auto* clip = script_args::object<StoryTalkClip>(L, 1);
  if (!clip) return 0;
  clip->PlayFadeIn();
  return script_args::echo(L);
}

int PlayTalkFadeOut(lua_State* L) {
  auto* clip = script_args::object<StoryTalkClip>(L, 1);
  if (!clip) return 0;
  clip->PlayFadeOut();
  return script_args::echo(L);
}

// A nil name keeps the one set before.
int SetTalkLuaModuleName(lua_State* L) {
  auto* clip = script_args::object<StoryTalkClip>(L, 1);
  if (!clip) return 0;
  if (const char* name = script_args::text(L, 2)) clip->SetLuaModuleName(name);
  return script_args::echo(L);
}

int SetTalkBar(lua_State* L) {
  auto* clip = script_args::object<StoryTalkClip>(L, 1);
  if (!clip) return 0;
  clip->SetBarLayer(script_args::object<engine::Sprite>(L, 2), script_args::object<engine::Sprite>(L, 3));
  return script_args::echo(L);
}

// Only a layer registered as a targeted handler (the lists are) can swallow.
int setSwallow(lua_State* L) {
  if (auto* layer = script_args::object<engine::Layer>(L, 1))
    if (engine::TargetedTouchHandler* handler = engine::TouchDispatcher::getInstance()->findHandler(layer))
      handler->setSwallowsTouches(script_args::boolean(L, 2));
  return 0;
}

int SetNodeZOrder(lua_State* L) {
  if (auto* node = script_args::object<engine::Node>(L, 1))
    if (node->getParent()) node->setLocalZOrder(script_args::integer(L, 2));
  return 0;
}

}  // namespace ui_bind
