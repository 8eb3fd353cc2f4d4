/*
 * Keeps two matrix stacks, one per mode, whose top is the matrix in force. Every operation works
 * on the top, and no stack drops below one matrix, so reading it needs no check for empty.
 */
#include "engine/render/MatrixStack.h"

#include <vector>

#include "engine/base/Log.h"

namespace engine {
namespace MatrixStack {

namespace {
std::vector<Mat4>& stack(MatrixMode mode) {
  static std::vector<Mat4> projection(1);
  static std::vector<Mat4> modelView(1);
  return mode == MatrixMode::Projection ? projection : modelView;
}
}  // namespace

void reset() {
  for (MatrixMode mode : {MatrixMode::Projection, MatrixMode::ModelView}) stack(mode).assign(1, Mat4());
}

void push(MatrixMode mode) {
  auto& s = stack(mode);
  // Duplicates the top, so later changes build on the parent's matrix and pop() brings that back
  // untouched.
  s.push_back(s.back());
}

void pop(MatrixMode mode) {
  auto& s = stack(mode);
  if (s.size() <= 1) {
    log("MatrixStack::pop on the bottom matrix; ignored");
    return;
  }
  s.pop_back();
}

void loadIdentity(MatrixMode mode) { stack(mode).back() = Mat4(); }

void load(MatrixMode mode, const Mat4& m) { stack(mode).back() = m; }

void multiply(MatrixMode mode, const Mat4& m) {
  Mat4& t = stack(mode).back();
  // The new matrix goes on the right, so it applies to points before what was already there.
  t = t * m;
}

const Mat4& top(MatrixMode mode) { return stack(mode).back(); }

size_t depth(MatrixMode mode) { return stack(mode).size(); }

// Maps the box to -1..1 on each axis. With left 0 and right 800, m[0] is 0.0025 and m[12] is -1,
// so x 400 lands on 0. Opposite sides must differ, as their differences are divisors.
Mat4 ortho(float left, float right, float bottom, float top, float nearZ, float farZ) {
  Mat4 r;
  r.m[0] = 2.f / (right - left);
  r.m[5] = 2.f / (top - bottom);
  r.m[10] = -2.f / (farZ - nearZ);
  r.m[12] = -(right + left) / (right - left);
  r.m[13] = -(top + bottom) / (top - bottom);
  r.m[14] = -(farZ + nearZ) / (farZ - nearZ);
  return r;
}

}  // namespace MatrixStack
}  // namespace engine
