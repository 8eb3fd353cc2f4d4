// Skeletons drawn through the sprite batcher: the same pixels as drawing each
// node on its own, and one draw call per run of texture page, blend function
// and program across skeletons and the sprites between them.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/GLProgram.h"
#include "engine/render/SpriteBatcher.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/spine/Atlas.h"
#include "engine/spine/SkeletonAnimation.h"
#include "engine/spine/SkeletonJson.h"
#include "tests/render/FrameReadback.h"
#include "tests/unit/TestSupport.h"

using namespace engine;
using namespace engine::spine;

namespace {

// Two pages, one filtered linearly, one stored turned.
const char* const kAtlas = R"(%PAGE0%
size: 32, 16
filter: Linear, Linear
grain
  bounds: 0, 0, 16, 12
spots
  bounds: 16, 0, 12, 12

%PAGE1%
size: 32, 16
filter: Nearest, Nearest
bars
  bounds: 0, 0, 12, 16
  rotate: true
weave
  bounds: 16, 0, 16, 16
)";

// Six slots whose runs are: page 1 normal, page 0 additive (a mesh), page 0
// normal, page 1 multiply, page 0 screen, page 1 normal (a mesh weighted on
// two bones). The animation turns and moves the bones in steps, fades the
// mesh, hides a slot for a while and moves a slot down the draw order. At
// any time every outer edge runs along whole points and the nearest-filtered
// page shows each texel on 1, 2 or 4 pixels, so both ways of drawing round
// alike.
const char* const kMixed = R"({
  "skeleton": { "spine": "4.2.00" },
  "bones": [ { "name": "root" },
             { "name": "arm", "parent": "root", "x": 6, "rotation": 90 },
             { "name": "tip", "parent": "arm", "x": 10, "rotation": -90, "scaleX": 2 },
             { "name": "hip", "parent": "root" } ],
  "slots": [ { "name": "back", "bone": "root", "attachment": "back" },
             { "name": "glow", "bone": "arm", "attachment": "glow", "blend": "additive" },
             { "name": "body", "bone": "arm", "attachment": "body" },
             { "name": "shade", "bone": "tip", "attachment": "shade", "blend": "multiply" },
             { "name": "shine", "bone": "tip", "attachment": "shine", "blend": "screen", "color": "FFFFFFC0" },
             { "name": "skin", "bone": "root", "attachment": "skin" } ],
  "skins": [ { "name": "default", "attachments": {
    "back": { "back": { "path": "weave", "width": 16, "height": 16, "rotation": 90 } },
    "glow": { "glow": { "type": "mesh", "path": "spots", "uvs": [0.5, 0.5, 0, 0, 1, 0, 1, 1, 0, 1],
                        "triangles": [0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1],
                        "vertices": [0, 0, -6, 6, 6, 6, 6, -6, -6, -6] } },
    "body": { "body": { "path": "grain", "x": 4, "width": 14, "height": 10 } },
    "shade": { "shade": { "path": "bars", "width": 12, "height": 16 } },
    "shine": { "shine": { "path": "spots", "x": 2, "y": 3, "width": 8, "height": 8 } },
    "skin": { "skin": { "type": "mesh", "path": "weave", "uvs": [0, 1, 1, 1, 1, 0, 0, 0],
                        "triangles": [0, 1, 2, 2, 3, 0],
                        "vertices": [1, 0, -8, -8, 1,  1, 0, 8, -8, 1,  2, 0, 8, 8, 0.5, 3, 8, 8, 0.5,
                                     2, 0, -8, 8, 0.5, 3, -8, 8, 0.5] } } } } ],
  "animations": { "sway": {
    "bones": { "arm": { "rotate": [ { "curve": "stepped" }, { "time": 1, "value": 90, "curve": "stepped" }, { "time": 2 } ] },
               "tip": { "rotate": [ { "curve": "stepped" }, { "time": 0.5, "value": 180, "curve": "stepped" }, { "time": 2 } ] },
               "hip": { "translate": [ { "curve": "stepped" }, { "time": 0.8, "y": 32, "curve": "stepped" }, { "time": 2 } ] } },
    "slots": { "glow": { "alpha": [ { "value": 1 }, { "time": 2, "value": 0.2 } ] },
               "shade": { "attachment": [ { "time": 1.2, "name": null }, { "time": 1.6, "name": "shade" } ] } },
    "drawOrder": [ { "time": 0.6, "offsets": [ { "slot": "shine", "offset": -2 } ] }, { "time": 1.4 } ] } }
})";

// One region on page 0; on page 1 in the skin "other"; a mesh on page 0 in
// the skin "mesh".
const char* const kPlain = R"({
  "skeleton": { "spine": "4.2.00" },
  "bones": [ { "name": "root" } ],
  "slots": [ { "name": "body", "bone": "root", "attachment": "body" } ],
  "skins": [ { "name": "default", "attachments": { "body": { "body": { "path": "grain", "width": 12, "height": 10 } } } },
             { "name": "other", "attachments": { "body": { "body": { "path": "weave", "width": 16, "height": 16 } } } },
             { "name": "mesh", "attachments": { "body": { "body": {
               "type": "mesh", "path": "spots", "uvs": [0.5, 0.5, 0, 0, 1, 0, 1, 1, 0, 1],
               "triangles": [0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1], "vertices": [0, 0, -6, 6, 6, 6, 6, -6, -6, -6] } } } } ]
})";

// A plain slot, then one tinted with a dark colour: a two-colour run of its own.
const char* const kTinted = R"({
  "skeleton": { "spine": "4.2.00" },
  "bones": [ { "name": "root" } ],
  "slots": [ { "name": "body", "bone": "root", "attachment": "body" },
             { "name": "glow", "bone": "root", "attachment": "glow", "color": "ff8040ff", "dark": "402010" } ],
  "skins": [ { "name": "default", "attachments": {
    "body": { "body": { "path": "grain", "width": 12, "height": 10 } },
    "glow": { "glow": { "path": "grain", "x": 3, "width": 8, "height": 8 } } } } ]
})";

// A dark colour of black is the plain tint: drawn as a plain slot.
const char* const kDarkBlack = R"({
  "skeleton": { "spine": "4.2.00" },
  "bones": [ { "name": "root" } ],
  "slots": [ { "name": "body", "bone": "root", "attachment": "body", "dark": "000000" } ],
  "skins": [ { "name": "default", "attachments": { "body": { "body": { "path": "grain", "width": 12, "height": 10 } } } } ]
})";

// Draws nothing: a slot without attachment and a fully transparent region.
const char* const kEmpty = R"({
  "skeleton": { "spine": "4.2.00" },
  "bones": [ { "name": "root" } ],
  "slots": [ { "name": "none", "bone": "root" },
             { "name": "clear", "bone": "root", "attachment": "clear", "color": "FFFFFF00" } ],
  "skins": [ { "name": "default", "attachments": { "clear": { "clear": { "path": "grain", "width": 8, "height": 8 } } } } ]
})";

const char* const kOwnVertex = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
  gl_Position = CC_MVPMatrix * a_position;
  v_color = a_color;
  v_texCoord = a_texCoord;
}
)";
const char* const kOwnFragment = R"(
varying vec4 v_color;
varying vec2 v_texCoord;
void main() { gl_FragColor = v_color * texture2D(CC_Texture0, v_texCoord); }
)";

// Straight alpha: a function the skeleton pages never use.
constexpr BlendFunc kStraightAlpha{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};

// The blend functions of the slot blend modes on premultiplied pages.
BlendFunc pageBlend(BlendMode mode) {
  switch (mode) {
    case BlendMode::Normal: return {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    case BlendMode::Additive: return {GL_ONE, GL_ONE};
    case BlendMode::Multiply: return {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA};
    case BlendMode::Screen: return {GL_ONE, GL_ONE_MINUS_SRC_COLOR};
  }
  return {};
}

class SkeletonBatchTest : public HeadlessSceneTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openStage(160, 120));
    // Every texel differs and alpha varies, so a wrong texture point or blend shows.
    auto page = [](uint8_t seed) {
      return pixels(32, 16, [seed](int x, int y) {
        return Color4B(uint8_t(seed + 29 * x), uint8_t(seed * 5 + 47 * y), uint8_t(x * y * 7),
                       uint8_t(96 + (x * 13 + y * 31) % 160));
      });
    };
    // A folder of the test's own: tests run side by side.
    const std::string dir = folder.dir();
    ASSERT_TRUE(writePngAt(dir + "skelbatch_page0.png", 32, 16, page(20)));
    ASSERT_TRUE(writePngAt(dir + "skelbatch_page1.png", 32, 16, page(150)));
    std::string atlasText = kAtlas;
    atlasText.replace(atlasText.find("%PAGE0%"), 7, "skelbatch_page0.png");
    atlasText.replace(atlasText.find("%PAGE1%"), 7, "skelbatch_page1.png");
    test_support::writeFile(dir + "skelbatch.atlas", atlasText);
    atlas = Atlas::createFromFile(dir + "skelbatch.atlas");
    ASSERT_NE(atlas, nullptr);
    ASSERT_EQ(atlas->pages().size(), 2u);
    SkeletonJson reader(atlas.get());
    for (auto [json, out] : {std::pair{kMixed, &mixed}, std::pair{kPlain, &plain}, std::pair{kEmpty, &empty},
                             std::pair{kTinted, &tinted}, std::pair{kDarkBlack, &darkBlack}}) {
      *out = reader.readSkeletonData(json, "skelbatch.json");
      ASSERT_NE(*out, nullptr) << reader.getError();
    }
    // The engine's texture-and-colour stage as a second program: the same pixels, another batch.
    ownProgram = GLProgram::createWithByteArrays(kOwnVertex, kOwnFragment);
    ASSERT_NE(ownProgram, nullptr);
    ownProgram->setBatchable(true);
    ownProgram->retain();
  }
  void TearDown() override {
    SpriteBatcher::setEnabled(true);
    closeStage();
  }
  void releaseGLObjects() override {
    atlas.reset();
    if (ownProgram) ownProgram->release();
  }

  Texture2D* pageTexture(int page) const { return atlas->pages()[page].texture; }

  // One node per letter, in drawing order: A a skeleton on page 0, B the same
  // on page 1, G the same as a mesh, P the same with a program of its own,
  // M the six-run skeleton, E one that draws nothing, T a plain and a
  // two-colour slot, K a slot with a black dark colour, s and t
  // sprites on page 0 and 1, x a straight-alpha sprite on page 0, L a colour layer.
  std::vector<Node*> build(const std::string& letters) {
    std::vector<Node*> nodes;
    for (char c : letters) {
      Node* n = nullptr;
      if (c == 'A' || c == 'B' || c == 'G' || c == 'M' || c == 'E' || c == 'P' || c == 'T' || c == 'K') {
        SkeletonAnimation* s = SkeletonAnimation::createWithData(c == 'M'   ? mixed
                                                                 : c == 'E' ? empty
                                                                 : c == 'T' ? tinted
                                                                 : c == 'K' ? darkBlack
                                                                            : plain);
        if (c == 'B' || c == 'G') {
          EXPECT_TRUE(s->setSkin(c == 'B' ? "other" : "mesh"));
        }
        if (c == 'M') s->setAnimation(0, "sway", true);
        if (c == 'P') s->setShaderProgram(ownProgram);
        n = s;
      } else if (c == 's' || c == 't' || c == 'x') {
        Sprite* s = Sprite::createWithTexture(pageTexture(c == 't' ? 1 : 0));
        s->setTextureRect(Rect(2, 1, 10, 8));
        if (c == 'x') s->setBlendFunc(kStraightAlpha);
        n = s;
      } else if (c == 'L') {
        n = LayerColor::create(Color4B(40, 80, 120, 200), 12, 12);
      }
      EXPECT_NE(n, nullptr) << "letter " << c;
      if (!n) continue;
      n->setPosition(float(10 + nodes.size() * 7 % 140), float(10 + nodes.size() * 13 % 100));
      scene->addChild(n);
      nodes.push_back(n);
    }
    return nodes;
  }

  struct Calls {
    unsigned batched, single;
    Frame batchedFrame, singleFrame;
  };
  // The frame drawn in batches and node by node, with time standing still.
  Calls drawBothWays() {
    Calls out;
    out.batchedFrame = drawFrame(view, 0);
    out.batched = Director::getInstance()->getDrawCallsLastFrame();
    SpriteBatcher::setEnabled(false);
    out.singleFrame = drawFrame(view, 0);
    out.single = Director::getInstance()->getDrawCallsLastFrame();
    SpriteBatcher::setEnabled(true);
    return out;
  }

  test_support::TempFolder folder{"vantor-skeleton-batch"};
  std::unique_ptr<Atlas> atlas;
  std::shared_ptr<SkeletonData> mixed, plain, empty, tinted, darkBlack;
  GLProgram* ownProgram = nullptr;
};

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST_F(SkeletonBatchTest, DrawCallsBreakExactlyWhereTexturePageBlendOrProgramChange) {
  struct Case {
    const char* name;
    std::string letters;
    unsigned batched, single;
  };
  const Case cases[] = {
      {"100 nodes on one page", repeat("A", 100), 1, 100},
      {"50 on each page, one block each", repeat("A", 50) + repeat("B", 50), 2, 100},
      {"pages alternating", repeat("AB", 50), 100, 100},
      // Six runs each; the last of one node joins the first of the next.
      {"every blend mode in each of 10 nodes", repeat("M", 10), 51, 60},
      {"sprites around skeletons on their page", "sAsGAtBt", 2, 8},
      {"a straight-alpha sprite between", "AxA", 3, 3},
      {"skeletons that draw nothing", "sEEEs", 1, 2},
      {"only skeletons that draw nothing", "EE", 0, 0},
      {"a skeleton with a program of its own between", "APPA", 3, 4},
      {"a colour layer between", "ALA", 3, 3},
      // The two-colour run draws alone; the plain slot before it joins the batch.
      {"a two-colour slot between", "ATA", 3, 4},
      {"a black dark colour batches as plain", "AKA", 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene->removeAllChildren();
    build(c.letters);
    const Calls calls = drawBothWays();
    EXPECT_EQ(calls.batched, c.batched);
    EXPECT_EQ(calls.single, c.single);
  }
}

TEST_F(SkeletonBatchTest, ManySkeletonsAndSpritesMatchNodeByNodeDrawingByteForByte) {
  struct Mix {
    const char* name;
    std::string kinds;  // drawn from at random
    int nodes;
    uint32_t markerPages;  // a sprite bound to some skeletons' slot takes one of these pages
  };
  const Mix mixes[] = {
      {"every kind", "MMMMAAABBGPEsstx", 400, 2},
      // More vertices than one call can address, meshes among the quads.
      {"one run past the 16-bit indices", "AGs", 20000, 1},
      {"two-colour slots among plain ones", "AATKGs", 300, 2},
  };
  for (const Mix& mix : mixes) {
    SCOPED_TRACE(mix.name);
    scene->removeAllChildren();
    SceneRandom next(2024);
    std::string letters;
    for (int i = 0; i < mix.nodes; ++i) letters += mix.kinds[next(uint32_t(mix.kinds.size()))];
    const std::vector<Node*> nodes = build(letters);
    // Whole points, quarter turns, even scales, mirrors: no outer edge passes
    // through a pixel centre, where the batch's world-space vertices and the
    // matrices of node-by-node drawing could round to different sides (as for
    // sprites, the two may differ in the last bit elsewhere).
    for (Node* n : nodes) {
      n->setPosition(float(next(160)), float(next(120)));
      n->setRotation(float(next(4) * 90));
      const float scale = next(2) ? 1.f : 2.f;
      n->setScaleX(next(2) ? scale : -scale);
      n->setScaleY(next(2) ? scale : -scale);
      n->setColor(Color3B(uint8_t(128 + next(128)), uint8_t(next(256)), 255));
      n->setOpacity(uint8_t(64 + next(192)));
      if (auto* s = dynamic_cast<SkeletonAnimation*>(n)) {
        // Spread over the animation: turned bones, faded and hidden slots, the other draw order.
        s->update(float(next(200)) / 100.f);
        if (s->getSkeleton().findSlot("body") >= 0 && next(8) == 0) {
          Sprite* marker = Sprite::createWithTexture(pageTexture(int(next(mix.markerPages))));
          marker->setTextureRect(Rect(4, 4, 4, 4));
          EXPECT_TRUE(s->bindNodeToSlot("body", marker, true));
        }
      }
    }
    const Calls calls = drawBothWays();

    // What each node drew, in order: a call ends where program, texture or
    // blend function change, or where its vertices would pass the 16-bit indices.
    struct Draw {
      GLProgram* program;
      GLuint texture;
      BlendFunc blend;
      size_t vertices;
      bool alone;  // a two-colour run: its own call
    };
    std::vector<Draw> draws;
    auto addSprite = [&draws](Node* n) {
      auto* sprite = static_cast<Sprite*>(n);
      draws.push_back({sprite->getShaderProgram(), sprite->getTexture()->getName(), sprite->getBlendFunc(), 4, false});
    };
    for (Node* n : nodes) {
      auto* s = dynamic_cast<SkeletonAnimation*>(n);
      if (!s) {
        addSprite(n);
        continue;
      }
      for (const BatchRun& run : s->getBatch().runs())
        if (run.indexCount > 0)
          draws.push_back({s->getShaderProgram(), run.texture->getName(), pageBlend(run.blend), run.vertexCount,
                           run.twoColor});
      for (Node* child : s->getChildren()) addSprite(child);
    }
    unsigned expected = 0;
    size_t callVertices = 0;
    for (size_t i = 0; i < draws.size(); ++i) {
      const bool sameKey = i > 0 && !draws[i].alone && !draws[i - 1].alone && draws[i].program == draws[i - 1].program &&
                           draws[i].texture == draws[i - 1].texture && draws[i].blend == draws[i - 1].blend;
      if (!sameKey || callVertices + draws[i].vertices > SpriteBatcher::kMaxVerticesPerCall) {
        ++expected;
        callVertices = 0;
      }
      callVertices += draws[i].vertices;
    }
    EXPECT_EQ(calls.batched, expected);
    EXPECT_EQ(calls.single, draws.size());
    ASSERT_EQ(calls.batchedFrame.rgba.size(), calls.singleFrame.rgba.size());
    size_t differing = 0;
    for (size_t p = 0; p < calls.batchedFrame.rgba.size(); p += 4)
      differing +=
          !std::equal(&calls.batchedFrame.rgba[p], &calls.batchedFrame.rgba[p] + 4, &calls.singleFrame.rgba[p]);
    EXPECT_EQ(differing, 0u) << "pixels differ between batched and node-by-node drawing";
  }
}

}  // namespace
