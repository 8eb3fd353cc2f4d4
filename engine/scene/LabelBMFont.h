#pragma once
// Text from a bitmap font (a .fnt description and its page picture): one
// batched sprite per glyph; the font description comes from its cache.
#include <string>

#include "engine/scene/SpriteBatchNode.h"

namespace engine {

class BMFontConfiguration;

class LabelBMFont : public SpriteBatchNode {
 public:
  // nullptr (logged) when the description or its picture cannot be loaded.
  static LabelBMFont* create(const std::string& text, const std::string& fntFile);
  ~LabelBMFont() override;

  // Lines split at "\n"; characters the font lacks are skipped.
  void setString(const std::string& text);
  const std::string& getString() const { return m_text; }

 private:
  LabelBMFont() = default;
  void createGlyphs();

  BMFontConfiguration* m_config = nullptr;  // retained: survives a purge of the cache
  std::string m_text;
};

}  // namespace engine
