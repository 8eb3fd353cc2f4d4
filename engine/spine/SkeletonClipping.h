#pragma once
// Clipping of the triangles a skeleton draws to a polygon in skeleton space:
// the polygon is cut into convex parts (ear clipping, then neighbouring
// triangles joined while they stay convex), each triangle is clipped to each
// part and the pieces carry their texture points, interpolated along the
// cut edges. The pieces are drawn like any other triangles, so clipped
// slots keep batching.
#include <cstddef>
#include <vector>

namespace engine {
namespace spine {

class SkeletonClipping {
 public:
  // A corner of a piece: position and texture point.
  struct Point {
    float x, y, u, v;
  };

  // Clipping to the polygon (x, y pairs) until end(); a polygon of fewer
  // than three points or without area hides everything.
  void begin(const std::vector<float>& polygon);
  void end() { m_active = false; }
  bool active() const { return m_active; }

  // Whether one convex part holds all the points (x, y pairs): triangles
  // between them need no clipping.
  bool containsAll(const float* positions, size_t count) const;

  // Clips the triangles (three indices each into the x, y pairs of
  // positions and the u, v pairs of uvs); the pieces are convex polygons
  // in points, piece i from pieceStarts[i] to the next start (or the end).
  void clip(const float* positions, const float* uvs, const unsigned short* triangles, size_t indexCount);
  const std::vector<Point>& points() const { return m_points; }
  const std::vector<size_t>& pieceStarts() const { return m_pieceStarts; }

  // The convex parts of the polygon, counter-clockwise (for checks).
  const std::vector<std::vector<Point>>& parts() const { return m_parts; }

 private:
  void clipToPart(const std::vector<Point>& part, const Point* triangle);

  bool m_active = false;
  std::vector<std::vector<Point>> m_parts;
  std::vector<float> m_bounds;  // per part: min x, min y, max x, max y
  std::vector<Point> m_points;
  std::vector<size_t> m_pieceStarts;
  std::vector<Point> m_scratchA, m_scratchB;
};

}  // namespace spine
}  // namespace engine
