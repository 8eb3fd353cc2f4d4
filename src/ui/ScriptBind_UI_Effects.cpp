// The effect rows of the UI module: clip views, mask and colour-fading
// sprites, the follow sprite and the edge quads.
#include "src/ui/ScriptBind_UI.h"

#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "engine/script/ScriptArgs.h"
#include "src/effects/ClipView.h"
#include "src/effects/ClipViewBySprite.h"
#include "src/effects/EdgeUI.h"
#include "src/effects/EffectModules.h"
#include "src/effects/FollowSprite.h"
#include "src/effects/MultiEffectSprite.h"

namespace ui_bind {

namespace {

// Null when the argument is no MultiEffectSprite or the sprite gives no mask effect; callers test
// the one result for both cases.
EffectMask* maskOf(lua_State* L, int index) {
  MultiEffectSprite* sprite = script_args::object<MultiEffectSprite>(L, index);
  return sprite ? static_cast<EffectMask*>(sprite->GetEffectPtr(EFFECT_MASK)) : nullptr;
}

// Reads fixed places: the sprite from argument 1 and the effect's number from argument 2. The
// fading functions therefore take their own values from argument 3 on.
EffectFadingBase* fadingOf(lua_State* L) {
  MultiEffectSprite* sprite = script_args::object<MultiEffectSprite>(L, 1);
  return sprite ? sprite->GetFadingEffect(script_args::integer(L, 2)) : nullptr;
}

}  // namespace

// Hands back one value in any case, so a failed create reaches the script as a null pointer and
// not as a missing result.
int CreateClipView(lua_State* L) {
  const engine::Size size(script_args::floatNumber(L, 1), script_args::floatNumber(L, 2));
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
  // Hidden from the start, so that attaching it to the scene does not draw the mask picture
  // itself.
  sprite->setVisible(false);
  pushObject(L, sprite);
  return 1;
}

// Takes a texture object, not a file name. Without a texture or a sprite the script gets no
// result, which it reads as nil.
int CreateFollowSprite(lua_State* L) {
  engine::Texture2D* texture = script_args::object<engine::Texture2D>(L, 1);
  FollowSprite* sprite = texture ? FollowSprite::create(texture) : nullptr;
  if (!sprite) return 0;
  pushObject(L, sprite);
  return 1;
}

// Both sprites must be there before anything changes; the third argument is handed on as a flag.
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
  // The director holds one notification node. If it is already taken, the edge goes under it as a
  // child; otherwise the edge becomes that node itself. Replacing an existing one would take its
  // other children off the screen.
  if (engine::Node* notification = director->getNotificationNode())
    notification->addChild(edge);
  else
    director->setNotificationNode(edge);
  // A missing sprite is handed on as null, and the edge is in place by then either way.
  edge->SetSprites(script_args::object<engine::Sprite>(L, 1), script_args::object<engine::Sprite>(L, 2));
  return script_args::echo(L);
}

// A missing picture leaves the sprite as it was.
int setSpriteTexture(lua_State* L) {
  engine::Sprite* sprite = script_args::object<engine::Sprite>(L, 1);
  const char* file = script_args::text(L, 2);
  // The sprite object is initialised again in place, so the address the script holds and the
  // sprite's place in the scene stay the same.
  if (sprite && file) sprite->initWithFile(file);
  return script_args::echo(L);
}

int CreateMaskedSprite(lua_State* L) {
  const char* file = script_args::text(L, 1);
  engine::Sprite* mask = script_args::object<engine::Sprite>(L, 2);
  if (!file || !mask) return 0;
  // One bit for each effect, at the position given by the effect's number. Mask and grey fading
  // are set in all cases; a true third argument adds the soul effect.
  const int flags =
      (1 << EFFECT_MASK) | (1 << EFFECT_GRAY_FADING) | (script_args::boolean(L, 3) ? 1 << EFFECT_SOUL : 0);
  MultiEffectSprite* sprite = MultiEffectSprite::create(file, flags);
  if (!sprite) return 0;
  // The pointer is used without a test because the mask bit is set in the flags above. Dropping
  // that bit would break this line.
  static_cast<EffectMask*>(sprite->GetEffectPtr(EFFECT_MASK))->BindMask(mask);
  pushObject(L, sprite);
  return 1;
}

// Switches the mask through its flag and leaves the bound mask sprite as it is, so it can be
// switched on again without a new BindMask.
int SpriteEnableMask(lua_State* L) {
  EffectMask* mask = maskOf(L, 1);
  if (!mask) return 0;
  mask->m_enabled = script_args::boolean(L, 2);
  return script_args::echo(L);
}

// A second script name for setSpriteTexture, with the same arguments and result.
int SetSrcSpriteTex(lua_State* L) { return setSpriteTexture(L); }

// The second argument is the effect bit set, built as in CreateMaskedSprite: 1 shifted by the
// effect's number. A failure gives a null pointer here, where CreateMaskedSprite gives no result.
int CreateColorFadingSprite(lua_State* L) {
  const char* file = script_args::text(L, 1);
  pushObject(L, file ? MultiEffectSprite::create(file, script_args::integer(L, 2)) : nullptr);
  return 1;
}

int ConvertSpriteToColorFadingSprite(lua_State* L) {
  engine::Sprite* old = script_args::object<engine::Sprite>(L, 1);
  pushObject(L, MultiEffectSprite::replaceSprite(old, script_args::integer(L, 2)));
  return 1;
}

// Colour components are the low 8 bits of their integers.
int SpriteStartFading(lua_State* L) {
  EffectFadingBase* fading = fadingOf(L);
  if (!fading) return 0;
  // The mask wraps values out of range instead of limiting them: 300 becomes 44 and -1 becomes
  // 255.
  const engine::Color3B color(static_cast<uint8_t>(script_args::integer(L, 4) & 0xFF),
                              static_cast<uint8_t>(script_args::integer(L, 5) & 0xFF),
                              static_cast<uint8_t>(script_args::integer(L, 6) & 0xFF));
  // The add and multiply effects take the colour; for a fading effect of another kind both casts
  // give null and arguments 4 to 6 have no effect. The colour is set before the fading starts.
  if (auto* add = dynamic_cast<EffectAddColorFading*>(fading)) add->SetAddColor(color);
  if (auto* mul = dynamic_cast<EffectMulColorFading*>(fading)) mul->SetMulColor(color);
  fading->StartFading(script_args::floatNumber(L, 3));
  return script_args::echo(L);
}

// Arguments are the sprite, the effect's number and the float handed to RecoveryFading; no colour
// is read here.
int SpriteRecoveryFading(lua_State* L) {
  EffectFadingBase* fading = fadingOf(L);
  if (!fading) return 0;
  fading->RecoveryFading(script_args::floatNumber(L, 3));
  return script_args::echo(L);
}

// Anything but a live node clears the follow node.
int SetMaskFollowNode(lua_State* L) {
  if (EffectMask* mask = maskOf(L, 1)) mask->SetMaskMoveRelate(script_args::object<engine::Node>(L, 2));
  return 0;
}

// A missing sprite gives no result, which the script reads as nil, while an effect that is not
// supported gives false. Both fail a plain truth test in Lua.
int SpriteSupportEffect(lua_State* L) {
  MultiEffectSprite* sprite = script_args::object<MultiEffectSprite>(L, 1);
  if (!sprite) return 0;
  lua_pushboolean(L, sprite->SupportsEffect(script_args::integer(L, 2)));
  return 1;
}

}  // namespace ui_bind
