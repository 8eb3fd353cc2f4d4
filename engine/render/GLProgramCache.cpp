/*
 * Keeps shared programs by key and compiles the built-in ones from the sources below when first
 * asked for. getProgram looks in the map first and hands new programs to addProgram, which holds
 * one reference for each entry. Callers get a borrowed pointer and must retain a program they want
 * to keep past destroyInstance or a replacement.
 */
#include "engine/render/GLProgramCache.h"

#include <cstring>

namespace engine {

namespace {
GLProgramCache* g_cache = nullptr;

// CC_MVPMatrix and CC_Texture0 are not declared in these sources, because GLProgram puts its
// headers in front of them.
const char* const kPosTexColorVert = R"(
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
const char* const kPosTexColorFrag = R"(
varying vec4 v_color;
varying vec2 v_texCoord;
void main() { gl_FragColor = v_color * texture2D(CC_Texture0, v_texCoord); }
)";
const char* const kPosColorVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
varying vec4 v_color;
void main() {
  gl_Position = CC_MVPMatrix * a_position;
  v_color = a_color;
}
)";
const char* const kPosColorFrag = R"(
varying vec4 v_color;
void main() { gl_FragColor = v_color; }
)";
const char* const kPosUColorVert = R"(
attribute vec4 a_position;
void main() { gl_Position = CC_MVPMatrix * a_position; }
)";
const char* const kPosUColorFrag = R"(
uniform vec4 u_color;
void main() { gl_FragColor = u_color; }
)";
}  // namespace

GLProgramCache* GLProgramCache::getInstance() {
  if (!g_cache) g_cache = new GLProgramCache();
  return g_cache;
}

void GLProgramCache::destroyInstance() {
  delete g_cache;
  g_cache = nullptr;
}

GLProgramCache::~GLProgramCache() {
  for (auto& entry : m_programs) entry.second->release();
}

GLProgram* GLProgramCache::getProgram(const std::string& key) {
  auto it = m_programs.find(key);
  // Stored entries win, so a program added under a built-in key is used instead of the built-in
  // sources.
  if (it != m_programs.end()) return it->second;
  const char* vert = nullptr;
  const char* frag = nullptr;
  if (key == kPositionTextureColor) {
    vert = kPosTexColorVert;
    frag = kPosTexColorFrag;
  } else if (key == kPositionColor) {
    vert = kPosColorVert;
    frag = kPosColorFrag;
  } else if (key == kPositionUColor) {
    vert = kPosUColorVert;
    frag = kPosUColorFrag;
  } else {
    return nullptr;
  }
  GLProgram* program = GLProgram::createWithByteArrays(vert, frag);
  // A failure is not stored, so the next request tries to compile again.
  if (!program) return nullptr;
  // Sprites and labels: drawn in batches.
  program->setBatchable(key == kPositionTextureColor);
  addProgram(program, key);
  return program;
}

void GLProgramCache::addProgram(GLProgram* program, const std::string& key) {
  if (!program) return;
  // Retained before the old entry is released: adding the same program again takes its count from
  // one to two and back, not to zero.
  program->retain();
  auto it = m_programs.find(key);
  if (it != m_programs.end()) {
    it->second->release();
    it->second = program;
  } else {
    m_programs.emplace(key, program);
  }
}

}  // namespace engine
