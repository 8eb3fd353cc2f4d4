/*
 * Cuts a polygon into convex parts and clips triangles to them, interpolating texture points along
 * the cuts. begin() tidies the outline, turns it counter-clockwise and fills m_parts and m_bounds
 * in step; it has to run before containsAll() or clip(). clip() passes each triangle to
 * clipToPart() for the parts whose bounds it meets, which appends to m_points and m_pieceStarts.
 * The inside tests take turn() >= 0 as inside an edge, hence the fixed winding. Each clip()
 * replaces the pieces of the one before.
 */
#include "engine/spine/SkeletonClipping.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace spine {

namespace {
using Point = SkeletonClipping::Point;

// Twice the signed area of a, b, c: positive when they turn counter-clockwise.
float turn(const Point& a, const Point& b, const Point& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Expects a counter-clockwise triangle. Points on its border count as inside, so a vertex touching
// an ear blocks it.
bool insideTriangle(const Point& p, const Point& a, const Point& b, const Point& c) {
  return turn(a, b, p) >= 0 && turn(b, c, p) >= 0 && turn(c, a, p) >= 0;
}

// Counter-clockwise triangles of a counter-clockwise simple polygon, as indices.
std::vector<int> earClip(const std::vector<Point>& points) {
  // Needs three points or more, which begin() ensures. Each round removes one corner: five points
  // give two cuts and the remaining triangle, nine indices.
  std::vector<int> left(points.size());
  for (size_t i = 0; i < left.size(); ++i) left[i] = static_cast<int>(i);
  std::vector<int> triangles;
  while (left.size() > 3) {
    const size_t m = left.size();
    size_t ear = m;
    for (size_t i = 0; i < m && ear == m; ++i) {
      const int p = left[(i + m - 1) % m], c = left[i], q = left[(i + 1) % m];
      // A straight corner gives 0 and is passed over too, as its triangle would have no area.
      if (!(turn(points[p], points[c], points[q]) > 0)) continue;
      bool empty = true;
      for (size_t j = 0; j < m && empty; ++j) {
        const int o = left[j];
        if (o == p || o == c || o == q) continue;
        // Only a reflex point can lie inside an ear.
        const int op = left[(j + m - 1) % m], on = left[(j + 1) % m];
        if (turn(points[op], points[o], points[on]) > 0) continue;
        empty = !insideTriangle(points[o], points[p], points[c], points[q]);
      }
      if (empty) ear = i;
    }
    // No ear (a self-crossing outline): cut at the first point anyway.
    if (ear == m) ear = 0;
    triangles.insert(triangles.end(), {left[(ear + m - 1) % m], left[ear], left[(ear + 1) % m]});
    left.erase(left.begin() + static_cast<long>(ear));
  }
  triangles.insert(triangles.end(), left.begin(), left.end());
  return triangles;
}

bool convexAt(const std::vector<int>& part, size_t i, const std::vector<Point>& points) {
  const size_t n = part.size();
  return turn(points[part[(i + n - 1) % n]], points[part[i]], points[part[(i + 1) % n]]) >= 0;
}
}  // namespace

void SkeletonClipping::begin(const std::vector<float>& polygon) {
  // Set before the early returns: a polygon without area stays active with no parts, so
  // containsAll() is false and clip() gives no pieces.
  m_active = true;
  m_parts.clear();
  m_bounds.clear();
  std::vector<Point> points;
  for (size_t i = 0; i + 1 < polygon.size(); i += 2) {
    const Point p{polygon[i], polygon[i + 1], 0, 0};
    // A repeated point would make an edge of no length, for which turn() is 0 everywhere.
    if (!points.empty() && points.back().x == p.x && points.back().y == p.y) continue;
    points.push_back(p);
  }
  while (points.size() > 1 && points.back().x == points.front().x && points.back().y == points.front().y)
    points.pop_back();
  if (points.size() < 3) return;
  double area = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const Point& a = points[i];
    const Point& b = points[(i + 1) % points.size()];
    area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  // area is twice the signed area. The negated comparison also refuses NaN. A clockwise outline
  // sums negative (-8 for a 2 by 2 square) and is reversed.
  if (!(std::fabs(area) > 1e-9)) return;
  if (area < 0) std::reverse(points.begin(), points.end());

  std::vector<std::vector<int>> parts;
  bool convex = true;
  for (size_t i = 0; i < points.size() && convex; ++i)
    convex = turn(points[i], points[(i + 1) % points.size()], points[(i + 2) % points.size()]) >= 0;
  if (convex) {
    parts.emplace_back(points.size());
    for (size_t i = 0; i < points.size(); ++i) parts[0][i] = static_cast<int>(i);
  } else {
    // Each triangle joins the part before it where they share an edge and
    // the joined part stays convex.
    const std::vector<int> triangles = earClip(points);
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
      const int tri[3] = {triangles[t], triangles[t + 1], triangles[t + 2]};
      bool joined = false;
      if (!parts.empty()) {
        std::vector<int>& part = parts.back();
        for (size_t k = 0; k < part.size() && !joined; ++k) {
          const int from = part[k], to = part[(k + 1) % part.size()];
          for (int e = 0; e < 3 && !joined; ++e) {
            // The shared edge runs the other way round the triangle.
            if (tri[e] != to || tri[(e + 1) % 3] != from) continue;
            std::vector<int> grown = part;
            // Part 0 1 2 and triangle 0 2 3 share the edge from 2 to 0 (k = 2), so 3 goes in after
            // 2, giving 0 1 2 3. Only the edge's two ends and the new point get new angles, so
            // those three corners are enough to test.
            grown.insert(grown.begin() + static_cast<long>(k + 1), tri[(e + 2) % 3]);
            const size_t n = grown.size();
            if (convexAt(grown, k, points) && convexAt(grown, k + 1, points) && convexAt(grown, (k + 2) % n, points)) {
              part = std::move(grown);
              joined = true;
            }
          }
        }
      }
      if (!joined) parts.push_back({tri[0], tri[1], tri[2]});
    }
  }
  for (const std::vector<int>& indices : parts) {
    std::vector<Point> part;
    float bounds[4] = {INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (int i : indices) {
      part.push_back(points[i]);
      bounds[0] = std::min(bounds[0], points[i].x);
      bounds[1] = std::min(bounds[1], points[i].y);
      bounds[2] = std::max(bounds[2], points[i].x);
      bounds[3] = std::max(bounds[3], points[i].y);
    }
    m_parts.push_back(std::move(part));
    m_bounds.insert(m_bounds.end(), bounds, bounds + 4);
  }
}

// Points spread over two parts give false even when the polygon as a whole holds them.
bool SkeletonClipping::containsAll(const float* positions, size_t count) const {
  for (const std::vector<Point>& part : m_parts) {
    bool inside = true;
    for (size_t v = 0; v < count && inside; ++v) {
      const Point p{positions[2 * v], positions[2 * v + 1], 0, 0};
      for (size_t e = 0; e < part.size() && inside; ++e) inside = turn(part[e], part[(e + 1) % part.size()], p) >= 0;
    }
    if (inside) return true;
  }
  return false;
}

void SkeletonClipping::clip(const float* positions, const float* uvs, const unsigned short* triangles,
                            size_t indexCount) {
  m_points.clear();
  m_pieceStarts.clear();
  for (size_t t = 0; t + 2 < indexCount; t += 3) {
    Point triangle[3];
    for (int k = 0; k < 3; ++k) {
      const size_t v = triangles[t + k];
      triangle[k] = Point{positions[2 * v], positions[2 * v + 1], uvs[2 * v], uvs[2 * v + 1]};
    }
    const float minX = std::min({triangle[0].x, triangle[1].x, triangle[2].x});
    const float maxX = std::max({triangle[0].x, triangle[1].x, triangle[2].x});
    const float minY = std::min({triangle[0].y, triangle[1].y, triangle[2].y});
    const float maxY = std::max({triangle[0].y, triangle[1].y, triangle[2].y});
    // Parts are handled independently, so a triangle spanning two of them can yield a piece in
    // each.
    for (size_t p = 0; p < m_parts.size(); ++p) {
      const float* b = &m_bounds[4 * p];
      if (maxX < b[0] || maxY < b[1] || minX > b[2] || minY > b[3]) continue;
      clipToPart(m_parts[p], triangle);
    }
  }
}

// Sutherland-Hodgman: the triangle cut by each edge's half-plane in turn.
void SkeletonClipping::clipToPart(const std::vector<Point>& part, const Point* triangle) {
  // Wholly outside one edge: nothing; inside every edge: the triangle as it is.
  bool inside = true;
  for (size_t e = 0; e < part.size(); ++e) {
    const Point& p = part[e];
    const Point& q = part[(e + 1) % part.size()];
    int outside = 0;
    for (int k = 0; k < 3; ++k) outside += turn(p, q, triangle[k]) < 0;
    if (outside == 3) return;
    inside = inside && outside == 0;
  }
  if (inside) {
    m_pieceStarts.push_back(m_points.size());
    m_points.insert(m_points.end(), triangle, triangle + 3);
    return;
  }
  // The buffers are members so their memory is reused; swapping them after each edge feeds one
  // cut's result to the next.
  std::vector<Point>* in = &m_scratchA;
  std::vector<Point>* out = &m_scratchB;
  in->assign(triangle, triangle + 3);
  for (size_t e = 0; e < part.size(); ++e) {
    const Point& p = part[e];
    const Point& q = part[(e + 1) % part.size()];
    out->clear();
    const size_t m = in->size();
    for (size_t j = 0; j < m; ++j) {
      const Point& cur = (*in)[j];
      const Point& prev = (*in)[(j + m - 1) % m];
      const float sc = turn(p, q, cur), sp = turn(p, q, prev);
      if ((sc >= 0) != (sp >= 0)) {
        // The signs differ here, so sp - sc is not zero. With sp = -1 and sc = 3, t = -1 / -4 =
        // 0.25, a quarter of the way from prev to cur. The crossing is added before cur to keep
        // the corners in order.
        const float t = sp / (sp - sc);
        out->push_back(Point{prev.x + (cur.x - prev.x) * t, prev.y + (cur.y - prev.y) * t,
                             prev.u + (cur.u - prev.u) * t, prev.v + (cur.v - prev.v) * t});
      }
      if (sc >= 0) out->push_back(cur);
    }
    std::swap(in, out);
    // Returning before m_pieceStarts grows leaves no empty piece behind.
    if (in->size() < 3) return;
  }
  m_pieceStarts.push_back(m_points.size());
  m_points.insert(m_points.end(), in->begin(), in->end());
}

}  // namespace spine
}  // namespace engine
