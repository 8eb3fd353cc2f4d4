#pragma once
// Shader programs compiled after the engine's shader header (built-in
// CC_PMatrix, CC_MVMatrix, CC_MVPMatrix, CC_Texture0) with the standard
// attributes bound by name; effects rely on uniform lookup and the built-ins.
#include <GLES2/gl2.h>

#include <string>
#include <unordered_map>

#include "engine/base/Mat4.h"
#include "engine/base/Ref.h"

namespace engine {

class GLProgram : public Ref {
 public:
  enum VertexAttrib : GLuint { kVertexAttribPosition = 0, kVertexAttribColor = 1, kVertexAttribTexCoord = 2 };

  static constexpr const char* kAttributeNamePosition = "a_position";
  static constexpr const char* kAttributeNameColor = "a_color";
  static constexpr const char* kAttributeNameTexCoord = "a_texCoord";
  static constexpr const char* kUniformNameMVPMatrix = "CC_MVPMatrix";
  static constexpr const char* kUniformNameMVMatrix = "CC_MVMatrix";
  static constexpr const char* kUniformNamePMatrix = "CC_PMatrix";
  static constexpr const char* kUniformNameSampler = "CC_Texture0";

  // The texts that precede every vertex and fragment source.
  static const char* vertexHeader();
  static const char* fragmentHeader();

  // Compiles, binds the three standard attributes and links; nullptr (logged
  // with the compiler's message) on failure. Autoreleased. With a program
  // binary folder set, a program linked before from the same texts by the
  // same driver is loaded instead (see ProgramBinaryCache).
  static GLProgram* createWithByteArrays(const char* vertexSource, const char* fragmentSource);
  bool initWithByteArrays(const char* vertexSource, const char* fragmentSource);
  ~GLProgram() override;

  // Extra attributes for a custom vertex layout; take effect at the next
  // link() (which compiles the sources first for a program loaded from a
  // binary).
  void bindAttribLocation(const std::string& name, GLuint index);
  bool link();
  bool isLoadedFromBinary() const { return m_loadedFromBinary; }

  // Through the GL state cache.
  void use();
  GLuint getProgram() const { return m_program; }
  // -1 for a name the program does not use.
  GLint getUniformLocation(const std::string& name) const;
  GLint getAttribLocation(const std::string& name) const;

  // Skips the GL call when the value is the one last set at that location.
  void setUniformLocationWith1i(GLint location, GLint value);
  void setUniformLocationWith1f(GLint location, GLfloat value);
  void setUniformLocationWith3f(GLint location, GLfloat a, GLfloat b, GLfloat c);
  void setUniformLocationWith4f(GLint location, GLfloat a, GLfloat b, GLfloat c, GLfloat d);
  void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* values);

  // The projection and model-view matrices from the matrix stack.
  void setUniformsForBuiltins();
  void setUniformsForBuiltins(const Mat4& modelView);

  // Set for programs whose vertex stage is gl_Position = CC_MVPMatrix *
  // a_position and nothing else reads a matrix: their quads may be moved into
  // world space and drawn in batches. Off by default.
  void setBatchable(bool on) { m_batchable = on; }
  bool isBatchable() const { return m_batchable; }

 private:
  GLProgram() = default;
  bool compile(GLuint* shader, GLenum type, const char* header, const char* source);
  // Compiles both sources and attaches them.
  bool attachShaders();
  // The built-in uniforms' places and the sampler's unit, after a link.
  void prepareLinked();
  bool setCachedUniform(GLint location, const void* data, size_t bytes);

  GLuint m_program = 0;
  GLuint m_vertShader = 0;
  GLuint m_fragShader = 0;
  GLint m_uniformP = -1;
  GLint m_uniformMV = -1;
  GLint m_uniformMVP = -1;
  GLint m_uniformSampler = -1;
  bool m_batchable = false;
  bool m_loadedFromBinary = false;
  std::string m_vertexSource;
  std::string m_fragmentSource;
  std::string m_log;
  std::unordered_map<GLint, std::string> m_uniformValues;
};

}  // namespace engine
