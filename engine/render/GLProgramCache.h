#pragma once
// Programs by key, with the engine's built-in programs made on first use;
// the reset purges it (the next use compiles again).
#include <string>
#include <unordered_map>

#include "engine/render/GLProgram.h"

namespace engine {

class GLProgramCache {
 public:
  // Textured, per-vertex colour (sprites, labels, atlases).
  static constexpr const char* kPositionTextureColor = "ShaderPositionTextureColor";
  // Per-vertex colour, no texture.
  static constexpr const char* kPositionColor = "ShaderPositionColor";
  // One colour from the uniform "u_color" (drawing primitives).
  static constexpr const char* kPositionUColor = "ShaderPositionUColor";

  static GLProgramCache* getInstance();
  // Releases every program; the next getInstance starts empty.
  static void destroyInstance();

  // Built-in keys are compiled when first asked for; nullptr for an unknown key.
  GLProgram* getProgram(const std::string& key);
  // Retains; replaces (and releases) a program under the same key.
  void addProgram(GLProgram* program, const std::string& key);
  size_t size() const { return m_programs.size(); }

 private:
  GLProgramCache() = default;
  ~GLProgramCache();

  std::unordered_map<std::string, GLProgram*> m_programs;
};

}  // namespace engine
