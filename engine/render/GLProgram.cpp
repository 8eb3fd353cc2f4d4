/*
 * Builds a GL program from two shader texts and feeds its uniforms. Initialisation first asks
 * ProgramBinaryCache for a linked program and only otherwise compiles, links and stores one; both
 * paths end in prepareLinked, which looks up the built-in uniforms. Uniform setters pass through
 * setCachedUniform, which drops repeated values and flushes sprites queued with this program
 * before a value changes. They act on whichever program is current, so use() has to come before
 * them.
 */
#include "engine/render/GLProgram.h"

#include <cstring>
#include <utility>
#include <vector>

#include "engine/base/Log.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/MatrixStack.h"
#include "engine/render/ProgramBinaryCache.h"
#include "engine/render/SpriteBatcher.h"

namespace engine {

// The closing #line restarts the line count, so compiler messages do not count the header's lines.
const char* GLProgram::vertexHeader() {
  return "uniform mat4 CC_PMatrix;\n"
         "uniform mat4 CC_MVMatrix;\n"
         "uniform mat4 CC_MVPMatrix;\n"
         "#line 1\n";
}

// Matrices stay out of the fragment stage: ES 2.0 rejects a uniform declared
// in both stages with different precisions.
const char* GLProgram::fragmentHeader() {
  return "precision mediump float;\n"
         "uniform sampler2D CC_Texture0;\n"
         "#line 1\n";
}

// The result is autoreleased, so a caller that keeps it must retain it. On failure the destructor
// frees whatever GL objects initialisation had already created.
GLProgram* GLProgram::createWithByteArrays(const char* vertexSource, const char* fragmentSource) {
  GLProgram* program = new GLProgram();
  if (!program->initWithByteArrays(vertexSource, fragmentSource)) {
    delete program;
    return nullptr;
  }
  program->autorelease();
  return program;
}

// Shader handles are 0 for a program that came from a binary and was never relinked. The program
// itself goes through GLStateCache, the same cache that use() selects it with.
GLProgram::~GLProgram() {
  if (m_vertShader) glDeleteShader(m_vertShader);
  if (m_fragShader) glDeleteShader(m_fragShader);
  if (m_program) GLStateCache::deleteProgram(m_program);
}

// On success the shader stays in *shader for attachShaders; on failure m_log holds the reason.
bool GLProgram::compile(GLuint* shader, GLenum type, const char* header, const char* source) {
  if (!source) {
    m_log = "no shader source";
    return false;
  }
  *shader = glCreateShader(type);
  if (!*shader) {
    m_log = "glCreateShader failed";
    return false;
  }
  // GL joins the two strings into one source; the null length array means both are NUL-terminated.
  const GLchar* sources[] = {header, source};
  glShaderSource(*shader, 2, sources, nullptr);
  glCompileShader(*shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(*shader, GL_COMPILE_STATUS, &ok);
  if (ok) return true;
  GLint length = 0;
  glGetShaderiv(*shader, GL_INFO_LOG_LENGTH, &length);
  // At least one zeroed byte, so m_log gets a valid empty string when the driver reports no
  // message.
  std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1), '\0');
  glGetShaderInfoLog(*shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
  m_log = text.data();
  // The handle is zeroed after deletion so that the destructor does not delete it again.
  glDeleteShader(*shader);
  *shader = 0;
  return false;
}

namespace {
// Read twice by initWithByteArrays: for the cache key and for the actual binding, which keeps the
// two in step.
const std::pair<const char*, GLuint> kBindings[] = {{GLProgram::kAttributeNamePosition, GLProgram::kVertexAttribPosition},
                                                   {GLProgram::kAttributeNameColor, GLProgram::kVertexAttribColor},
                                                   {GLProgram::kAttributeNameTexCoord, GLProgram::kVertexAttribTexCoord}};
}  // namespace

bool GLProgram::initWithByteArrays(const char* vertexSource, const char* fragmentSource) {
  if (!vertexSource || !fragmentSource) {
    m_log = "no shader source";
    log("GLProgram: compile failed: %s", m_log.c_str());
    return false;
  }
  m_vertexSource = vertexSource;
  m_fragmentSource = fragmentSource;
  // Everything that decides the linked program: both texts and the bindings.
  std::string text = vertexHeader() + m_vertexSource + '\0' + fragmentHeader() + m_fragmentSource + '\0';
  // Appends "a_position=0 a_color=1 a_texCoord=2 ", so changing an index also changes the text the
  // key is made from.
  for (const auto& [name, index] : kBindings) text += std::string(name) + '=' + std::to_string(index) + ' ';
  const std::string key = ProgramBinaryCache::keyFor(text);
  m_program = ProgramBinaryCache::load(key);
  m_loadedFromBinary = m_program != 0;
  if (!m_program) m_program = glCreateProgram();
  if (!m_program) {
    log("GLProgram: glCreateProgram failed (no GL context?)");
    return false;
  }
  // The standard bindings come first on either path, so a caller's own
  // bindings before a later link() win over them.
  for (const auto& [name, index] : kBindings) bindAttribLocation(name, index);
  // A loaded binary is already linked, so nothing is compiled; the bindings just made wait for a
  // later link().
  if (m_loadedFromBinary) {
    prepareLinked();
    return true;
  }
  if (!attachShaders() || !link()) return false;
  // Only this link is stored. A caller's later link() is not, because the key does not cover
  // bindings the caller added.
  ProgramBinaryCache::store(m_program, key);
  return true;
}

bool GLProgram::attachShaders() {
  if (!compile(&m_vertShader, GL_VERTEX_SHADER, vertexHeader(), m_vertexSource.c_str()) ||
      !compile(&m_fragShader, GL_FRAGMENT_SHADER, fragmentHeader(), m_fragmentSource.c_str())) {
    log("GLProgram: compile failed: %s", m_log.c_str());
    return false;
  }
  glAttachShader(m_program, m_vertShader);
  glAttachShader(m_program, m_fragShader);
  return true;
}

void GLProgram::bindAttribLocation(const std::string& name, GLuint index) {
  glBindAttribLocation(m_program, index, name.c_str());
}

bool GLProgram::link() {
  // A program loaded from a binary has no shaders to link again until its
  // sources are compiled.
  if (m_loadedFromBinary) {
    if (!attachShaders()) return false;
    // Cleared once the shaders are attached, so further links reuse them instead of compiling and
    // attaching a second pair.
    m_loadedFromBinary = false;
  }
  glLinkProgram(m_program);
  GLint ok = GL_FALSE;
  glGetProgramiv(m_program, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetProgramiv(m_program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(m_program, static_cast<GLsizei>(text.size()), nullptr, text.data());
    m_log = text.data();
    log("GLProgram: link failed: %s", m_log.c_str());
    return false;
  }
  prepareLinked();
  return true;
}

// Linking resets uniforms to zero and may move their locations, so remembered values are dropped
// first; otherwise setCachedUniform could skip a value that GL no longer holds.
void GLProgram::prepareLinked() {
  m_uniformValues.clear();
  m_uniformP = glGetUniformLocation(m_program, kUniformNamePMatrix);
  m_uniformMV = glGetUniformLocation(m_program, kUniformNameMVMatrix);
  m_uniformMVP = glGetUniformLocation(m_program, kUniformNameMVPMatrix);
  m_uniformSampler = glGetUniformLocation(m_program, kUniformNameSampler);
  // The location is -1 when the shaders do not sample CC_Texture0. use() is needed because
  // glUniform1i writes to the current program; the sampler then reads texture unit 0.
  if (m_uniformSampler >= 0) {
    use();
    setUniformLocationWith1i(m_uniformSampler, 0);
  }
}

void GLProgram::use() { GLStateCache::useProgram(m_program); }

// Asks GL on every call. A location kept by the caller is valid only until the next link().
GLint GLProgram::getUniformLocation(const std::string& name) const {
  return glGetUniformLocation(m_program, name.c_str());
}

GLint GLProgram::getAttribLocation(const std::string& name) const {
  return glGetAttribLocation(m_program, name.c_str());
}

// Returns true when the caller must make the GL call. A location of -1 is ignored. The first value
// at a location passes even if it is zero, since the new entry is empty: setting 1.0f twice
// compares 0 bytes with 4 and returns true, then finds equal bytes and returns false.
bool GLProgram::setCachedUniform(GLint location, const void* data, size_t bytes) {
  if (location < 0) return false;
  // Compared and overwritten in place: shared programs set their uniforms for
  // every sprite they draw.
  std::string& held = m_uniformValues[location];
  if (held.size() == bytes && std::memcmp(held.data(), data, bytes) == 0) return false;
  // Triangles queued with this program are drawn with the value they were queued under.
  if (SpriteBatcher::queuedProgram() == this) SpriteBatcher::flush();
  // Callers issue glUniform only after this returns, so the flush above still draws with the old
  // value in GL.
  held.assign(static_cast<const char*>(data), bytes);
  return true;
}

void GLProgram::setUniformLocationWith1i(GLint location, GLint value) {
  if (setCachedUniform(location, &value, sizeof value)) glUniform1i(location, value);
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat value) {
  if (setCachedUniform(location, &value, sizeof value)) glUniform1f(location, value);
}

void GLProgram::setUniformLocationWith3f(GLint location, GLfloat a, GLfloat b, GLfloat c) {
  const GLfloat v[3] = {a, b, c};
  if (setCachedUniform(location, v, sizeof v)) glUniform3f(location, a, b, c);
}

// The components are packed into an array so that they are compared and remembered as one value.
void GLProgram::setUniformLocationWith4f(GLint location, GLfloat a, GLfloat b, GLfloat c, GLfloat d) {
  const GLfloat v[4] = {a, b, c, d};
  if (setCachedUniform(location, v, sizeof v)) glUniform4f(location, a, b, c, d);
}

// values must point to 16 floats in column-major order; ES 2.0 accepts only GL_FALSE for the
// transpose argument.
void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* values) {
  if (setCachedUniform(location, values, sizeof(GLfloat) * 16))
    glUniformMatrix4fv(location, 1, GL_FALSE, values);
}

void GLProgram::setUniformsForBuiltins() { setUniformsForBuiltins(MatrixStack::top(MatrixMode::ModelView)); }

// Takes the model-view matrix from the caller, while the projection still comes from the stack.
// Matrices the shaders do not use have location -1 and are skipped.
void GLProgram::setUniformsForBuiltins(const Mat4& modelView) {
  const Mat4& projection = MatrixStack::top(MatrixMode::Projection);
  // The uniform calls act on the current program.
  use();
  setUniformLocationWithMatrix4fv(m_uniformP, projection.m);
  setUniformLocationWithMatrix4fv(m_uniformMV, modelView.m);
  // Model-view is applied to a vertex first, then projection, hence this order of factors.
  const Mat4 mvp = projection * modelView;
  setUniformLocationWithMatrix4fv(m_uniformMVP, mvp.m);
}

}  // namespace engine
