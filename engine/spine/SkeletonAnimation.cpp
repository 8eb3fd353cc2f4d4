/*
 * Plays a skeleton's animations on a scene node and draws the result. Each update runs one fixed
 * chain: the animation state writes the pose, held constraint mixes overwrite their numbers, the
 * node's own movement goes to physics, world matrices are computed, and nodes bound to slots are
 * placed from them. Drawing turns the posed skeleton into runs of triangles, which join the shared
 * sprite batch or are drawn directly after flushing it. Notifications from the animation state
 * return through one listener, which forwards sound events and calls a one-shot end handler tied
 * to a single track entry.
 */
#include "engine/render/RenderStats.h"
#include "engine/spine/SkeletonAnimation.h"

#include <cmath>
#include <typeinfo>
#include <utility>

#include "engine/base/Log.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/MatrixStack.h"
#include "engine/render/SpriteBatcher.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "engine/spine/SkeletonSoundEvent.h"

namespace engine {
namespace spine {

// Multiplied with each node's own time scale in update: 0.5 here and 2 on a node give normal
// speed.
float SkeletonAnimation::s_globalTimeScale = 1.f;

namespace {

// Page pictures hold premultiplied colours (the texture loader premultiplies
// those that are not so already).
BlendFunc blendFor(BlendMode mode) {
  // No case multiplies the source by its alpha, as premultiplied colours already contain it. A
  // half-transparent white texel arrives as 0.5, and Normal gives 0.5 + 0.5 * destination.
  switch (mode) {
    case BlendMode::Additive: return {GL_ONE, GL_ONE};
    // A fully transparent texel (all zero) gives 0 * destination + 1 * destination, so the
    // background stays as it was.
    case BlendMode::Multiply: return {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA};
    case BlendMode::Screen: return {GL_ONE, GL_ONE_MINUS_SRC_COLOR};
    case BlendMode::Normal: break;
  }
  return {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
}

// Two-colour tint on premultiplied pages: black texels show the dark
// colour, white ones the light colour, the light alpha fading both.
constexpr const char* kTwoColorProgram = "ShaderSkeletonTwoColor";
constexpr const char* kDarkColorAttribute = "a_color2";
constexpr GLuint kDarkColorLocation = GLProgram::kVertexAttribTexCoord + 1;
const char* const kTwoColorVertex = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec4 a_color2;
attribute vec2 a_texCoord;
varying vec4 v_light;
varying vec3 v_dark;
varying vec2 v_texCoord;
void main() {
  gl_Position = CC_MVPMatrix * a_position;
  v_light = a_color;
  v_dark = a_color2.rgb;
  v_texCoord = a_texCoord;
}
)";
// For opaque black, a - rgb is 1 and only the dark colour remains; for opaque white it is 0 and
// only the light one does. The rgb is never multiplied by v_light.a, so the fade depends on both
// vertex colours arriving already scaled by it.
const char* const kTwoColorFragment = R"(
varying vec4 v_light;
varying vec3 v_dark;
varying vec2 v_texCoord;
void main() {
  vec4 texel = texture2D(CC_Texture0, v_texCoord);
  gl_FragColor.rgb = (texel.a - texel.rgb) * v_dark + texel.rgb * v_light.rgb;
  gl_FragColor.a = texel.a * v_light.a;
}
)";

// Builds the program on first use and finds it in the cache by name afterwards. A failure is not
// cached and returns null, which makes drawTwoColorRun report false and draw fall back to the
// one-colour path.
GLProgram* twoColorProgram() {
  GLProgramCache* cache = GLProgramCache::getInstance();
  if (GLProgram* program = cache->getProgram(kTwoColorProgram)) return program;
  GLProgram* program = GLProgram::createWithByteArrays(kTwoColorVertex, kTwoColorFragment);
  if (!program) return nullptr;
  // An attribute binding takes effect only at the next link, so it has to come before it.
  program->bindAttribLocation(kDarkColorAttribute, kDarkColorLocation);
  if (!program->link()) return nullptr;
  cache->addProgram(program, kTwoColorProgram);
  return program;
}
}  // namespace

// The returned node is autoreleased: a caller that neither retains it nor adds it to a parent
// loses it. Null for null data or a failed init.
SkeletonAnimation* SkeletonAnimation::createWithData(std::shared_ptr<const SkeletonData> data) {
  if (!data) return nullptr;
  auto* node = new SkeletonAnimation();
  if (!node->initWithData(std::move(data))) {
    delete node;
    return nullptr;
  }
  node->autorelease();
  return node;
}

bool SkeletonAnimation::initWithData(std::shared_ptr<const SkeletonData> data) {
  if (!Node::init()) return false;
  m_data = std::move(data);
  // The skeleton keeps a raw pointer to the data, so m_data is stored first and has to outlive it.
  m_skeleton = std::make_unique<Skeleton>(m_data.get());
  m_stateData = std::make_unique<AnimationStateData>(m_data.get());
  m_state = std::make_unique<AnimationState>(m_stateData.get());
  m_state->setListener([this](AnimationState&, AnimationState::EventType type, TrackEntry* entry, const Event* event) {
    onStateEvent(type, entry, event);
  });
  setShaderProgram(GLProgramCache::getInstance()->getProgram(GLProgramCache::kPositionTextureColor));
  scheduleUpdate();
  return true;
}

SkeletonAnimation::~SkeletonAnimation() {
  // No notification may reach a node being destroyed.
  if (m_state) m_state->setListener(nullptr);
  // A handler still waiting is dropped without being called.
  clearEndHandler();
  // Gives back the reference bindNodeToSlot took for each binding.
  for (Binding& b : m_bindings) b.node->release();
}

// The returned entry is the one to pass to setEndHandler, which matches by pointer.
TrackEntry* SkeletonAnimation::setAnimation(int track, const std::string& name, bool loop) {
  return m_state->setAnimation(track, name, loop);
}

void SkeletonAnimation::setMix(const std::string& from, const std::string& to, float seconds) {
  m_stateData->setMix(from, to, seconds);
}

// An unknown name changes nothing. The slot reset also clears colours, deform offsets and draw
// order, until the next update poses them again. The combined skin is freed only once the skeleton
// no longer points at it.
bool SkeletonAnimation::setSkin(const std::string& name) {
  if (!m_skeleton->setSkin(name)) return false;
  m_skeleton->setSlotsToSetupPose();
  m_combinedSkin.reset();
  return true;
}

// Merges the named skins into one that this node owns. One unknown name fails the whole call
// before the skeleton is touched.
bool SkeletonAnimation::setSkins(const std::vector<std::string>& names) {
  if (names.empty()) return false;
  std::string combinedName;
  // {"base", "hat"} becomes "base+hat".
  for (const std::string& n : names) combinedName += (combinedName.empty() ? "" : "+") + n;
  auto combined = std::make_unique<Skin>(combinedName);
  for (const std::string& n : names) {
    const Skin* part = m_data->findSkin(n);
    if (!part) return false;
    combined->addSkin(*part);
  }
  // The old combination stays alive until the skeleton has left it.
  m_skeleton->setSkin(combined.get());
  m_skeleton->setSlotsToSetupPose();
  m_combinedSkin = std::move(combined);
  return true;
}

// Holds a constraint's mix at a fixed value against the animations. Kinds are searched in the
// listed order and the first match wins; physics constraints are not searched. The value is not
// clamped, but NaN and infinity are refused since they would spread into the bone matrices.
bool SkeletonAnimation::setConstraintMix(const std::string& name, float mix) {
  if (!std::isfinite(mix)) return false;
  for (ConstraintType type : {ConstraintType::Ik, ConstraintType::Transform, ConstraintType::Path}) {
    const int index = m_data->findConstraint(type, name);
    if (index < 0) continue;
    // Replaces an earlier hold, so the list does not gather several values for one constraint.
    clearConstraintMix(name);
    m_heldMixes.push_back(HeldMix{type, index, mix});
    applyConstraintMixes();
    return true;
  }
  return false;
}

// Ends the hold only: the skeleton keeps the last mix until an animation or other code writes it
// again.
bool SkeletonAnimation::clearConstraintMix(const std::string& name) {
  for (size_t i = 0; i < m_heldMixes.size(); ++i)
    if (m_data->constraint(m_heldMixes[i].type, m_heldMixes[i].index)->name == name) {
      m_heldMixes.erase(m_heldMixes.begin() + static_cast<long>(i));
      return true;
    }
  return false;
}

// Runs after the animation state has been applied, which may have written these mixes, and before
// the world transform, which reads them. One held number sets every mix of the constraint: 0.5 on
// a path constraint sets rotation, x and y to 0.5.
void SkeletonAnimation::applyConstraintMixes() {
  for (const HeldMix& held : m_heldMixes) {
    const float m = held.mix;
    switch (held.type) {
      case ConstraintType::Ik:
        m_skeleton->ikConstraints()[held.index].mix = m;
        break;
      case ConstraintType::Transform: {
        TransformConstraint& c = m_skeleton->transformConstraints()[held.index];
        c.mixRotate = c.mixX = c.mixY = c.mixScaleX = c.mixScaleY = c.mixShearY = m;
        break;
      }
      case ConstraintType::Path: {
        PathConstraint& c = m_skeleton->pathConstraints()[held.index];
        c.mixRotate = c.mixX = c.mixY = m;
        break;
      }
      // setConstraintMix stores no physics entry, so there is nothing to apply.
      case ConstraintType::Physics:
        break;
    }
  }
}

// One handler per node: a new one replaces the old, which is never called. An empty handler just
// clears.
void SkeletonAnimation::setEndHandler(TrackEntry* entry, EndHandler handler) {
  clearEndHandler();
  if (!handler) return;
  m_handlerEntry = entry;
  m_endHandler = std::move(handler);
}

void SkeletonAnimation::clearEndHandler() {
  m_endHandler = nullptr;
  m_handlerEntry = nullptr;
}

// Fires at most once per handler: after a Complete has used it, a later Interrupt or End of the
// same entry finds none.
void SkeletonAnimation::callEndHandler(TrackEntry* entry) {
  if (entry != m_handlerEntry || !m_endHandler) return;
  // Taken off first: the handler may play the next animation on this node,
  // or release it.
  const EndHandler handler = std::move(m_endHandler);
  m_endHandler = nullptr;  // a moved-from function is left unspecified
  m_handlerEntry = nullptr;
  handler(*entry);
}

void SkeletonAnimation::onStateEvent(AnimationState::EventType type, TrackEntry* entry, const Event* event) {
  switch (type) {
    case AnimationState::EventType::Event:
      if (event && event->data) SkeletonSoundEvent::onAnimationEvent(event->data->name);
      break;
    case AnimationState::EventType::Complete:
      // A looping entry completes on every pass, so its handler waits for an interrupt or end
      // instead.
      if (!entry->loop) callEndHandler(entry);
      break;
    case AnimationState::EventType::Interrupt:
    case AnimationState::EventType::End:
      callEndHandler(entry);
      break;
    case AnimationState::EventType::Dispose:
      // The entry is going away; a kept pointer could later match a different entry at the same
      // address.
      if (entry == m_handlerEntry) clearEndHandler();
      break;
    case AnimationState::EventType::Start:
      break;
  }
}

bool SkeletonAnimation::bindNodeToSlot(const std::string& slotName, Node* node, bool followTransform) {
  const int slot = m_skeleton->findSlot(slotName);
  if (!node || slot < 0) return false;
  // This node or one of its parents would hold itself through the binding.
  for (const Node* n = this; n; n = n->getParent())
    if (n == node) return false;
  unbindNode(node);
  node->retain();
  m_bindings.push_back(Binding{slot, node, followTransform});
  // A node that already has a parent stays there, and placeBoundNodes converts its position into
  // that parent's space.
  if (!node->getParent()) addChild(node);
  placeBoundNodes();
  return true;
}

// Drops the binding and its reference only; the node stays under its parent. The entry is erased
// first, as the release may destroy the node.
void SkeletonAnimation::unbindNode(Node* node) {
  for (size_t i = 0; i < m_bindings.size(); ++i)
    if (m_bindings[i].node == node) {
      m_bindings.erase(m_bindings.begin() + static_cast<long>(i));
      node->release();
      return;
    }
}

// The position is in this node's space and as fresh as the last world transform. On false, out is
// left unwritten.
bool SkeletonAnimation::getSlotBonePosition(const std::string& slotName, Vec2* out) const {
  const int slot = m_skeleton->findSlot(slotName);
  if (slot < 0) return false;
  const Bone& bone = m_skeleton->bones()[m_skeleton->slots()[slot].data->bone];
  *out = Vec2(bone.worldX, bone.worldY);
  return true;
}

void SkeletonAnimation::placeBoundNodes() {
  for (const Binding& b : m_bindings) {
    const Bone& bone = m_skeleton->bones()[m_skeleton->slots()[b.slot].data->bone];
    Vec2 position(bone.worldX, bone.worldY);
    Node* parent = b.node->getParent();
    // Bone positions are in this node's space, so a node under another parent goes through world
    // space into its parent's.
    if (parent && parent != this) position = parent->convertToNodeSpace(convertToWorldSpace(position));
    b.node->setPosition(position);
    if (b.followTransform) {
      // Node rotation turns clockwise; bone angles counter-clockwise.
      b.node->setRotation(-bone.worldRotationX());
      b.node->setScaleX(bone.worldScaleX());
      b.node->setScaleY(bone.worldScaleY());
    }
  }
}

// Passes on how far this node's own position moved since the last update, so physics parts can lag
// behind. Movement of a parent node is not seen.
void SkeletonAnimation::feedNodeMotion(float delta) {
  const Vec2 position = getPosition();
  const float dx = position.x - m_lastPosition.x, dy = position.y - m_lastPosition.y;
  const bool first = !m_placed;
  m_placed = true;
  m_lastPosition = position;
  // The first call has no earlier position to compare with; without this check, the initial
  // placement would count as a move.
  if (first || (dx == 0 && dy == 0) || m_skeleton->physicsConstraints().empty()) return;
  // The move in the parent's space, into the node's (the skeleton's) own.
  const Mat4 t = getNodeToParentTransform();
  // The matrix is column-major: (a, c) is the x axis and (b, d) the y axis. The last line applies
  // the inverse: at scale 2, det is 4 and a parent-space move of (10, 0) becomes (2 * 10 / 4, 0) =
  // (5, 0).
  const float a = t.m[0], c = t.m[1], b = t.m[4], d = t.m[5];
  const float det = a * d - b * c;
  // A node scaled to zero on an axis has no inverse, and dividing would give infinities or NaN.
  if (std::fabs(det) < 1e-12f) return;
  m_skeleton->physicsTranslate((d * dx - b * dy) / det, (a * dy - c * dx) / det, delta);
}

void SkeletonAnimation::update(float dt) {
  // A handler may drop the last reference to this node.
  retain();
  const float delta = dt * s_globalTimeScale * m_timeScale;
  m_state->update(delta);
  m_state->apply(*m_skeleton);
  applyConstraintMixes();
  feedNodeMotion(delta);
  // Physics steps by the clock time passed since the last world transform, so the clock advances
  // first.
  m_skeleton->update(delta);
  m_skeleton->updateWorldTransform();
  placeBoundNodes();
  // May destroy the node, so no member can be used after it.
  release();
}

void SkeletonAnimation::buildBatch() {
  const Color3B& c = getColor();
  m_batch.build(*m_skeleton, Color{c.r / 255.f, c.g / 255.f, c.b / 255.f, getOpacity() / 255.f});
}

// Compares the exact dynamic type: an object of a subclass gets false, and its runs are drawn
// directly.
bool SkeletonAnimation::drawsThroughSpriteBatch() const { return typeid(*this) == typeid(SkeletonAnimation); }

void SkeletonAnimation::draw() {
  GLProgram* program = getShaderProgram();
  if (!program) return;
  buildBatch();
  const bool batched = drawsThroughSpriteBatch();
  const Mat4& modelView = MatrixStack::top(MatrixMode::ModelView);
  const V3F_C4B_T2F* vertices = m_batch.vertices().data();
  const GLushort* indices = m_batch.indices().data();
  // Counts only the draws issued here; runs accepted by the batcher are left out.
  unsigned calls = 0;
  for (const BatchRun& run : m_batch.runs()) {
    if (run.indexCount == 0) continue;
    const BlendFunc blend = blendFor(run.blend);
    const GLuint texture = run.texture->getName();
    // If the two-colour program is unavailable, the run continues below without its dark colours.
    if (run.twoColor && drawTwoColorRun(run, blend)) {
      ++calls;
      continue;
    }
    if (batched && SpriteBatcher::addTriangles(program, texture, blend.src, blend.dst, vertices + run.firstVertex,
                                               run.vertexCount, indices + run.firstIndex, run.indexCount,
                                               modelView))
      continue;
    // Drawn here, after what is queued; the flush may leave this program with
    // the batch's identity model-view, so the matrices are set again.
    SpriteBatcher::flush();
    program->setUniformsForBuiltins();
    GLStateCache::enableVertexAttribs(GLStateCache::kVertexAttribFlagPosColorTex);
    GLStateCache::bindTexture2D(texture);
    GLStateCache::blendFunc(blend.src, blend.dst);
    // Indices count from the run's own first vertex: with firstVertex 100, index 3 reads vertex
    // 103.
    setQuadVertexPointers(vertices + run.firstVertex);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.indexCount), GL_UNSIGNED_SHORT, indices + run.firstIndex);
    ++calls;
  }
  if (calls) RenderStats::addDrawCalls(calls);
}

// Returns false before touching any GL state, so the caller can still draw the run another way.
// Flushing first keeps sprites queued earlier underneath.
bool SkeletonAnimation::drawTwoColorRun(const BatchRun& run, const BlendFunc& blend) {
  GLProgram* program = twoColorProgram();
  if (!program) return false;
  SpriteBatcher::flush();
  program->setUniformsForBuiltins();
  GLStateCache::enableVertexAttribs(GLStateCache::kVertexAttribFlagPosColorTex);
  GLStateCache::bindTexture2D(run.texture->getName());
  GLStateCache::blendFunc(blend.src, blend.dst);
  setQuadVertexPointers(m_batch.vertices().data() + run.firstVertex);
  // The fourth attribute is outside the state cache: on only for this call.
  glEnableVertexAttribArray(kDarkColorLocation);
  // Dark colours lie in their own array with their own offset, read by the same indices as the
  // vertices. Normalising turns byte 255 into 1.0.
  glVertexAttribPointer(kDarkColorLocation, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(DarkColor),
                        m_batch.darkColors().data() + run.firstDarkColor);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.indexCount), GL_UNSIGNED_SHORT,
                 m_batch.indices().data() + run.firstIndex);
  // Left enabled, later draws would go on fetching from this array.
  glDisableVertexAttribArray(kDarkColorLocation);
  return true;
}

}  // namespace spine
}  // namespace engine
