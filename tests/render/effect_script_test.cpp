// The effect sprite script functions over a real script state and the
// headless GL view: results, what they change, and every kind of bad
// argument (nil, wrong kinds, out-of-range numbers, released sprites).
#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/ObjectRegistry.h"
#include "engine/io/FileUtils.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLView.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/script/LuaEngine.h"
#include "src/effects/EffectModules.h"
#include "src/effects/MultiEffectSprite.h"
#include "src/script/LuaFun.h"
#include "src/ui/Script_UIBind.h"

using namespace engine;

namespace {

// Fixture that gives each test its own headless GL view, running scene and script state. Tests act
// through script globals: Run() executes a chunk, Eval() reads an expression back as text, and
// Global() turns a global's pointer into an engine object to check from C++.
class EffectScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view = GLView::createHeadless(640, 360);
    ASSERT_NE(view, nullptr) << "no headless EGL context";
    // The fixture's own reference, given back in TearDown() only after the director and the caches
    // are gone, so the view outlives what was built on it.
    view->retain();
    Director::getInstance()->setOpenGLView(view);
    FileUtils::getInstance()->setSearchPaths({std::string(EFFECT_FIXTURES) + "/flat/"});
    scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
    LuaEngine::getInstance()->reload();
    // Stack and state are fetched after reload(), so the tests work on the ones it leaves in
    // place.
    stack = LuaEngine::getInstance()->getLuaStack();
    L = stack->getLuaState();
    // Set before Script_UIBind::Create(), which is handed no state of its own.
    CLuaFun::s_luaState = L;
    Script_UIBind::Create();
    // The scene and a plain sprite in it, as the scripts would hold them.
    lua_pushlightuserdata(L, static_cast<Ref*>(scene));
    // The pointer was cast to Ref* before the push, because a light userdata carries a bare
    // address and no type; whoever reads it back has to start from the same base class.
    lua_setglobal(L, "scene");
  }
  // Runs even when an assertion ended SetUp() early, hence the null test on view. The order
  // matters: script state and director go first, then the pool is drained of what they left, then
  // the caches go while the view still exists. The last clear() drains whatever releasing the view
  // put into the pool.
  void TearDown() override {
    CLuaFun::s_luaState = nullptr;
    LuaEngine::destroyInstance();
    Director::destroyInstance();
    AutoreleasePool::getInstance()->clear();
    TextureCache::destroyInstance();
    GLProgramCache::destroyInstance();
    FileUtils::destroyInstance();
    if (view) view->release();
    AutoreleasePool::getInstance()->clear();
  }
  // The assertion returns from Run() only: after a script error the calling test goes on, with the
  // failing code in its report.
  void Run(const std::string& code) { ASSERT_EQ(stack->executeString(code), 0) << code; }
  // The value travels through the script global "result". tostring() raises an error when the
  // expression yields no value at all, so calls expected to return nothing are wrapped in
  // select('#', ...), which gives their result count. The text is copied before the pop, since Lua
  // may free the string once it is off the stack.
  std::string Eval(const std::string& expression) {
    Run("result = tostring(" + expression + ")");
    lua_getglobal(L, "result");
    std::string value = lua_tostring(L, -1);
    lua_pop(L, 1);
    return value;
  }
  // The address is looked up in the registry before it is used as an object, so a global that
  // still holds a released sprite gives nullptr instead of a dangling pointer. A global that is no
  // userdata reads as a null address.
  template <class T>
  T* Global(const char* name) {
    lua_getglobal(L, name);
    void* p = lua_touserdata(L, -1);
    lua_pop(L, 1);
    return ObjectRegistry::find<T>(p);
  }
  // Keeps a sprite of the script alive across the frames of the test.
  MultiEffectSprite* Keep(const char* name) {
    // The script holds a bare address and no reference. As a child of the scene the sprite
    // survives the draining of the autorelease pool.
    auto* sprite = Global<MultiEffectSprite>(name);
    if (sprite) scene->addChild(sprite);
    return sprite;
  }
  // The caller picks the time step, so fade factors come out as exact numbers whatever the
  // machine's speed.
  void frame(float dt) { Director::getInstance()->mainLoop(dt); }

  GLView* view = nullptr;
  Scene* scene = nullptr;
  LuaStack* stack = nullptr;
  lua_State* L = nullptr;
};

TEST_F(EffectScriptTest, CreateAndAskForEffects) {
  Run("s = CreateColorFadingSprite('soul.png', 0x184) null = CreateColorFadingSprite(nil, 4)");
  MultiEffectSprite* s = Keep("s");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetEffectFlags(), 0x184);
  // A failed create hands back a userdata with a null pointer, not nil. A script testing for nil
  // would miss it, so the checks compare with this stored null.
  EXPECT_EQ(Eval("type(null)"), "userdata");
  EXPECT_EQ(Eval("CreateColorFadingSprite('missing.png', 4) == null"), "true");
  EXPECT_EQ(Eval("SpriteSupportEffect(s, 0x80)"), "true");
  EXPECT_EQ(Eval("SpriteSupportEffect(s, 0x100)"), "true") << "bits above 0x80 are kept";
  // 0x184 is 0x100 + 0x80 + 0x04, so bit 0x01 is absent.
  EXPECT_EQ(Eval("SpriteSupportEffect(s, 0x01)"), "false");
  // -1 has every bit set, which asks for all modules together.
  Run("m = CreateColorFadingSprite('soul.png', -1)");
  EXPECT_EQ(Keep("m")->GetEffectFlags(), -1);
  EXPECT_NE(Global<MultiEffectSprite>("m")->getShaderProgram(), nullptr) << "every module at once";
}

TEST_F(EffectScriptTest, FadesThroughTheScript) {
  Run("s = CreateColorFadingSprite('soul.png', 0x1F)");
  MultiEffectSprite* s = Keep("s");
  ASSERT_NE(s, nullptr);
  // 300 is taken to its low 8 bits; the call hands back its last argument.
  EXPECT_EQ(Eval("SpriteStartFading(s, 1, 0.5, 300, 0, 0)"), "0");
  auto* add = static_cast<EffectAddColorFading*>(s->GetEffectPtr(EFFECT_ADD_COLOR_FADING));
  EXPECT_EQ(add->GetAddColor(), Color3B(44, 0, 0));
  // Rate is the inverse of the duration: 1 / 0.5 s = 2 per second.
  EXPECT_FLOAT_EQ(add->GetRate(), 2.f);
  // The low 8 bits of -1, 256 and 511 are 255, 0 and 255. A duration of 0 puts the factor at 1 at
  // once, with no frame in between.
  Run("SpriteStartFading(s, 3, 0, -1, 256, 511)");
  auto* mul = static_cast<EffectMulColorFading*>(s->GetEffectPtr(EFFECT_MUL_COLOR_FADING));
  EXPECT_EQ(mul->GetMulColor(), Color3B(255, 0, 255));
  EXPECT_FLOAT_EQ(mul->GetFactor(), 1.f);
  frame(0.25f);
  // 0.25 s at rate 2 brings the factor from 0 to 0.5, the starting point of the recovery below.
  EXPECT_FLOAT_EQ(add->GetFactor(), 0.5f);
  EXPECT_EQ(Eval("SpriteRecoveryFading(s, 1, 1)"), "1");
  // Recovery runs from the factor reached so far down to 0 in the given time: 0.5 over 1 s is -0.5
  // per second.
  EXPECT_FLOAT_EQ(add->GetRate(), -0.5f);
  // A duration of 0 works in this direction too: the factor drops to 0 without a frame.
  Run("SpriteRecoveryFading(s, 3, 0)");
  EXPECT_FLOAT_EQ(mul->GetFactor(), 0.f);
  // The soul fade is started without colour arguments.
  Run("SpriteStartFading(s, 0, 0)");
  EXPECT_FLOAT_EQ(static_cast<EffectSoul*>(s->GetEffectPtr(EFFECT_SOUL))->GetFactor(), 1.f);

  // No fading module in the slot, or no slot: no result and nothing changes.
  for (const char* call : {"SpriteStartFading(s, 4, 1, 1, 2, 3)", "SpriteStartFading(s, 7, 1)",
                           "SpriteStartFading(s, 8, 1)", "SpriteStartFading(s, -1, 1)",
                           "SpriteStartFading(s, 1e12, 1)", "SpriteRecoveryFading(s, 5, 1)",
                           "SpriteStartFading(nil, 1, 1)", "SpriteRecoveryFading(scene, 1, 1)"})
    EXPECT_EQ(Eval(std::string("select('#', ") + call + ")"), "0") << call;
  // Still the rate of the recovery above, so none of the refused calls reached this module.
  EXPECT_FLOAT_EQ(add->GetRate(), -0.5f);
}

TEST_F(EffectScriptTest, MaskedSpritesAndTheirFollowNode) {
  Run("mask = CreateColorFadingSprite('soul.png', 0) ms = CreateMaskedSprite('soul.png', mask, true)"
      " mg = CreateMaskedSprite('soul.png', mask)");
  Keep("mask");
  MultiEffectSprite* ms = Keep("ms");
  ASSERT_NE(ms, nullptr);
  // The third argument adds bit 0x01: 0x84 without it, 0x85 with it.
  EXPECT_EQ(ms->GetEffectFlags(), 0x85);
  EXPECT_EQ(Keep("mg")->GetEffectFlags(), 0x84);
  auto* mask = static_cast<EffectMask*>(ms->GetEffectPtr(EFFECT_MASK));
  EXPECT_EQ(mask->GetMaskSprite(), Global<Sprite>("mask"));
  for (const char* call : {"CreateMaskedSprite('soul.png', nil, true)", "CreateMaskedSprite('soul.png', scene)",
                           "CreateMaskedSprite('missing.png', mask)", "CreateMaskedSprite(nil, mask)"})
    EXPECT_EQ(Eval(std::string("select('#', ") + call + ")"), "0") << call;

  EXPECT_EQ(Eval("SpriteEnableMask(ms, false)"), "false");
  EXPECT_FALSE(mask->m_enabled);
  // A number counts as true here, as it does in Lua conditions.
  Run("SpriteEnableMask(ms, 1)");
  EXPECT_TRUE(mask->m_enabled);
  // The mask sprite itself was created with flags 0.
  EXPECT_EQ(Eval("select('#', SpriteEnableMask(mask, true))"), "0") << "no mask module";

  Run("SetMaskFollowNode(ms, scene)");
  EXPECT_EQ(mask->GetFollowNode(), scene);
  // A wrong kind of argument clears the node that was set before; it does not leave the old one in
  // place.
  EXPECT_EQ(Eval("select('#', SetMaskFollowNode(ms, 'not a node'))"), "0");
  EXPECT_EQ(mask->GetFollowNode(), nullptr);
  // The node is set again first, so that the null seen afterwards is the work of the nil call.
  Run("SetMaskFollowNode(ms, scene) SetMaskFollowNode(ms, nil)");
  EXPECT_EQ(mask->GetFollowNode(), nullptr);
  // A sprite without a mask module and a nil sprite: Run() checks only that neither raises a
  // script error.
  Run("SetMaskFollowNode(mask, scene) SetMaskFollowNode(nil, scene)");
}

TEST_F(EffectScriptTest, ConvertTakesThePlaceOfTheOldSprite) {
  Sprite* before = Sprite::create("soul.png");
  Sprite* old = Sprite::create("soul.png");
  Sprite* after = Sprite::create("soul.png");
  // The old sprite stands between two others, so its replacement has to land at index 1 and not
  // merely at the end.
  for (Sprite* s : {before, old, after}) scene->addChild(s);
  // Anchor, position and scale differ from their defaults and between x and y, so a value left out
  // or swapped would show.
  old->setAnchorPoint(Vec2(0.25f, 0.75f));
  old->setPosition(30, 40);
  old->setScaleX(2);
  old->setScaleY(0.5f);
  // Conversion takes the sprite out of the scene, which held it; this reference keeps it alive for
  // the comparisons and the second conversion below.
  old->retain();
  lua_pushlightuserdata(L, static_cast<Ref*>(old));
  lua_setglobal(L, "old");
  Run("new = ConvertSpriteToColorFadingSprite(old, 4)");
  auto* converted = Global<MultiEffectSprite>("new");
  ASSERT_NE(converted, nullptr);
  EXPECT_EQ(old->getParent(), nullptr);
  ASSERT_EQ(scene->getChildrenCount(), 3u);
  EXPECT_EQ(scene->getChildren()[1], converted);
  EXPECT_EQ(converted->getTexture(), old->getTexture());
  EXPECT_EQ(converted->getAnchorPoint(), Vec2(0.25f, 0.75f));
  EXPECT_EQ(converted->getPosition(), Vec2(30, 40));
  EXPECT_EQ(converted->getScaleX(), 2.f);
  EXPECT_EQ(converted->getScaleY(), 0.5f);
  EXPECT_EQ(converted->GetEffectFlags(), 4);

  // Without a parent, or without a sprite: a null pointer and no change.
  Run("null = CreateColorFadingSprite(nil, 0)");
  // The first conversion left the old sprite without a parent, so there is no place to take over.
  EXPECT_EQ(Eval("ConvertSpriteToColorFadingSprite(old, 4) == null"), "true");
  EXPECT_EQ(Eval("ConvertSpriteToColorFadingSprite(nil, 4) == null"), "true");
  EXPECT_EQ(Eval("ConvertSpriteToColorFadingSprite(scene, 4) == null"), "true");
  EXPECT_EQ(scene->getChildrenCount(), 3u);
  old->release();
}

TEST_F(EffectScriptTest, SetSpriteTextureReinitialises) {
  Run("s = CreateColorFadingSprite('soul.png', 4)");
  MultiEffectSprite* s = Keep("s");
  // The texture is taken anew from the file, the program stays its kind's.
  Run("g = CreateColorFadingSprite('soul.png', 4)");
  GLProgram* grey = Keep("g")->getShaderProgram();
  ASSERT_NE(grey, nullptr);
  // Two sprites with equal flags share one program object, which lets the checks below compare
  // pointers.
  EXPECT_EQ(s->getShaderProgram(), grey);
  // Emptied first, so a texture found afterwards must come from the script call.
  s->setTexture(nullptr);
  EXPECT_EQ(Eval("setSpriteTexture(s, 'soul.png')"), "soul.png");
  EXPECT_EQ(s->getShaderProgram(), grey);
  Texture2D* texture = s->getTexture();
  EXPECT_NE(texture, nullptr);
  // Three refusals in one chunk: a file that does not exist, a nil name and a nil sprite. Program
  // and texture are then compared with the pointers taken before.
  Run("setSpriteTexture(s, 'missing.png') SetSrcSpriteTex(s, nil) setSpriteTexture(nil, 'soul.png')");
  EXPECT_EQ(s->getShaderProgram(), grey) << "a missing picture changes nothing";
  EXPECT_EQ(s->getTexture(), texture);
  EXPECT_EQ(Eval("SetSrcSpriteTex(s, 'soul.png')"), "soul.png");
  EXPECT_NE(s->getTexture(), nullptr);
}

// Every function with no arguments, nil, each wrong kind, numbers out of
// range and a sprite that has been released: no script error, and a result
// only where the function always gives one.
TEST_F(EffectScriptTest, BadArgumentsNeverFail) {
  // Not passed to Keep(), so draining the pool releases it while the script global goes on holding
  // its old address.
  Run("dead = CreateColorFadingSprite('soul.png', 0xFF)");
  AutoreleasePool::getInstance()->clear();
  EXPECT_EQ(Global<MultiEffectSprite>("dead"), nullptr);
  // The first loop pads each argument list with nils to six and accepts any result, as long as
  // pcall() catches no error. The second counts results, calling twice because a table's length is
  // unreliable when results are nil. Chunks from loadstring() see globals only, so the local null
  // is compared outside them. Failures are gathered into one string, so a single run names every
  // failing call.
  Run(R"lua(
    local names = { "setSpriteTexture", "CreateMaskedSprite", "SpriteEnableMask", "SetSrcSpriteTex",
      "CreateColorFadingSprite", "ConvertSpriteToColorFadingSprite", "SpriteStartFading",
      "SpriteRecoveryFading", "SetMaskFollowNode", "SpriteSupportEffect" }
    local args = { {}, { nil }, { "text" }, { 12 }, { {} }, { true }, { dead }, { scene },
      { dead, 1, 1, 1, 1, 1 }, { scene, 1e300, -1e300, 0/0 }, { dead, dead, dead }, { 0/0, 1/0, -1/0 } }
    failures = {}
    for _, name in ipairs(names) do
      for i, a in ipairs(args) do
        local ok, err = pcall(_G[name], unpack(a, 1, 6))
        if not ok then failures[#failures + 1] = name .. " #" .. i .. ": " .. tostring(err) end
      end
    end
    -- A released sprite, the scene (no effect sprite) and a text are each
    -- what nil is: the same count of results, and a null pointer for the two
    -- that always give one.
    local results = { setSpriteTexture = 1, CreateMaskedSprite = 0, SpriteEnableMask = 0, SetSrcSpriteTex = 1,
      CreateColorFadingSprite = 1, ConvertSpriteToColorFadingSprite = 1, SpriteStartFading = 0,
      SpriteRecoveryFading = 0, SetMaskFollowNode = 0, SpriteSupportEffect = 0 }
    local null = CreateColorFadingSprite(nil, 0)
    for _, name in ipairs(names) do
      for _, missing in ipairs({ "nil", "dead", "scene", "'text'" }) do
        local call = loadstring("return " .. name .. "(" .. missing .. ", 1, 1, 1, 2, 3)")
        local out = { call() }
        local count = select("#", call())
        if count ~= results[name] then
          failures[#failures + 1] = name .. "(" .. missing .. "): " .. count .. " results"
        elseif (name == "CreateColorFadingSprite" or name == "ConvertSpriteToColorFadingSprite") and
               missing ~= "'text'" and out[1] ~= null then
          failures[#failures + 1] = name .. "(" .. missing .. "): not a null pointer"
        end
      end
    end
    failures = table.concat(failures, "; ")
  )lua");
  EXPECT_EQ(Eval("failures"), "");
  // The scene was itself passed as a wrong argument many times; it must still get through a frame.
  frame(1.f / 60);
}

}  // namespace
