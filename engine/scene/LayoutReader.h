#pragma once
// The UI-layout format: a JSON node tree, each node an object with
//   "type"      "Node" (default), "Layer", "LayerColor", "Sprite", "Label",
//               "Menu", "MenuItem" or "ControlButton"
//   "name", "tag" (the UI sound table reads tags), "z"
//   "position" [x, y], "anchor" [x, y], "size" [w, h], "scale", "rotation",
//   "visible", "opacity" (0..255), "color" [r, g, b]
//   "frame"     a sprite frame name, or "picture" a picture file (Sprite;
//               the background of a ControlButton)
//   "text", "font", "fontSize", "align" ("left", "center", "right"),
//               "dimensions" [w, h] (Label)
//   "children"  [nodes]
// A file that cannot be read or parsed, or a node of unknown type or with a
// missing picture, fails the whole load with a message naming the node.
// Labels keep the bounds of LabelTTF, and the labels of one layout share a
// budget of kMaxLabelPixels texture pixels: the text of a label that would
// pass it is left out, and one log line names the first such label.
#include <cstddef>
#include <string>

namespace engine {

class Node;

class LayoutReader {
 public:
  static constexpr size_t kMaxNodes = 10000;
  static constexpr long long kMaxLabelPixels = 4096LL * 4096;

  // The root node, autoreleased; nullptr with the reason in *error.
  static Node* load(const std::string& path, std::string* error);
  static Node* loadFromText(const std::string& text, std::string* error);
  // The first node of that name in the tree, the root included, depth first.
  static Node* findByName(Node* root, const std::string& name);
};

}  // namespace engine
