/*
 * Turns calls from Lua scripts into calls on engine nodes, sprites, scroll views, skeletons, local
 * storage and device services. Script_UIBind::Create publishes one table of names on
 * CLuaFun::s_luaState, with the functions wrapped in script_args::guarded. A function reads its
 * arguments by stack position, forwards them and returns the number of results it pushed. Nodes
 * travel to the script as light userdata holding their engine::Ref address and come back through
 * script_args::object, where null means missing. The only changeable state kept here is the update
 * runner, which SetUpdateRunner must supply before DoVesionUpdate has any effect.
 */
#include "src/ui/Script_UIBind.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/LocalStorage.h"
#include "engine/jni/Device.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/EditBox.h"
#include "engine/scene/LabelTTF.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"
#include "engine/scene/ScrollView.h"
#include "engine/scene/Sprite.h"
#include "engine/script/ScriptArgs.h"
#include "engine/script/ScriptCallback.h"
#include "engine/spine/SkeletonAnimation.h"
#include "engine/spine/SkeletonSoundEvent.h"
#include "src/effects/ClipView.h"
#include "src/effects/ClipViewBySprite.h"
#include "src/effects/EdgeUI.h"
#include "src/effects/EffectModules.h"
#include "src/effects/FollowSprite.h"
#include "src/effects/MultiEffectSprite.h"
#include "src/net/NetAddress.h"
#include "src/platform/DeviceServices.h"
#include "src/script/LuaFun.h"
#include "src/script/TextHelpers.h"
#include "src/ui/DebugRectNode.h"
#include "src/ui/DuckScrollView.h"
#include "src/ui/ScreenShake.h"
#include "src/ui/SkeletonDataCache.h"
#include "src/ui/StoryTalkClip.h"
#include "src/ui/UnpagedScrollView.h"
#include "src/util/CurrentTime.h"

namespace {

using script_args::pushText;

// Holds the runner in a function-local static, which is built on first use, so it can be set even
// while other static objects are still being constructed. The reference serves both
// SetUpdateRunner, which assigns to it, and DoVesionUpdate, which calls it. It is empty until set.
std::function<void()>& updateRunner() {
  static std::function<void()> runner;
  return runner;
}

// A missing key or value is no text: setting or removing it does nothing.
// A stored value gives no result; a write that failed gives false and why.
int localStorageSetItem(lua_State* L) {
  const char* key = script_args::text(L, 1);
  const char* value = script_args::text(L, 2);
  std::string error;
  // The tests run from left to right, so the store is called only when both texts are there, and
  // the code below is reached only after a failed write has had the chance to fill `error`.
  if (!key || !value || engine::localStorageSetItem(key, value, &error)) return 0;
  lua_pushboolean(L, 0);
  pushText(L, error);
  return 2;
}

// Nil stands for a missing key as well as for a value that could not be read. A value is pushed
// with its length, so zero bytes inside it survive.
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

// Beyond a float's range a number becomes infinite with its sign (NaN stays
// NaN), as the conversion gives on this platform, without its undefined cast.
float floatArg(lua_State* L, int index) {
  const double v = script_args::number(L, index);
  // A comparison with NaN is false and an infinity is larger than FLT_MAX, so both fall through to
  // the lines below along with finite numbers that are too large. For example 1e39 lies above the
  // float limit of about 3.4e38 and ends as HUGE_VALF, while -1e39 ends as -HUGE_VALF.
  if (std::fabs(v) <= FLT_MAX) return static_cast<float>(v);
  if (std::isnan(v)) return NAN;
  return v > 0 ? HUGE_VALF : -HUGE_VALF;
}

int CreateClipView(lua_State* L) {
  const engine::Size size(floatArg(L, 1), floatArg(L, 2));
  // The pointer is pushed without a test. A null one would reach the script as a null light
  // userdata, which Lua counts as true, so a plain truth test in the script does not tell it from
  // a real view.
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

// Gives no result if the file name is missing or the sprite cannot be made, so the script sees nil
// here and not the null pointer that CreateClipViewBySprite pushes.
int CreateMaskSprite(lua_State* L) {
  const char* file = script_args::text(L, 1);
  engine::Sprite* sprite = file ? engine::Sprite::create(file) : nullptr;
  if (!sprite) return 0;
  // Hidden from the start, so the sprite is not drawn in its own right when it is added to a
  // scene.
  sprite->setVisible(false);
  pushObject(L, sprite);
  return 1;
}

// Takes a live texture object, not a file name as the other sprite makers do.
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

// Makes a new edge on each call; nothing here looks for one made earlier, so repeated calls add
// further ones.
int ShowEdgeUI(lua_State* L) {
  CEdgeUI* edge = CEdgeUI::create();
  engine::Director* director = engine::Director::getInstance();
  // An existing notification node is kept and the edge becomes its child, because setting a new
  // node would displace what is already shown there. Without one, the edge itself becomes the
  // notification node, and the edge of a later call then hangs below it.
  if (engine::Node* notification = director->getNotificationNode())
    notification->addChild(edge);
  else
    director->setNotificationNode(edge);
  edge->SetSprites(script_args::object<engine::Sprite>(L, 1), script_args::object<engine::Sprite>(L, 2));
  return script_args::echo(L);
}

// Effect sprites. Objects created here go back as light userdata pointers,
// autoreleased: the script attaches them to the scene in the same frame.

void pushSprite(lua_State* L, engine::Sprite* sprite) {
  // The cast to Ref comes before the pointer turns into void*. Under multiple inheritance the
  // address of a Sprite can differ from that of its Ref part, and the object checks look for the
  // Ref address.
  lua_pushlightuserdata(L, sprite ? static_cast<engine::Ref*>(sprite) : nullptr);
}

// A missing picture leaves the sprite as it was.
int setSpriteTexture(lua_State* L) {
  engine::Sprite* sprite = script_args::object<engine::Sprite>(L, 1);
  const char* file = script_args::text(L, 2);
  if (sprite && file) sprite->initWithFile(file);
  return script_args::echo(L);
}

// Both the picture and the mask must be there; otherwise nothing is created and the script gets no
// result.
int CreateMaskedSprite(lua_State* L) {
  const char* file = script_args::text(L, 1);
  engine::Sprite* mask = script_args::object<engine::Sprite>(L, 2);
  if (!file || !mask) return 0;
  // Each effect is one bit at the position of its EFFECT_ number. Mask and gray fading are always
  // asked for, and soul is added when argument 3 is true.
  const int flags =
      (1 << EFFECT_MASK) | (1 << EFFECT_GRAY_FADING) | (script_args::boolean(L, 3) ? 1 << EFFECT_SOUL : 0);
  MultiEffectSprite* sprite = MultiEffectSprite::create(file, flags);
  if (!sprite) return 0;
  // The cast and the direct call rely on the EFFECT_MASK bit set in `flags` above; without that
  // bit there would be no mask effect to bind to.
  static_cast<EffectMask*>(sprite->GetEffectPtr(EFFECT_MASK))->BindMask(mask);
  pushSprite(L, sprite);
  return 1;
}

// Finds the mask effect of the sprite at `index`. The result can be null, and SpriteEnableMask and
// SetMaskFollowNode both test it before use. The static cast holds as long as the slot EFFECT_MASK
// contains nothing but an EffectMask.
EffectMask* maskOf(lua_State* L, int index) {
  MultiEffectSprite* sprite = script_args::object<MultiEffectSprite>(L, index);
  return sprite ? static_cast<EffectMask*>(sprite->GetEffectPtr(EFFECT_MASK)) : nullptr;
}

int SpriteEnableMask(lua_State* L) {
  EffectMask* mask = maskOf(L, 1);
  if (!mask) return 0;
  mask->m_enabled = script_args::boolean(L, 2);
  return script_args::echo(L);
}

// A second name for setSpriteTexture with the same arguments and result; both are registered, so a
// change there shows under both names.
int SetSrcSpriteTex(lua_State* L) { return setSpriteTexture(L); }

// Argument 2 goes to create as the whole set of effect bits, built like `flags` in
// CreateMaskedSprite, and is not the number of a single effect. A missing file or a failed create
// gives a null pointer, not nil.
int CreateColorFadingSprite(lua_State* L) {
  const char* file = script_args::text(L, 1);
  pushSprite(L, file ? MultiEffectSprite::create(file, script_args::integer(L, 2)) : nullptr);
  return 1;
}

// Pushes whatever replaceSprite returns, null included, so the script has to go on with the result
// and not with the sprite it passed in.
int ConvertSpriteToColorFadingSprite(lua_State* L) {
  engine::Sprite* old = script_args::object<engine::Sprite>(L, 1);
  pushSprite(L, MultiEffectSprite::replaceSprite(old, script_args::integer(L, 2)));
  return 1;
}

// Reads the sprite from argument 1 and the effect number from argument 2 for both fading calls,
// which is why their own arguments begin at 3. Null means there is no such sprite or no fading
// effect for that number.
EffectFadingBase* fadingOf(lua_State* L) {
  MultiEffectSprite* sprite = script_args::object<MultiEffectSprite>(L, 1);
  return sprite ? sprite->GetFadingEffect(script_args::integer(L, 2)) : nullptr;
}

// Colour components are the low 8 bits of their integers.
int SpriteStartFading(lua_State* L) {
  EffectFadingBase* fading = fadingOf(L);
  if (!fading) return 0;
  // The mask makes values outside 0 to 255 wrap around: 256 becomes 0, 300 becomes 44 and -1
  // becomes 255.
  const engine::Color3B color(static_cast<uint8_t>(script_args::integer(L, 4) & 0xFF),
                              static_cast<uint8_t>(script_args::integer(L, 5) & 0xFF),
                              static_cast<uint8_t>(script_args::integer(L, 6) & 0xFF));
  // The kind of effect is found at run time, and a colour goes only to the two kinds that take
  // one; for other fadings arguments 4 to 6 have no effect. The colour is set before StartFading
  // so that the fade begins with the new one.
  if (auto* add = dynamic_cast<EffectAddColorFading*>(fading)) add->SetAddColor(color);
  if (auto* mul = dynamic_cast<EffectMulColorFading*>(fading)) mul->SetMulColor(color);
  fading->StartFading(static_cast<float>(script_args::number(L, 3)));
  return script_args::echo(L);
}

// Picks the effect in the same way as SpriteStartFading, but takes only the number in argument 3
// and no colour.
int SpriteRecoveryFading(lua_State* L) {
  EffectFadingBase* fading = fadingOf(L);
  if (!fading) return 0;
  fading->RecoveryFading(static_cast<float>(script_args::number(L, 3)));
  return script_args::echo(L);
}

// Anything but a live node clears the follow node.
int SetMaskFollowNode(lua_State* L) {
  if (EffectMask* mask = maskOf(L, 1)) mask->SetMaskMoveRelate(script_args::object<engine::Node>(L, 2));
  return 0;
}

// A missing sprite gives no result while an effect that is not supported gives false; a script
// that merely tests for truth treats the two alike.
int SpriteSupportEffect(lua_State* L) {
  MultiEffectSprite* sprite = script_args::object<MultiEffectSprite>(L, 1);
  if (!sprite) return 0;
  lua_pushboolean(L, sprite->SupportsEffect(script_args::integer(L, 2)));
  return 1;
}

int GetCurrentTime(lua_State* L) {
  // The division takes place in the type that getCurrentTime returns, before the cast, so a
  // whole-number type drops the remainder: 1999 would give 1.
  lua_pushnumber(L, static_cast<lua_Number>(getCurrentTime() / 1000));
  return 1;
}

int ExitGame(lua_State*) {
  engine::Director* director = engine::Director::getInstance();
  // The status is read before end(), since the director is not to be asked for anything once it
  // has been shut down.
  const int status = director->getExitStatus();
  director->end();
  // A null argument flushes the open output streams. Doing it here means buffered output is
  // written before the exit handlers and static destructors run. std::exit does not return, so no
  // result count follows.
  std::fflush(nullptr);
  std::exit(status);
}

int DoVesionUpdate(lua_State*) {
  // Calling an empty std::function throws, so the runner is tested first and without one the call
  // does nothing. The runner works inside the script's call, which continues only after it has
  // returned.
  if (updateRunner()) updateRunner()();
  return 0;
}

// Without a CUDID instance the script gets an empty text, not nil.
int GetUdId(lua_State* L) {
  std::string udid = CUDID::ms_pInstance ? CUDID::ms_pInstance->GetUDID() : "";
  lua_pushlstring(L, udid.data(), udid.size());
  return 1;
}

// The answer is fixed at false and the arguments are not looked at.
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
  // The && stops at a missing player: then the path is not used, no function is taken from
  // argument 2 and the result is false. With a player, its own answer is what the script receives.
  bool started = CGameVideoPlay::ms_pInstance &&
                 CGameVideoPlay::ms_pInstance->PlayMovieByFile(path, engine::ScriptCallback::take(L, 2),
                                                               script_args::boolean(L, 3));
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

// The engine scroll view shows the top of its new container.
int CreateScrollView(lua_State* L) {
  // Makes no view in spite of its name: it puts the node of argument 2 into the existing view of
  // argument 1.
  auto* view = script_args::object<engine::ScrollView>(L, 1);
  auto* container = script_args::object<engine::Node>(L, 2);
  if (view && container) {
    // The container has to be set first, because the content height read below is that of the
    // view's current container.
    view->setContainer(container);
    const float viewHeight = view->getViewSize().height;
    // The offset lines up the two top edges. A view 300 high with content 1000 high gets 300 -
    // 1000 = -700, so the lower 700 lie below the view; content only 200 high gets 100 and sits at
    // the upper edge.
    view->setContentOffset(engine::Vec2(0, viewHeight - view->getContentSizeOfContainer().height), false);
  }
  return script_args::echo(L);
}

// Without a view the two values on top of the stack come back (nil where
// the call has fewer arguments).
int GetScrollViewSize(lua_State* L) {
  if (auto* view = script_args::object<engine::ScrollView>(L, 1)) {
    lua_pushnumber(L, view->getViewSize().width);
    lua_pushnumber(L, view->getViewSize().height);
    return 2;
  }
  const int top = lua_gettop(L);
  if (top >= 2) {
    // Both lines say -2 because the first push shifts the stack. From a, b the first copies a,
    // giving a, b, a; now -2 is b, and the second gives a, b, a, b.
    lua_pushvalue(L, -2);
    lua_pushvalue(L, -2);
  } else {
    // With a single argument the results are nil and that argument, in the places the two topmost
    // values would have had; with none both are nil.
    lua_pushnil(L);
    if (top == 1)
      lua_pushvalue(L, 1);
    else
      lua_pushnil(L);
  }
  return 2;
}

// Shared by the makers of scroll views and of the story clip. A null pointer turns into no result,
// so the script sees nil, unlike with pushObject, which would push a null address.
int pushCreated(lua_State* L, engine::Node* view) {
  if (!view) return 0;
  lua_pushlightuserdata(L, static_cast<engine::Ref*>(view));
  return 1;
}

// Argument 6 picks the ScrollViewType by its integer value, so the numbers behind that enum are
// part of what the scripts rely on and cannot be reordered freely.
int CreateDuckScrollView(lua_State* L) {
  return pushCreated(L, DuckScrollView::CreateDuckScrollView(
                            script_args::object<engine::Node>(L, 1), script_args::integer(L, 2), floatArg(L, 3),
                            floatArg(L, 4), floatArg(L, 5), static_cast<ScrollViewType>(script_args::integer(L, 6)),
                            script_args::integer(L, 7), floatArg(L, 8)));
}

int SetDuckScrollViewTouchClip(lua_State* L) {
  auto* view = script_args::object<DuckScrollView>(L, 1);
  if (!view) return 0;
  // The clip comes as four plain numbers in the order of the Rect constructor, whereas
  // SetUnpagedScrollViewTouchClip takes two ready Rect values.
  view->SetClipTouchView(engine::Rect(floatArg(L, 2), floatArg(L, 3), floatArg(L, 4), floatArg(L, 5)));
  return script_args::echo(L);
}

// A missing bar is reported by the view's own log line.
int SetDuckScrollBar(lua_State* L) {
  auto* bar = script_args::object<engine::Node>(L, 1);
  // The view is argument 4 here and the bar argument 1; most other scroll calls have the view
  // first. SetUnpageScrollBar uses the same order.
  auto* view = script_args::object<DuckScrollView>(L, 4);
  if (!view) return 0;
  // The view is called even when `bar` is null, and only afterwards does the missing bar decide
  // that the script gets no result.
  view->SetScrollBar(bar, floatArg(L, 2), floatArg(L, 3));
  return bar ? script_args::echo(L) : 0;
}

int ScrollBarDragging(lua_State* L) {
  auto* view = script_args::object<DuckScrollView>(L, 1);
  if (!view) return 0;
  view->ScrollBarDragging();
  return script_args::echo(L);
}

// Passes on a position made of arguments 2 and 3. The script gets its echo back and no page;
// GetCurPage is the call that returns one.
int CalcCurPage(lua_State* L) {
  auto* view = script_args::object<DuckScrollView>(L, 1);
  if (!view) return 0;
  view->GetCurPageByScrollBar(engine::Vec2(floatArg(L, 2), floatArg(L, 3)));
  return script_args::echo(L);
}

int setCoeff(lua_State* L) {
  auto* view = script_args::object<DuckScrollView>(L, 1);
  if (!view) return 0;
  view->SetInertiaCoeff(floatArg(L, 2));
  return script_args::echo(L);
}

int JumpToPage(lua_State* L) {
  auto* view = script_args::object<DuckScrollView>(L, 1);
  if (!view) return 0;
  view->JumptoPage(script_args::integer(L, 2));
  return script_args::echo(L);
}

// Without a live view there is no result, so nil cannot be mistaken for a page number.
int GetCurPage(lua_State* L) {
  auto* view = script_args::object<DuckScrollView>(L, 1);
  if (!view) return 0;
  lua_pushnumber(L, view->GetCurPage());
  return 1;
}

int SetDVLuaModuleName(lua_State* L) {
  auto* view = script_args::object<DuckScrollView>(L, 1);
  if (!view) return 0;
  // A missing name is skipped, so the call cannot be used to clear the name already set.
  if (const char* name = script_args::text(L, 2)) view->SetLuaModuleName(name);
  return script_args::echo(L);
}

// Registered under two names, SetUNLuaModuleName and the plain SetLuaModuleName. Both want an
// UnpagedScrollView; a DuckScrollView needs SetDVLuaModuleName.
int SetUNLuaModuleName(lua_State* L) {
  auto* view = script_args::object<UnpagedScrollView>(L, 1);
  if (!view) return 0;
  if (const char* name = script_args::text(L, 2)) view->SetLuaModuleName(name);
  return script_args::echo(L);
}

int SetIsCheckMoveOut(lua_State* L) {
  auto* view = script_args::object<DuckScrollView>(L, 1);
  if (!view) return 0;
  view->setIsCheckMoveOut(script_args::boolean(L, 2));
  return script_args::echo(L);
}

// Takes nothing but the view, so the script can switch the check on through this call but has no
// argument for switching it off.
int openCheckChildEnabled(lua_State* L) {
  if (auto* view = script_args::object<UnpagedScrollView>(L, 1)) view->openCheckChildEnabled();
  return 0;
}

// Takes the same arguments as CreateDuckScrollView up to the seventh; there is no eighth number
// here.
int CreateUnPagedScrollView(lua_State* L) {
  return pushCreated(L, UnpagedScrollView::CreateUnpagedScrollView(
                            script_args::object<engine::Node>(L, 1), script_args::integer(L, 2), floatArg(L, 3),
                            floatArg(L, 4), floatArg(L, 5), static_cast<ScrollViewType>(script_args::integer(L, 6)),
                            script_args::integer(L, 7)));
}

int SetUnpagedScrollViewTouchClip(lua_State* L) {
  auto* view = script_args::object<UnpagedScrollView>(L, 1);
  engine::Rect* clip = script_args::value<engine::Rect>(L, 2, "Rect");
  engine::Rect* touch = script_args::value<engine::Rect>(L, 3, "Rect");
  // The rectangles are dereferenced below, so both must be genuine Rect values. If one is missing
  // the view is left alone, instead of getting half of the setting.
  if (!view || !clip || !touch) return 0;
  view->SetClipTouchView(*clip, *touch);
  return script_args::echo(L);
}

int SetUnpageScrollBar(lua_State* L) {
  auto* bar = script_args::object<engine::Node>(L, 1);
  auto* view = script_args::object<UnpagedScrollView>(L, 4);
  if (!view) return 0;
  // Argument 5 is an optional second node: if it is missing, null goes to the view and the call
  // still counts as successful, since only `bar` decides the result.
  view->SetScrollBar(bar, floatArg(L, 2), floatArg(L, 3), script_args::object<engine::Node>(L, 5));
  return bar ? script_args::echo(L) : 0;
}

int UnPagedScrollBarDragging(lua_State* L) {
  auto* view = script_args::object<UnpagedScrollView>(L, 1);
  if (!view) return 0;
  view->ScrollBarDragging();
  return script_args::echo(L);
}

// Moves the view by a position, the kind of number UnPagedGetCurPos returns;
// UnPagedSetToPosByIndex does it by a whole number instead.
int UnPagedSetToPos(lua_State* L) {
  auto* view = script_args::object<UnpagedScrollView>(L, 1);
  if (!view) return 0;
  view->SetToPos(floatArg(L, 2));
  return script_args::echo(L);
}

int UnPagedGetCurPos(lua_State* L) {
  auto* view = script_args::object<UnpagedScrollView>(L, 1);
  if (!view) return 0;
  lua_pushnumber(L, view->GetCurScrollPos());
  return 1;
}

int UnPagedSetToPosByIndex(lua_State* L) {
  auto* view = script_args::object<UnpagedScrollView>(L, 1);
  if (!view) return 0;
  view->SetToPosByIndex(script_args::integer(L, 2));
  return script_args::echo(L);
}

int CheckItemOutSideAndMove(lua_State* L) {
  auto* view = script_args::object<UnpagedScrollView>(L, 1);
  if (!view) return 0;
  view->CheckItemOutSideAndMove(script_args::integer(L, 2), script_args::boolean(L, 3));
  return script_args::echo(L);
}

int GetScrollDownPos(lua_State* L) {
  auto* view = script_args::object<UnpagedScrollView>(L, 1);
  if (!view) return 0;
  lua_pushnumber(L, view->GetScrollDownPos());
  return 1;
}

// False means the view is there and not touched; no result means there is no such view.
int IsScrollTouch(lua_State* L) {
  auto* view = script_args::object<UnpagedScrollView>(L, 1);
  if (!view) return 0;
  lua_pushboolean(L, view->IsTouch());
  return 1;
}

int OpenMoveBack(lua_State* L) {
  auto* view = script_args::object<UnpagedScrollView>(L, 1);
  if (!view) return 0;
  view->OpenMoveBack(script_args::boolean(L, 2), floatArg(L, 3));
  return script_args::echo(L);
}

// The fourth argument is accepted and has no meaning.
int ReplaceStringAll(lua_State* L) {
  pushText(L, text_helpers::ReplaceStringAll(script_args::text(L, 1), script_args::text(L, 2),
                                             script_args::text(L, 3)));
  return 1;
}

// Pushes the text that net_address::GetIpv6ByIpv4 gives for argument 1. The script has to use this
// result, since Lua texts cannot be changed in place.
int changeIpAddrByNet(lua_State* L) {
  pushText(L, net_address::GetIpv6ByIpv4(script_args::textOr(L, 1)));
  return 1;
}

// Any argument that is not a function stores 0; the result is always true.
int combatSoundRegister(lua_State* L) {
  std::shared_ptr<engine::ScriptCallback> callback = engine::ScriptCallback::take(L, 1);
  if (!callback) {
    engine::SkeletonSoundEvent::m_soundHandler = nullptr;
  } else {
    // The lambda holds a share of the callback, so the script function stays reachable as long as
    // the handler or a copy of it exists. There is a single handler slot, so a new registration
    // replaces the last one.
    engine::SkeletonSoundEvent::m_soundHandler = [callback](const std::string& sound) {
      // `sound` is borrowed by reference, which holds only while the outer handler is still
      // running. The inner `L` is the state the call supplies and hides the one used for
      // registering, so nothing here depends on the registering state.
      callback->call("skeleton sound event", [&sound](lua_State* L) {
        pushText(L, sound);
        return 1;
      });
    };
  }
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

// Skeleton animations. A node argument is a live skeleton animation node or counts as missing.
using engine::spine::SkeletonAnimation;

// Arguments 1 to 3 go to the shared data cache, and argument 4 sets the time scale of this node
// alone. The last two numbers fall back to 1.
int CreateAnmiSpine(lua_State* L) {
  auto data = SkeletonDataCache::getInstance()->GetSkeletonData(
      script_args::textOr(L, 1), script_args::textOr(L, 2), static_cast<float>(script_args::number(L, 3, 1)));
  // The data is moved into the node, so `data` must not be used after this line.
  SkeletonAnimation* node = SkeletonAnimation::createWithData(std::move(data));
  if (!node) return 0;
  node->setTimeScale(static_cast<float>(script_args::number(L, 4, 1)));
  // A default mix of 0 makes animation changes immediate; SetSpineMix then sets a time for single
  // pairs of animations.
  node->getStateData().setDefaultMix(0);
  lua_pushlightuserdata(L, static_cast<engine::Ref*>(node));
  return 1;
}

// Asks the cache for the same data as CreateAnmiSpine and ignores the answer. Arguments and
// fallbacks have to stay alike in both, or a script would prepare something other than what it
// creates later.
int CacheSpineResources(lua_State* L) {
  SkeletonDataCache::getInstance()->GetSkeletonData(script_args::textOr(L, 1), script_args::textOr(L, 2),
                                                    static_cast<float>(script_args::number(L, 3, 1)));
  return 0;
}

// Takes no arguments, so a script can ask for the whole cache to be cleared but not for one
// skeleton to be dropped.
int ClearSpineSkeletonCache(lua_State*) {
  SkeletonDataCache::getInstance()->ClearCache();
  return 0;
}

// Starts an animation on a track and answers whether it was found. A missing node answers true as
// well, so scripts that play on a node already gone do not see a failure.
int PlaySpineAnimation(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  if (!node) {
    lua_pushboolean(L, 1);
    return 1;
  }
  const std::string name = script_args::textOr(L, 2);
  const bool loop = script_args::boolean(L, 3);
  const float start = static_cast<float>(script_args::number(L, 4));
  const int track = script_args::integer(L, 5);
  // Without a return to the setup pose, bones and slots that the new animation does not key would
  // keep the values the last one left.
  node->getSkeleton().setToSetupPose();
  // Has to come before setAnimation: replacing the running entry may end it, and the old script
  // function must not be told of that end. If the new name is unknown, the old handler is gone all
  // the same.
  node->clearEndHandler();
  engine::spine::TrackEntry* entry = node->setAnimation(track, name, loop);
  // An update by zero time brings the change into effect without moving the animation on. It
  // stands before the test of `entry`, so it also runs when the name was not found.
  node->update(0);
  if (!entry) {
    engine::log("skeleton %s has no animation with name:%s", node->getSkeletonData()->name.c_str(), name.c_str());
    lua_pushboolean(L, 0);
    return 1;
  }
  if (std::shared_ptr<engine::ScriptCallback> callback = engine::ScriptCallback::take(L, 6)) {
    // The handler is tied to the entry just made. The callback is shared, so copies of the lambda
    // lead to the same script function.
    node->setEndHandler(entry, [callback](const engine::spine::TrackEntry& ended) {
      callback->call("skeleton animation end", [&ended](lua_State* L) {
        // The four values are the arguments of the script function, in this order; the returned 4
        // has to follow any change in the pushes.
        lua_pushinteger(L, ended.trackIndex);
        pushText(L, ended.animation->name);
        lua_pushstring(L, "AnimationEnd");
        lua_pushinteger(L, 0);
        return 4;
      });
    });
  }
  // Added last, after update(0), so that update still saw the beginning of the animation. With an
  // entry at 0 and a start of 0.5, playing goes on from 0.5.
  entry->trackTime += start;
  lua_pushboolean(L, 1);
  return 1;
}

int GetSpineAnimationLength(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  const char* name = script_args::text(L, 2);
  // The name is looked up only when both node and name are there. Each kind of miss ends in a
  // length of 0, which a script cannot tell from an animation of no length.
  const engine::spine::Animation* animation = node && name ? node->getSkeletonData()->findAnimation(name) : nullptr;
  lua_pushnumber(L, animation ? animation->duration : 0);
  return 1;
}

// The time applies to the change from the animation in argument 2 to the one in argument 3. All
// three must be present, or nothing is set and the script is not told.
int SetSpineMix(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  const char* from = script_args::text(L, 2);
  const char* to = script_args::text(L, 3);
  if (node && from && to) node->setMix(from, to, static_cast<float>(script_args::number(L, 4)));
  return 0;
}

int Spine_BindSlot(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  engine::Node* bound = script_args::object<engine::Node>(L, 3);
  const std::string slot = script_args::textOr(L, 2);
  bool done = false;
  if (node && bound) {
    done = node->bindNodeToSlot(slot, bound, script_args::boolean(L, 4));
    // Reached only with a live node, so its data can be read for the message. A missing node or
    // bound node gives false without a log line.
    if (!done) engine::log("skeleton %s has no bone with name:%s", node->getSkeletonData()->name.c_str(), slot.c_str());
  }
  lua_pushboolean(L, done);
  return 1;
}

int Spine_GetSlotPos(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  engine::Vec2 position;
  if (!node || !node->getSlotBonePosition(script_args::textOr(L, 2), &position)) return 0;
  // The slot's position is relative to the skeleton node, so it is converted here for use with
  // nodes elsewhere in the scene. Spine_GetSlotRelativePos leaves this step out.
  const engine::Vec2 world = node->convertToWorldSpace(position);
  lua_pushnumber(L, world.x);
  lua_pushnumber(L, world.y);
  return 2;
}

int Spine_GetSlotRelativePos(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  engine::Vec2 position;
  if (!node || !node->getSlotBonePosition(script_args::textOr(L, 2), &position)) return 0;
  lua_pushnumber(L, position.x);
  lua_pushnumber(L, position.y);
  return 2;
}

// Gives no result in any case, so a script that needs to know whether a skin was accepted has to
// use Spine_SetSkins.
int Spine_SetSkin(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  if (node) node->setSkin(script_args::textOr(L, 2));
  return 0;
}

// A list of texts as a sequence table.
template <class List, class Name>
int pushNames(lua_State* L, const List& list, Name name) {
  lua_createtable(L, static_cast<int>(list.size()), 0);
  int i = 0;
  for (const auto& item : list) {
    script_args::pushText(L, name(item));
    // The value to store is on top and the table below it at -2. Storing pops the value, so the
    // table is on top again for the next round. The first key is 1, as Lua sequences expect.
    lua_rawseti(L, -2, ++i);
  }
  return 1;
}

int Spine_GetAnimations(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  if (!node) return 0;
  return pushNames(L, node->getSkeletonData()->animations, [](const auto& a) { return a->name; });
}

int Spine_GetSkins(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  if (!node) return 0;
  return pushNames(L, node->getSkeletonData()->skins, [](const auto& s) { return s->getName(); });
}

int Spine_GetBones(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  if (!node) return 0;
  return pushNames(L, node->getSkeletonData()->bones, [](const auto& b) { return b.name; });
}

int Spine_GetSlots(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  if (!node) return 0;
  return pushNames(L, node->getSkeletonData()->slots, [](const auto& s) { return s.name; });
}

// Skin names from the sequence table at `index`; false when it is no table,
// holds anything else or more than a character is ever made of.
bool skinNames(lua_State* L, int index, std::vector<std::string>* out) {
  constexpr size_t kMaxParts = 256;
  if (!lua_istable(L, index)) return false;
  // A table with a hole may report a length that reaches past the hole; the nil read there is no
  // text, so such a list is refused.
  const size_t count = lua_objlen(L, index);
  if (count > kMaxParts) return false;
  for (size_t i = 1; i <= count; ++i) {
    lua_rawgeti(L, index, static_cast<int>(i));
    const bool isText = lua_type(L, -1) == LUA_TSTRING;
    if (isText) out->push_back(lua_tostring(L, -1));
    // Popped before the test below, so the stack is level again on the failing path too.
    lua_pop(L, 1);
    if (!isText) return false;
  }
  return true;
}

int Spine_SetSkins(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  std::vector<std::string> names;
  // Each step runs only if the one before it succeeded, so a list that was cut short by a bad
  // entry never reaches setSkins. An empty table is accepted and arrives there as an empty list.
  const bool done = node && skinNames(L, 2, &names) && node->setSkins(names);
  lua_pushboolean(L, done);
  return 1;
}

// Gives x, y and rotation, or no result at all. The values are the bone's own world fields and,
// unlike in Spine_GetSlotPos, are not converted by the node.
int Spine_GetBoneWorld(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  const char* name = script_args::text(L, 2);
  if (!node || !name) return 0;
  const engine::spine::Skeleton& skeleton = node->getSkeleton();
  const int bone = skeleton.findBone(name);
  // findBone marks a miss with a negative number, which has to be ruled out before it is used as
  // an index.
  if (bone < 0 || !skeleton.bones()[bone].active) return 0;
  const engine::spine::Bone& b = skeleton.bones()[bone];
  lua_pushnumber(L, b.worldX);
  lua_pushnumber(L, b.worldY);
  lua_pushnumber(L, b.worldRotationX());
  return 3;
}

int Spine_SetConstraintMix(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  const char* name = script_args::text(L, 2);
  bool done = false;
  if (node && name) {
    // Leaving out the third argument clears the mix set under this name, while a number sets one.
    // A 0 is such a number and does not clear.
    if (lua_isnoneornil(L, 3))
      done = node->clearConstraintMix(name);
    else
      done = node->setConstraintMix(name, static_cast<float>(script_args::number(L, 3)));
  }
  lua_pushboolean(L, done);
  return 1;
}

int Spine_SetBonePosition(lua_State* L) {
  SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1);
  const char* name = script_args::text(L, 2);
  bool done = false;
  if (node && name) {
    engine::spine::Skeleton& skeleton = node->getSkeleton();
    const int bone = skeleton.findBone(name);
    const double x = script_args::number(L, 3), y = script_args::number(L, 4);
    // Whether argument 3 is nil is asked before its number is considered, so a release does not
    // depend on what nil converts to. Otherwise both coordinates must be finite, and NaN or an
    // infinity gives false and changes nothing.
    if (lua_isnoneornil(L, 3))
      done = skeleton.releaseBonePosition(bone);
    else if (std::isfinite(x) && std::isfinite(y))
      done = skeleton.holdBonePosition(bone, static_cast<float>(x), static_cast<float>(y));
  }
  lua_pushboolean(L, done);
  return 1;
}

int Spine_ResetPhysics(lua_State* L) {
  if (SkeletonAnimation* node = script_args::object<SkeletonAnimation>(L, 1)) node->getSkeleton().resetPhysics();
  return 0;
}

// The scale belongs to the class and not to a node, so it reaches beyond any single skeleton.
// Calling it without an argument sets 1.
int Spin_SeteTimeScale(lua_State* L) {
  SkeletonAnimation::setGlobalTimeScale(static_cast<float>(script_args::number(L, 1, 1)));
  return 0;
}

int Create_DebugDrawNode(lua_State* L) {
  engine::Node* parent = script_args::object<engine::Node>(L, 1);
  // Without a parent nothing is created, since the new node would have nobody to hold it; the
  // script gets its echo and no node pointer.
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
  // A nil text leaves the box as it is; it does not empty it.
  if (box && text) box->freshText(text);
  return script_args::echo(L);
}

// Every descendant before its parent, the node last; kept on an explicit
// stack so that no depth of tree can exhaust the native one.
int SetSchedulerAndActionsState(lua_State* L) {
  engine::Node* root = script_args::object<engine::Node>(L, 1);
  if (!root) return script_args::echo(L);
  const bool pause = script_args::boolean(L, 2);
  // Each pair is a node and the index of its next child to visit. With root holding A and C, and A
  // holding B, the order of work is B, A, C, root.
  std::vector<std::pair<engine::Node*, size_t>> path{{root, 0}};
  while (!path.empty()) {
    auto& [node, next] = path.back();
    if (next < node->getChildren().size()) {
      // The index is raised before emplace_back, because the growth of the vector may move the
      // pairs and leave `node` and `next` dangling. The continue then fetches fresh references for
      // the new top.
      engine::Node* child = node->getChildren()[next++];
      path.emplace_back(child, 0);
      continue;
    }
    // Reached once the node has no further child to visit, so its descendants have been dealt with
    // already.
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
  label->enableStroke(*color, static_cast<float>(script_args::number(L, 3)), true);
  return script_args::echo(L);
}

int CreateStoryTalkClip(lua_State* L) {
  return pushCreated(L, StoryTalkClip::create(script_args::object<engine::Layer>(L, 1)));
}

int addClipChild(lua_State* L) {
  auto* clip = script_args::object<StoryTalkClip>(L, 1);
  if (!clip) return 0;
  // Only the clip is required; a node argument that is missing is handed on as null.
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
  // The setting goes to the handler and not to the layer. A call made before the layer is
  // registered for touches therefore has no effect and has to be repeated afterwards.
  if (auto* layer = script_args::object<engine::Layer>(L, 1))
    if (engine::TargetedTouchHandler* handler = engine::TouchDispatcher::getInstance()->findHandler(layer))
      handler->setSwallowsTouches(script_args::boolean(L, 2));
  return 0;
}

int SetNodeZOrder(lua_State* L) {
  // A node without a parent is skipped and the number is not remembered, so the order has to be
  // set after the node has been added.
  if (auto* node = script_args::object<engine::Node>(L, 1))
    if (node->getParent()) node->setLocalZOrder(script_args::integer(L, 2));
  return 0;
}

}  // namespace

// Replaces any runner set before. Passing an empty function turns DoVesionUpdate back into a call
// that does nothing.
void Script_UIBind::SetUpdateRunner(std::function<void()> runner) { updateRunner() = std::move(runner); }

// Needs CLuaFun::s_luaState to hold the state the scripts run on, so it has to be called after
// that state has been set up.
void Script_UIBind::Create() {
  using script_args::guarded;
  // The first column is the name scripts call, the second the function behind it. The names must
  // stay exactly as written, unusual spellings included, or existing scripts would find nil. A new
  // function has to be entered here as well, because defining it above does not make it visible to
  // Lua.
  static const script_args::Function functions[] = {
      {"setTextfiledHidden", guarded<setTextfiledHidden>},
      {"SetSchedulerAndActionsState", guarded<SetSchedulerAndActionsState>},
      {"CreateScrollView", guarded<CreateScrollView>},
      {"GetScrollViewSize", guarded<GetScrollViewSize>},
      {"SetCanTouchDown", guarded<SetCanTouchDown>},
      {"localStorageSetItem", guarded<localStorageSetItem>},
      {"localStorageGetItem", guarded<localStorageGetItem>},
      {"localStorageRemoveItem", guarded<localStorageRemoveItem>},
      {"setSpriteTexture", guarded<setSpriteTexture>},
      {"CreateClipView", guarded<CreateClipView>},
      {"CreateClipViewBySprite", guarded<CreateClipViewBySprite>},
      {"CreateMaskSprite", guarded<CreateMaskSprite>},
      {"CreateMaskedSprite", guarded<CreateMaskedSprite>},
      {"SpriteEnableMask", guarded<SpriteEnableMask>},
      {"SetSrcSpriteTex", guarded<SetSrcSpriteTex>},
      {"CreateColorFadingSprite", guarded<CreateColorFadingSprite>},
      {"ConvertSpriteToColorFadingSprite", guarded<ConvertSpriteToColorFadingSprite>},
      {"SpriteStartFading", guarded<SpriteStartFading>},
      {"SpriteRecoveryFading", guarded<SpriteRecoveryFading>},
      {"CreateFollowSprite", guarded<CreateFollowSprite>},
      {"SetTgaFollowSprite", guarded<SetTgaFollowSprite>},
      {"GetUTF8StringLen", guarded<GetUTF8StringLen>},
      {"GetUTF8CharAt", guarded<GetUTF8CharAt>},
      {"GetASCIILength", guarded<GetASCIILength>},
      {"ParseString", guarded<ParseString>},
      {"ParseStringCN", guarded<ParseStringCN>},
      {"CreateDuckScrollView", guarded<CreateDuckScrollView>},
      {"SetDuckScrollViewTouchClip", guarded<SetDuckScrollViewTouchClip>},
      {"SetDuckScrollBar", guarded<SetDuckScrollBar>},
      {"ScrollBarDragging", guarded<ScrollBarDragging>},
      {"CalcCurPage", guarded<CalcCurPage>},
      {"setCoeff", guarded<setCoeff>},
      {"JumpToPage", guarded<JumpToPage>},
      {"GetCurPage", guarded<GetCurPage>},
      {"SetDVLuaModuleName", guarded<SetDVLuaModuleName>},
      {"SetUNLuaModuleName", guarded<SetUNLuaModuleName>},
      {"SetIsCheckMoveOut", guarded<SetIsCheckMoveOut>},
      {"openCheckChildEnabled", guarded<openCheckChildEnabled>},
      {"CreateUnPagedScrollView", guarded<CreateUnPagedScrollView>},
      {"SetUnpagedScrollViewTouchClip", guarded<SetUnpagedScrollViewTouchClip>},
      {"SetUnpageScrollBar", guarded<SetUnpageScrollBar>},
      {"UnPagedScrollBarDragging", guarded<UnPagedScrollBarDragging>},
      {"SetLuaModuleName", guarded<SetUNLuaModuleName>},
      {"UnPagedSetToPos", guarded<UnPagedSetToPos>},
      {"UnPagedGetCurPos", guarded<UnPagedGetCurPos>},
      {"UnPagedSetToPosByIndex", guarded<UnPagedSetToPosByIndex>},
      {"CheckItemOutSideAndMove", guarded<CheckItemOutSideAndMove>},
      {"GetScrollDownPos", guarded<GetScrollDownPos>},
      {"IsScrollTouch", guarded<IsScrollTouch>},
      {"OpenMoveBack", guarded<OpenMoveBack>},
      {"SetTTFStroke", guarded<SetTTFStroke>},
      {"ShowEdgeUI", guarded<ShowEdgeUI>},
      {"ReplaceStringAll", guarded<ReplaceStringAll>},
      {"GetCurrentTime", guarded<GetCurrentTime>},
      {"CreateStoryTalkClip", guarded<CreateStoryTalkClip>},
      {"addClipChild", guarded<addClipChild>},
      {"PlayTalkFadeIn", guarded<PlayTalkFadeIn>},
      {"PlayTalkFadeOut", guarded<PlayTalkFadeOut>},
      {"SetTalkLuaModuleName", guarded<SetTalkLuaModuleName>},
      {"SetTalkBar", guarded<SetTalkBar>},
      {"ExitGame", guarded<ExitGame>},
      {"GetUdId", guarded<GetUdId>},
      {"StartShake", guarded<StartShake>},
      {"SetMaskFollowNode", guarded<SetMaskFollowNode>},
      {"SpriteSupportEffect", guarded<SpriteSupportEffect>},
      {"setSwallow", guarded<setSwallow>},
      {"IsUseAppStore", guarded<IsUseAppStore>},
      {"freshText", guarded<freshText>},
      {"App_ShowWebByUrl", guarded<App_ShowWebByUrl>},
      {"CreateAnmiSpine", guarded<CreateAnmiSpine>},
      {"PlaySpineAnimation", guarded<PlaySpineAnimation>},
      {"GetSpineAnimationLength", guarded<GetSpineAnimationLength>},
      {"SetSpineMix", guarded<SetSpineMix>},
      {"SetNodeZOrder", guarded<SetNodeZOrder>},
      {"Spine_BindSlot", guarded<Spine_BindSlot>},
      {"Spine_GetSlotPos", guarded<Spine_GetSlotPos>},
      {"Spine_GetSlotRelativePos", guarded<Spine_GetSlotRelativePos>},
      {"Spine_SetSkin", guarded<Spine_SetSkin>},
      {"Spine_GetAnimations", guarded<Spine_GetAnimations>},
      {"Spine_GetSkins", guarded<Spine_GetSkins>},
      {"Spine_GetBones", guarded<Spine_GetBones>},
      {"Spine_GetSlots", guarded<Spine_GetSlots>},
      {"Spine_SetSkins", guarded<Spine_SetSkins>},
      {"Spine_GetBoneWorld", guarded<Spine_GetBoneWorld>},
      {"Spine_SetConstraintMix", guarded<Spine_SetConstraintMix>},
      {"Spine_SetBonePosition", guarded<Spine_SetBonePosition>},
      {"Spine_ResetPhysics", guarded<Spine_ResetPhysics>},
      {"ClearSpineSkeletonCache", guarded<ClearSpineSkeletonCache>},
      {"Spin_SeteTimeScale", guarded<Spin_SeteTimeScale>},
      {"Create_DebugDrawNode", guarded<Create_DebugDrawNode>},
      {"Add_DebugDrawRect", guarded<Add_DebugDrawRect>},
      {"Clean_DebugDrawNode", guarded<Clean_DebugDrawNode>},
      {"combatSoundRegister", guarded<combatSoundRegister>},
      {"CacheSpineResources", guarded<CacheSpineResources>},
      {"DoVesionUpdate", guarded<DoVesionUpdate>},
      {"PlayGameMovie", guarded<PlayGameMovie>},
      {"changeIpAddrByNet", guarded<changeIpAddrByNet>},
  };
  script_args::registerGlobals(CLuaFun::s_luaState, functions);
}
