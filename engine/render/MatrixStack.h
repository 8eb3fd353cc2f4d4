#pragma once
// The projection and model-view matrix stacks that nodes push and pop while
// they are visited; programs read the tops for their built-in uniforms.
#include <cstddef>

#include "engine/base/Mat4.h"

namespace engine {

enum class MatrixMode { Projection, ModelView };

namespace MatrixStack {

// Each stack starts as one identity matrix.
void reset();
void push(MatrixMode mode);
// The bottom matrix stays; popping it is logged and ignored.
void pop(MatrixMode mode);
void loadIdentity(MatrixMode mode);
void load(MatrixMode mode, const Mat4& m);
// top = top * m
void multiply(MatrixMode mode, const Mat4& m);
const Mat4& top(MatrixMode mode);
size_t depth(MatrixMode mode);

// Orthographic projection of the rectangle (0, 0)-(width, height) in points.
Mat4 ortho(float left, float right, float bottom, float top, float nearZ = -1024.f, float farZ = 1024.f);

}  // namespace MatrixStack

}  // namespace engine
