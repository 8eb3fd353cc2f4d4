#pragma once
// Two searches written apart from the system's finder, for the path benchmark
// to measure it against: a bucket-queue A* (the independent peer) and a plain
// breadth-first pass (the floor). Both read the map's open and blocked tiles
// into a flat grid with a blocked border one tile wide, so a neighbour is one
// fixed offset away and needs no bounds test. The A* uses integer costs, 10
// for a straight step and 11 for a diagonal, and ten times the chessboard
// distance as heuristic: the system's cost model in tenths. Like the system's
// finder it has no corner rule (a diagonal needs only its own tile open).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/MovingAiMap.h"

namespace padded_grid {

class Grid {
 public:
  explicit Grid(const moving_ai::Grid& map)
      : m_width(map.width + 2), m_open(size_t(map.width + 2) * size_t(map.height + 2), 0) {
    for (int r = 0; r < map.height; ++r)
      for (int c = 0; c < map.width; ++c) m_open[Cell(c, r)] = !map.blocked[size_t(c + r * map.width)];
    // The eight neighbours, rows ascending and columns ascending in each.
    int k = 0;
    for (int dr = -1; dr <= 1; ++dr)
      for (int dc = -1; dc <= 1; ++dc)
        if (dc || dr) m_steps[k++] = Step{dc, dr, dr * m_width + dc, dc && dr ? 11 : 10};
  }
  size_t Cells() const { return m_open.size(); }
  uint32_t Cell(int c, int r) const { return uint32_t(c + 1 + (r + 1) * m_width); }
  bool Open(uint32_t cell) const { return m_open[cell] != 0; }

  struct Step {
    int dc, dr, offset, cost;
  };
  const Step* Steps() const { return m_steps; }

 private:
  int m_width;
  std::vector<uint8_t> m_open;  // 1 for an open tile, 0 for a blocked tile or the border
  Step m_steps[8];
};

// A* with one bucket per integer f on a ring (a new f is at most 21 above the
// one being expanded, the heuristic being consistent), newest first in each
// bucket. A node is pushed again when its g drops; the older entry is skipped
// because the node is closed by then. Node states carry a search number, so
// nothing is reset between searches.
class BucketQueueAStar {
 public:
  explicit BucketQueueAStar(const moving_ai::Grid& map)
      : m_grid(map), m_g(m_grid.Cells(), 0), m_stamp(m_grid.Cells(), 0), m_coords(m_grid.Cells()) {
    for (int r = 0; r < map.height; ++r)
      for (int c = 0; c < map.width; ++c) m_coords[m_grid.Cell(c, r)] = Coords{int16_t(c), int16_t(r)};
  }

  // The cost of a shortest route in tenths, -1 when the goal is unreachable.
  int Search(int sc, int sr, int gc, int gr) {
    m_search += 2;
    const uint32_t open = m_search, closed = m_search + 1;
    m_expanded = 0;
    for (std::vector<uint32_t>& b : m_buckets) b.clear();
    const uint32_t start = m_grid.Cell(sc, sr), goal = m_grid.Cell(gc, gr);
    m_g[start] = 0;
    m_stamp[start] = open;
    uint32_t f = uint32_t(10 * std::max(std::abs(sc - gc), std::abs(sr - gr)));
    m_buckets[f % kRing].push_back(start);
    size_t queued = 1;
    while (queued > 0) {
      std::vector<uint32_t>* bucket = &m_buckets[f % kRing];
      while (bucket->empty()) bucket = &m_buckets[++f % kRing];
      const uint32_t cell = bucket->back();
      bucket->pop_back();
      --queued;
      if (m_stamp[cell] == closed) continue;
      m_stamp[cell] = closed;
      ++m_expanded;
      if (cell == goal) return int(m_g[cell]);
      const Coords at = m_coords[cell];
      const uint32_t g = m_g[cell];
      for (const padded_grid::Grid::Step* s = m_grid.Steps(); s != m_grid.Steps() + 8; ++s) {
        const uint32_t next = uint32_t(int(cell) + s->offset);
        if (!m_grid.Open(next) || m_stamp[next] == closed) continue;
        const uint32_t ng = g + uint32_t(s->cost);
        if (m_stamp[next] == open && m_g[next] <= ng) continue;
        m_stamp[next] = open;
        m_g[next] = ng;
        const int h = std::max(std::abs(at.c + s->dc - gc), std::abs(at.r + s->dr - gr));
        m_buckets[(ng + uint32_t(10 * h)) % kRing].push_back(next);
        ++queued;
      }
    }
    return -1;
  }
  size_t LastExpanded() const { return m_expanded; }

 private:
  static constexpr uint32_t kRing = 32;
  struct Coords {
    int16_t c, r;
  };
  padded_grid::Grid m_grid;
  std::vector<uint32_t> m_g;
  std::vector<uint32_t> m_stamp;  // m_search: open, m_search + 1: closed
  std::vector<Coords> m_coords;
  std::vector<uint32_t> m_buckets[kRing];
  uint32_t m_search = 0;
  size_t m_expanded = 0;
};

// Breadth-first from the start until the goal is reached: the least work a
// search that visits tiles in order of distance can do on the same grid.
class BreadthFirst {
 public:
  explicit BreadthFirst(const moving_ai::Grid& map) : m_grid(map), m_seen(m_grid.Cells(), 0) {
    m_queue.reserve(m_grid.Cells());
  }

  // Steps from start to goal, -1 when unreachable.
  int Search(int sc, int sr, int gc, int gr) {
    ++m_search;
    m_expanded = 0;
    m_queue.clear();
    const uint32_t start = m_grid.Cell(sc, sr), goal = m_grid.Cell(gc, gr);
    m_queue.push_back(start);
    m_seen[start] = m_search;
    size_t head = 0, levelEnd = 1;
    int depth = 0;
    while (head < m_queue.size()) {
      if (head == levelEnd) {
        ++depth;
        levelEnd = m_queue.size();
      }
      const uint32_t cell = m_queue[head++];
      ++m_expanded;
      if (cell == goal) return depth;
      for (const padded_grid::Grid::Step* s = m_grid.Steps(); s != m_grid.Steps() + 8; ++s) {
        const uint32_t next = uint32_t(int(cell) + s->offset);
        if (!m_grid.Open(next) || m_seen[next] == m_search) continue;
        m_seen[next] = m_search;
        m_queue.push_back(next);
      }
    }
    return -1;
  }
  size_t LastExpanded() const { return m_expanded; }

 private:
  padded_grid::Grid m_grid;
  std::vector<uint32_t> m_seen;
  std::vector<uint32_t> m_queue;
  uint32_t m_search = 0;
  size_t m_expanded = 0;
};

}  // namespace padded_grid
