/*
 * Finds routes over the tile grid with A*: eight neighbours, 1 per straight and 1.1 per diagonal
 * step, and the larger of the column and row distances as the estimate. BasicPathFinder links its
 * nodes by pointer, takes a sorted list or a heap as open list, and resets the touched nodes after
 * a search. PathFinder searches the same way on indexed nodes, with state bytes stamped by search
 * number and a bucket queue that tolerates outdated entries. Both write the route goal first,
 * leave out the start unless it is the whole route, and settle for the closest tile reached when
 * the goal is out of reach.
 */
#include "src/ai/PathFinder.h"

#include <algorithm>
#include <cstdlib>

#include "engine/base/Log.h"
#include "src/ai/AISystem.h"

namespace {

// Clears the actor's route and clamps both ends into the grid. False when no
// search is to run: a finder without nodes, or one whose grid differs from the
// system's (a map of another grid would be read by this grid's indices), or
// a class-one actor without a clearance map, which then stays at its start.
bool PrepareSearch(AIActor& actor, const AISystem& system, int32_t columns, int32_t rows, bool hasNodes,
                   int32_t& sc, int32_t& sr, int32_t& gc, int32_t& gr) {
  std::vector<AIPoint>& route = actor.Waypoints();
  route.clear();
  // Has to come before the clamps, whose upper limit would be -1 on an empty grid.
  if (!hasNodes) return false;
  sc = std::clamp(sc, 0, columns - 1);
  sr = std::clamp(sr, 0, rows - 1);
  gc = std::clamp(gc, 0, columns - 1);
  gr = std::clamp(gr, 0, rows - 1);
  const bool classOne = actor.GetMovementClass() == 1;
  if (columns != system.GetColumns() || rows != system.GetRows() || (classOne && !system.HasClearanceMapForGrid())) {
    route.push_back(AIPoint{float(sc), float(sr)});
    return false;
  }
  return true;
}

}  // namespace

void SortedOpenList::Bind(PathNode*, size_t) { m_head = nullptr; }

// Goes in before the first node whose f is not lower, so among equals the newest is popped first.
// The node's links must be null on entry, since the empty-list and tail cases do not set both.
void SortedOpenList::Insert(PathNode* node) {
  if (!m_head) {
    m_head = node;
    return;
  }
  PathNode* at = m_head;
  while (at->f < node->f && at->next) at = at->next;
  if (at->f < node->f) {
    at->next = node;
    node->previous = at;
    return;
  }
  node->next = at;
  node->previous = at->previous;
  if (at->previous)
    at->previous->next = node;
  else
    m_head = node;
  at->previous = node;
}

PathNode* SortedOpenList::Pop() {
  PathNode* node = m_head;
  if (!node) return nullptr;
  m_head = node->next;
  if (m_head) m_head->previous = nullptr;
  node->next = nullptr;
  return node;
}

// The node's f has already changed, so it is unlinked through its neighbours and not searched for.
// Insert then needs both links null.
void SortedOpenList::Reinsert(PathNode* node) {
  if (node->previous)
    node->previous->next = node->next;
  else
    m_head = node->next;
  if (node->next) node->next->previous = node->previous;
  node->previous = nullptr;
  node->next = nullptr;
  Insert(node);
}

void HeapOpenList::Bind(PathNode* nodes, size_t count) {
  m_nodes = nodes;
  m_heap.clear();
  m_heap.reserve(count);
  // -1 marks a node that is not in the heap.
  m_position.assign(count, -1);
  m_inserted = 0;
}

void HeapOpenList::Insert(PathNode* node) {
  m_heap.push_back(Entry{node->f, ++m_inserted, node});
  m_position[Index(node)] = static_cast<int32_t>(m_heap.size() - 1);
  SiftUp(m_heap.size() - 1);
}

PathNode* HeapOpenList::Pop() {
  if (m_heap.empty()) return nullptr;
  PathNode* node = m_heap.front().node;
  m_position[Index(node)] = -1;
  // The last entry fills the gap at the root and sinks from there. It is copied because pop_back
  // destroys it; if it was the popped node itself, nothing is left to move.
  Entry last = m_heap.back();
  m_heap.pop_back();
  if (!m_heap.empty()) {
    Place(0, last);
    SiftDown(0);
  }
  return node;
}

void HeapOpenList::Reinsert(PathNode* node) {
  // Only ever called with a lower f, so the new key precedes the old one.
  size_t i = static_cast<size_t>(m_position[Index(node)]);
  m_heap[i].f = node->f;
  m_heap[i].order = ++m_inserted;
  SiftUp(i);
}

// Parents move down into the gap and the entry is written once at the end. Slot 4 has parent (4 -
// 1) / 2 = 1, whose children are slots 3 and 4.
void HeapOpenList::SiftUp(size_t i) {
  Entry e = m_heap[i];
  while (i > 0) {
    size_t parent = (i - 1) / 2;
    if (!Before(e, m_heap[parent])) break;
    Place(i, m_heap[parent]);
    i = parent;
  }
  Place(i, e);
}

void HeapOpenList::SiftDown(size_t i) {
  Entry e = m_heap[i];
  size_t n = m_heap.size();
  for (;;) {
    size_t child = 2 * i + 1;
    if (child >= n) break;
    // The child that comes first has to move up, or it would end up below its sibling.
    if (child + 1 < n && Before(m_heap[child + 1], m_heap[child])) ++child;
    if (!Before(m_heap[child], e)) break;
    Place(i, m_heap[child]);
    i = child;
  }
  Place(i, e);
}

template <class OpenList>
BasicPathFinder<OpenList>::BasicPathFinder(const AISystem& system)
    : m_system(system), m_columns(system.GetColumns()), m_rows(system.GetRows()) {
  m_nodes.resize(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows));
  for (int32_t r = 0; r < m_rows; ++r)
    for (int32_t c = 0; c < m_columns; ++c) {
      PathNode* n = _GetPathNode(c, r);
      n->column = c;
      n->row = r;
    }
  // The open list may keep a pointer into m_nodes, so the vector must have its final size by now.
  m_openList.Bind(m_nodes.data(), m_nodes.size());
}

template <class OpenList>
void BasicPathFinder<OpenList>::FindPath(AIActor& actor, int32_t sc, int32_t sr, int32_t gc, int32_t gr,
                                         bool useWindow) {
  m_actor = &actor;
  m_expanded = 0;
  if (!PrepareSearch(actor, m_system, m_columns, m_rows, !m_nodes.empty(), sc, sr, gc, gr)) return;
  std::vector<AIPoint>& route = actor.Waypoints();
  const bool classOne = actor.GetMovementClass() == 1;

  if (useWindow) actor.ComputeClearance(sc, sr, m_system);

  PathNode* start = _GetPathNode(sc, sr);
  start->g = 0;
  // One more than the real estimate, so that a neighbour no further from the goal than the start
  // replaces it as best.
  start->f = float(std::max(std::abs(sc - gc), std::abs(sr - gr)) + 1);
  _InsertToOpenList(start);

  // Half height 1 needs clearance 2: the tile itself and one free tile around it.
  const int32_t need = actor.GetHalfHeight() < 0 ? 1 : actor.GetHalfHeight() + 1;
  PathNode* best = nullptr;
  PathNode* end = nullptr;
  for (;;) {
    PathNode* current = _GetOneFromOpenList();
    // The goal is out of reach. best is set by now, because the start was popped first.
    if (!current) {
      end = best;
      break;
    }
    // f - g is the estimated distance left, so best is the popped node closest to the goal.
    if (!best || current->f - current->g < best->f - best->g) best = current;
    if (current->column == gc && current->row == gr) {
      _InsertToCloseList(current);
      end = current;
      break;
    }
    const int32_t r0 = std::max(current->row - 1, 0), r1 = std::min(current->row + 1, m_rows - 1);
    const int32_t c0 = std::max(current->column - 1, 0), c1 = std::min(current->column + 1, m_columns - 1);
    for (int32_t r = r0; r <= r1; ++r) {
      for (int32_t c = c0; c <= c1; ++c) {
        // current has left the open list but is still marked open, so it must not be offered to
        // itself.
        if (c == current->column && r == current->row) continue;
        if (useWindow) {
          int32_t w = actor.ClearanceIndex(c, r, sc, sr);
          // -1 means the tile has no place in the actor's window, which then does not restrict it.
          if (w != -1 && actor.GetClearanceAt(w) < need) continue;
        }
        if (classOne && m_system.GetClearance(c + r * m_columns) < need) continue;
        _CheckNearPathNode(current, c, r, gc, gr);
      }
    }
    _InsertToCloseList(current);
  }

  // Following the parents back puts the next step to walk last. If the end is the start, its null
  // parent stops the loop after one point.
  for (PathNode* n = end; n;) {
    route.push_back(AIPoint{float(n->column), float(n->row)});
    n = n->parent;
    if (n == start) break;
  }
  // The two lists together hold every node the search touched, so resetting costs in proportion to
  // the search and not to the grid.
  _ClearOpenList();
  _ClearCloseList();
}

template <class OpenList>
void BasicPathFinder<OpenList>::_InsertToOpenList(PathNode* node) {
  node->state = PathNode::kOpen;
  m_openList.Insert(node);
}

template <class OpenList>
PathNode* BasicPathFinder<OpenList>::_GetOneFromOpenList() {
  return m_openList.Pop();
}

// Uses the same links as the sorted open list, so the node must have been popped before.
template <class OpenList>
void BasicPathFinder<OpenList>::_InsertToCloseList(PathNode* node) {
  node->state = PathNode::kClosed;
  node->previous = nullptr;
  node->next = m_closeList;
  if (m_closeList) m_closeList->previous = node;
  m_closeList = node;
  ++m_expanded;
}

template <class OpenList>
void BasicPathFinder<OpenList>::_CheckNearPathNode(PathNode* current, int32_t column, int32_t row, int32_t gc,
                                                   int32_t gr) {
  PathNode* node = _GetPathNode(column, row);
  if (node->state == PathNode::kClosed) return;
  float g = current->g + 1.0f;
  if (column != current->column && row != current->row) g += 0.1f;
  // From start (0, 0) to goal (3, 1), tile (1, 1) gets 1.1 + max(2, 0) = 3.1 and tile (1, 0) gets
  // 1 + max(2, 1) = 3, so the straight step is tried first.
  const float f = g + float(std::max(std::abs(column - gc), std::abs(row - gr)));
  if (node->state == PathNode::kOpen) {
    if (!(f < node->f)) return;
    node->f = f;
    node->g = g;
    node->parent = current;
    m_openList.Reinsert(node);
    return;
  }
  node->parent = current;
  node->g = g;
  node->f = f;
  _InsertToOpenList(node);
}

namespace {
void ResetNode(PathNode* n) {
  n->previous = nullptr;
  n->next = nullptr;
  n->parent = nullptr;
  n->state = PathNode::kUntouched;
  n->g = 0;
  n->f = 0;
}
}  // namespace

template <class OpenList>
void BasicPathFinder<OpenList>::_ClearOpenList() {
  m_openList.Clear(ResetNode);
}

template <class OpenList>
void BasicPathFinder<OpenList>::_ClearCloseList() {
  for (PathNode* n = m_closeList; n;) {
    // Read first, because ResetNode nulls the link.
    PathNode* next = n->next;
    ResetNode(n);
    n = next;
  }
  m_closeList = nullptr;
}

template <class OpenList>
void BasicPathFinder<OpenList>::_DebugList(const PathNode* head, const char* label) {
  int count = 1;
  for (const PathNode* n = head; n; n = n->next, ++count)
    engine::log("%s List %d node[%d,%d] fn:%d", label ? label : "", count, n->column, n->row, int(n->f));
}

// The template bodies live in this source file, so other sources can link against these two
// instantiations.
template class BasicPathFinder<SortedOpenList>;
template class BasicPathFinder<HeapOpenList>;

// Makes the ring long enough that no two buckets in the range share a slot; its length must stay a
// power of two for the mask to work. Buckets 5 to 13 span 9, and in a ring of 8 both ends would
// fall on slot 5, so it grows to 16.
void BucketOpenList::Cover(int64_t low, int64_t high) {
  const uint64_t span = static_cast<uint64_t>(high - low) + 1;
  if (span <= m_ring.size()) return;
  size_t size = m_ring.size();
  while (size < span) size *= 2;
  std::vector<uint32_t> ring(size, kNone);
  // Still reads the old ring over the old range, which is why Push updates m_low and m_high after
  // this call.
  for (int64_t b = m_low; b <= m_high; ++b) ring[static_cast<size_t>(b) & (size - 1)] = Slot(b);
  m_ring.swap(ring);
}

// A bucket holds its distinct f values in ascending order, and each value a stack of entries with
// the newest on top. A node may be pushed again while an older entry of it is queued.
void BucketOpenList::Push(uint32_t node, float f) {
  const int64_t bucket = BucketOf(f);
  if (m_count == 0) {
    m_low = m_high = bucket;
  } else {
    const int64_t low = std::min(m_low, bucket), high = std::max(m_high, bucket);
    Cover(low, high);
    m_low = low;
    m_high = high;
  }
  uint32_t before = kNone;
  uint32_t at = Slot(bucket);
  while (at != kNone && m_values[at].f < f) {
    before = at;
    at = m_values[at].next;
  }
  uint32_t vi = at;
  // Exact comparison is meant: entries share a value when their f is identical, and otherwise a
  // new one is linked in ahead of the next higher f.
  if (at == kNone || m_values[at].f != f) {
    if (m_freeValue != kNone) {
      vi = m_freeValue;
      m_freeValue = m_values[vi].next;
    } else {
      vi = static_cast<uint32_t>(m_values.size());
      // This can move the whole vector, so values are linked by index and not by pointer.
      m_values.emplace_back();
    }
    m_values[vi] = Value{f, kNone, at};
    if (before == kNone)
      Slot(bucket) = vi;
    else
      m_values[before].next = vi;
  }
  m_entries.push_back(Entry{node, m_values[vi].top});
  m_values[vi].top = static_cast<uint32_t>(m_entries.size() - 1);
  ++m_count;
}

// Resets just the slots in the range in use; the ring keeps its length for the next search.
void BucketOpenList::Clear() {
  if (m_count > 0)
    for (int64_t b = m_low; b <= m_high; ++b) Slot(b) = kNone;
  m_values.clear();
  m_entries.clear();
  m_freeValue = kNone;
  m_count = 0;
}

PathFinder::PathFinder(const AISystem& system)
    : m_system(system), m_columns(system.GetColumns()), m_rows(system.GetRows()) {
  const size_t count = static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows);
  m_nodes.assign(count, Node{0, 0, BucketOpenList::kNone});
  // 0 belongs to no search, since NextSearch numbers them from 1 after a wipe.
  m_marks.assign(count, 0);
}

void PathFinder::NextSearch() {
  // The number shares a byte with the state and so has to start over; without the wipe, marks from
  // the previous round would pass for current ones.
  if (++m_search == kSearches) {
    std::fill(m_marks.begin(), m_marks.end(), 0);
    m_search = 1;
  }
}

void PathFinder::FindPath(AIActor& actor, int32_t sc, int32_t sr, int32_t gc, int32_t gr, bool useWindow) {
  m_expanded = 0;
  if (!PrepareSearch(actor, m_system, m_columns, m_rows, !m_nodes.empty(), sc, sr, gc, gr)) return;
  std::vector<AIPoint>& route = actor.Waypoints();
  const bool classOne = actor.GetMovementClass() == 1;
  if (useWindow) actor.ComputeClearance(sc, sr, m_system);
  NextSearch();

  const int32_t columns = m_columns;
  Node* const nodes = m_nodes.data();
  const uint32_t startIndex = static_cast<uint32_t>(sc + sr * columns);
  uint8_t* const marks = m_marks.data();
  // Marks of earlier searches equal neither stamp, so their tiles count as untouched without any
  // clearing.
  const uint8_t openMark = uint8_t(m_search << kStateBits | kOpen);
  const uint8_t closedMark = uint8_t(m_search << kStateBits | kClosed);
  Node& start = nodes[startIndex];
  start.g = 0;
  start.f = float(std::max(std::abs(sc - gc), std::abs(sr - gr)) + 1);
  start.parent = BucketOpenList::kNone;
  marks[startIndex] = openMark;
  m_open.Push(startIndex, start.f);

  const int32_t need = actor.GetHalfHeight() < 0 ? 1 : actor.GetHalfHeight() + 1;
  const int32_t* const clearance = classOne ? m_system.ClearanceData() : nullptr;
  // Tells Pop whether an entry still counts: its tile must be open and have the f it was queued
  // with.
  auto live = [nodes, marks, openMark](uint32_t i, float f) { return marks[i] == openMark && nodes[i].f == f; };
  uint32_t best = BucketOpenList::kNone;
  uint32_t end = BucketOpenList::kNone;
  for (;;) {
    const uint32_t ci = m_open.Pop(live);
    if (ci == BucketOpenList::kNone) {
      end = best;
      break;
    }
    Node& current = nodes[ci];
    if (best == BucketOpenList::kNone || current.f - current.g < nodes[best].f - nodes[best].g) best = ci;
    // Undoes column + row * columns: with 21 columns, index 45 is column 3 of row 2.
    const int32_t cc = static_cast<int32_t>(ci % static_cast<uint32_t>(columns));
    const int32_t cr = static_cast<int32_t>(ci / static_cast<uint32_t>(columns));
    marks[ci] = closedMark;
    ++m_expanded;
    if (cc == gc && cr == gr) {
      end = ci;
      break;
    }
    const int32_t r0 = std::max(cr - 1, 0), r1 = std::min(cr + 1, m_rows - 1);
    const int32_t c0 = std::max(cc - 1, 0), c1 = std::min(cc + 1, columns - 1);
    for (int32_t r = r0; r <= r1; ++r) {
      // The row distance is the same for the whole inner loop, so it is computed once.
      const int32_t hr = std::abs(r - gr);
      for (int32_t c = c0; c <= c1; ++c) {
        if (c == cc && r == cr) continue;
        const uint32_t ni = static_cast<uint32_t>(c + r * columns);
        // The tile tests first: they spare the node's memory for walls.
        if (useWindow) {
          const int32_t w = actor.ClearanceIndex(c, r, sc, sr);
          if (w != -1 && actor.GetClearanceAt(w) < need) continue;
        }
        if (classOne && clearance[ni] < need) continue;
        const uint8_t mark = marks[ni];
        if (mark == closedMark) continue;
        Node& n = nodes[ni];
        float g = current.g + 1.0f;
        if (c != cc && r != cr) g += 0.1f;
        const float f = g + float(std::max(std::abs(c - gc), hr));
        // Without the open mark, n.f is left over from an earlier search and must not be compared.
        if (mark == openMark && !(f < n.f)) continue;
        n.g = g;
        n.f = f;
        n.parent = ci;
        marks[ni] = openMark;
        // An entry already queued for this tile is not moved. Its higher f no longer matches the
        // node, so live rejects it.
        m_open.Push(ni, f);
      }
    }
  }

  // When the end is the start, its parent is kNone and the route is that one tile.
  for (uint32_t i = end; i != BucketOpenList::kNone;) {
    route.push_back(AIPoint{float(i % static_cast<uint32_t>(columns)), float(i / static_cast<uint32_t>(columns))});
    i = nodes[i].parent;
    if (i == startIndex) break;
  }
  // Entries left over would otherwise be popped by the next search. Nodes and marks need no reset,
  // as the next search number outdates them.
  m_open.Clear();
}
