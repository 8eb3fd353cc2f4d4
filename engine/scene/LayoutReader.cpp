/*
 * Turns a JSON layout into a tree of scene nodes. load checks the file's size and reads it,
 * buildTree parses the text, and a Builder walks the document recursively: create makes a node by
 * its type, apply sets the common properties, then the children are built and added. The first
 * failure returns nullptr up through the levels, and its message carries the path of the node
 * concerned. The node count and the label budget live in the Builder, so each layout needs a new
 * one.
 */
#include "engine/scene/LayoutReader.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/NumberConversion.h"
#include "engine/base/RefPtr.h"
#include "engine/io/FileUtils.h"
#include "engine/io/Json.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/ControlButton.h"
#include "engine/scene/LabelTTF.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"

namespace engine {

namespace {

// A number as a finite float; `fallback` for NaN, infinities and numbers
// beyond a float's range.
float finite(double v, float fallback) {
  const float f = saturateToFloat(v);
  return std::isfinite(f) ? f : fallback;
}

// Accepts exactly two numbers; otherwise it returns false and leaves the outputs unset, so callers
// must test the result before using them. A number that finite() rejects becomes 0.
bool pair(const json::Value& v, float* a, float* b) {
  const auto& items = v.items();
  if (items.size() != 2 || !items[0].isNumber() || !items[1].isNumber()) return false;
  *a = finite(items[0].number(), 0);
  *b = finite(items[1].number(), 0);
  return true;
}

class Builder {
 public:
  explicit Builder(std::string* error) : m_error(error) {}

  // parent: the parent's path; index: the place among its siblings (-1 for the root).
  Node* build(const json::Value& v, const std::string& parent, int index) {
    // Falls back from the name to the type, then to "Node". An unnamed first Sprite under a root
    // named "hud" becomes "/hud/Sprite[0]"; the index is its place in the JSON list, not in z
    // order.
    std::string path = parent + "/" + v["name"].stringOr(v["type"].stringOr("Node"));
    if (index >= 0) path += "[" + std::to_string(index) + "]";
    if (!v.isObject()) return fail(path, "a node must be an object");
    // Counts before testing, so with a limit of 10000 the 10000th node still passes and the next
    // one fails the load.
    if (++m_count > LayoutReader::kMaxNodes) return fail(path, "more than the layout's limit of nodes");
    Node* node = create(v, path);
    if (!node) return nullptr;
    RefPtr<Node> keep(node);
    if (!apply(v, node, path)) return nullptr;
    int place = 0;
    for (const json::Value& c : v["children"].items()) {
      Node* child = build(c, path, place++);
      if (!child) return nullptr;
      // addChild overwrites the child's z order and tag, so the values that apply() stored are
      // passed back in.
      node->addChild(child, child->getLocalZOrder(), child->getTag());
    }
    return node;
  }

 private:
  Node* fail(const std::string& where, const std::string& what) {
    // Keeps the first message if another failure is reported later.
    if (m_error && m_error->empty()) *m_error = where + ": " + what;
    return nullptr;
  }

  // A sprite of "frame" or "picture"; nullptr (reported) when it names neither or is missing.
  Sprite* sprite(const json::Value& v, const std::string& where, bool required) {
    // "frame" wins when both keys are given; "picture" is then not looked at.
    if (v["frame"].isString()) {
      SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(v["frame"].string());
      // fail() returns a null Node*, so the cast only changes the pointer's type.
      if (!frame) return static_cast<Sprite*>(fail(where, "no sprite frame \"" + v["frame"].string() + "\""));
      return Sprite::createWithSpriteFrame(frame);
    }
    if (v["picture"].isString()) {
      Sprite* s = Sprite::create(v["picture"].string());
      if (!s) return static_cast<Sprite*>(fail(where, "no picture \"" + v["picture"].string() + "\""));
      return s;
    }
    if (required) return static_cast<Sprite*>(fail(where, "a sprite needs a \"frame\" or a \"picture\""));
    return nullptr;
  }

  Node* create(const json::Value& v, const std::string& where) {
    const std::string type = v["type"].stringOr("Node");
    if (type == "Node") return Node::create();
    if (type == "Layer") return Layer::create();
    // Opaque white until apply() sets "color" and "opacity".
    if (type == "LayerColor") return LayerColor::create(Color4B(255, 255, 255, 255));
    if (type == "Sprite") return sprite(v, where, true);
    if (type == "Menu") return Menu::create();
    if (type == "MenuItem") return MenuItem::create();
    if (type == "ControlButton") {
      Sprite* background = sprite(v, where, false);
      // A null background has two meanings: no picture was asked for, which is fine, or a named
      // one was missing. The second has already been reported by sprite(), so the failure is only
      // passed on.
      if (!background && (v["frame"].isString() || v["picture"].isString())) return nullptr;
      return ControlButton::create(background);
    }
    if (type == "Label") {
      const std::string align = v["align"].stringOr("center");
      const TextHAlignment h = align == "left"    ? TextHAlignment::LEFT
                               : align == "right" ? TextHAlignment::RIGHT
                                                  : TextHAlignment::CENTER;
      // The label clamps what passes its own bounds, with a log line.
      const double size = v["fontSize"].number(20);
      // Created empty so that fill() can set the box before the text. A size that is zero,
      // negative or not finite becomes 20, and one above 1e6 is cut to 1e6 before the narrowing to
      // float.
      LabelTTF* label = LabelTTF::create("", v["font"].string(),
                                         std::isfinite(size) && size > 0 ? float(std::min(size, 1e6)) : 20.f, h);
      if (!label) return fail(where, "no font for the label");
      float w, hgt;
      const bool boxed = pair(v["dimensions"], &w, &hgt);
      fill(label, v["text"].string(), boxed ? Size(w, hgt) : Size(), where);
      return label;
    }
    return fail(where, "unknown node type \"" + type + "\"");
  }

  // Runs after create(), so a "size" here replaces the size the node was created with. A scalar or
  // pair of the wrong type is skipped and leaves the node's value alone; only a malformed "color"
  // or "children" fails the load.
  bool apply(const json::Value& v, Node* node, const std::string& where) {
    float a, b;
    if (v["name"].isString()) node->setName(v["name"].string());
    if (v["tag"].isNumber()) node->setTag(truncateToInt32(v["tag"].number()));
    if (v["z"].isNumber()) node->setLocalZOrder(truncateToInt32(v["z"].number()));
    if (pair(v["size"], &a, &b)) node->setContentSize(Size(a, b));
    if (pair(v["anchor"], &a, &b)) node->setAnchorPoint(Vec2(a, b));
    if (pair(v["position"], &a, &b)) node->setPosition(a, b);
    if (v["scale"].isNumber()) node->setScale(finite(v["scale"].number(), 1));
    if (v["rotation"].isNumber()) node->setRotation(finite(v["rotation"].number(), 0));
    if (v["visible"].isBoolean()) node->setVisible(v["visible"].boolean());
    if (v["opacity"].isNumber()) node->setOpacity(saturate<uint8_t>(v["opacity"].number()));
    const auto& color = v["color"].items();
    if (color.size() == 3)
      node->setColor(Color3B(saturate<uint8_t>(color[0].number()), saturate<uint8_t>(color[1].number()),
                             saturate<uint8_t>(color[2].number())));
    else if (!v["color"].isNull())
      return fail(where, "\"color\" must be [r, g, b]") != nullptr;
    // Checked here, before build() walks the list, so that a wrong type is reported instead of
    // passing for an empty list. fail() gives nullptr, so the comparison yields false.
    if (!v["children"].isNull() && !v["children"].isArray())
      return fail(where, "\"children\" must be a list") != nullptr;
    return true;
  }

  static long long pixelsOf(LabelTTF* label) {
    Texture2D* texture = label->getTexture();
    // Widened before multiplying, so the product is computed in 64 bits. A label without a texture
    // costs nothing.
    return texture ? static_cast<long long>(texture->getPixelsWide()) * texture->getPixelsHigh() : 0;
  }

  // Gives an empty label its box and text (the box first, so that the text
  // is drawn once) within the layout's budget. The label that would pass it
  // and every later one stay empty, so the work stays within the budget and
  // one label's bounds.
  void fill(LabelTTF* label, const std::string& text, const Size& box, const std::string& where) {
    // Nothing to draw, so the label neither uses the budget nor counts as cut, even after the
    // budget has run out.
    if (text.empty() && box.width <= 0 && box.height <= 0) return;
    if (m_cutLabels == 0) {
      label->setDimensions(box);
      label->setString(text);
      // The cost is known only once the label is drawn, so it is drawn, measured and undone if too
      // large. With 16000000 of the 16777216 pixels used, a 1024x1024 texture would make 17048576,
      // so that label is emptied.
      const long long drawn = pixelsOf(label);
      if (m_labelPixels + drawn <= LayoutReader::kMaxLabelPixels) {
        m_labelPixels += drawn;
        return;
      }
      // The text goes first, so that resetting the box has no text left to lay out.
      label->setString("");
      label->setDimensions(Size());
    }
    // The old count is tested, so only the first cut label records its path.
    if (m_cutLabels++ == 0) m_firstCut = where;
  }

 public:
  // One line for all the labels whose text was left out.
  void reportCuts(const std::string& source) const {
    if (m_cutLabels == 0) return;
    log("LayoutReader: %s%sthe labels pass the layout's budget of %lld texture pixels; the text and box of %s%s are left out",
        source.c_str(), source.empty() ? "" : ": ", LayoutReader::kMaxLabelPixels, m_firstCut.c_str(),
        m_cutLabels > 1 ? (" and of " + std::to_string(m_cutLabels - 1) + " later labels").c_str() : "");
  }

 private:
  // Not owned, and may be null; fail() then drops the message.
  std::string* m_error;
  size_t m_count = 0;
  long long m_labelPixels = 0;
  size_t m_cutLabels = 0;
  std::string m_firstCut;
};

Node* buildTree(const std::string& text, const std::string& source, std::string* error) {
  std::string reason;
  json::Value document;
  if (!json::parse(text, &document, &reason)) {
    if (error) *error = reason;
    return nullptr;
  }
  std::string failure;
  Builder builder(&failure);
  Node* root = builder.build(document, "", -1);
  if (!root && error) *error = failure;
  // Only a finished tree reports its cut labels; a failed load gives just its error.
  if (root) builder.reportCuts(source);
  return root;
}

}  // namespace

Node* LayoutReader::loadFromText(const std::string& text, std::string* error) { return buildTree(text, "", error); }

Node* LayoutReader::load(const std::string& path, std::string* error) {
  FileUtils* files = FileUtils::getInstance();
  // The size is tested before reading, so an oversized file is never loaded into memory.
  const long size = files->getFileSize(path);
  if (size < 0) {
    if (error) *error = "no layout file \"" + path + "\"";
    return nullptr;
  }
  if (size > long(json::kMaxDocumentBytes)) {
    if (error) *error = "layout file \"" + path + "\" is too large";
    return nullptr;
  }
  std::string reason;
  Node* root = buildTree(files->getStringFromFile(path), path, &reason);
  // Puts the file before the node's path, as in: ui/hud.json: /hud/Sprite[0]: no picture "a.png".
  if (!root && error) *error = path + ": " + reason;
  return root;
}

// A node is tested before its children, and siblings are tried in drawing order. Of two siblings
// with the same name, the one with the lower z order is found, wherever they stand in the JSON.
Node* LayoutReader::findByName(Node* root, const std::string& name) {
  if (!root) return nullptr;
  if (root->getName() == name) return root;
  for (Node* child : root->getChildren())
    if (Node* found = findByName(child, name)) return found;
  return nullptr;
}

}  // namespace engine
