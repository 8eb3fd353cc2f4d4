/*
 * Runs A* over the tile grid for one actor and writes the route into its waypoints, goal end
 * first. The templated finder moves nodes between an open and a close list, while PathFinder works
 * on padded indices with a mark per search. Both begin in PrepareSearch, pop the lowest f, open or
 * improve its neighbours, and walk the parents back from the goal or the nearest node reached.
 * PathFinder tries the bucket queue first and reruns on the heap when a value is refused.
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
  // Must come before the clamps: a finder without nodes may have no columns or rows, and
  // std::clamp is undefined when its upper bound is below its lower one. The route stays empty in
  // this case.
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

void SortedOpenList::Insert(PathNode* node) {
  if (!m_head) {
    m_head = node;
    return;
  }
  // Stops at the first node whose f is not lower, so a newcomer goes ahead of its equals: 5 put
  // into 3, 5, 8 lands before the old 5. The loop can also end at a lower tail, hence the next
  // test.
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

void SortedOpenList::Reinsert(PathNode* node) {
  if (node->previous)
    node->previous->next = node->next;
  else
    m_head = node->next;
  if (node->next) node->next->previous = node->previous;
  // Insert leaves next alone when it appends and leaves both links alone on an empty list, so old
  // links would tie the node to its former neighbours.
  node->previous = nullptr;
  node->next = nullptr;
  Insert(node);
}

void HeapOpenList::Bind(PathNode* nodes, size_t count) {
  m_nodes = nodes;
  m_heap.clear();
  m_heap.reserve(count);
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
  Entry last = m_heap.back();
  m_heap.pop_back();
  // When the popped node was the sole entry, last is that same node; placing it would write into
  // an empty heap and give the node a slot again.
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
    // The earlier of the two children must rise, or it would end up below its sibling.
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
  // The extra 1 makes the start look one tile further off than it is: 5 columns and 2 rows from
  // the goal give 6. An expanded tile at true distance 5 therefore replaces it as best.
  start->f = float(std::max(std::abs(sc - gc), std::abs(sr - gr)) + 1);
  _InsertToOpenList(start);

  // A half height of 2 asks for clearance 3; a negative one still asks for 1.
  const int32_t need = actor.GetHalfHeight() < 0 ? 1 : actor.GetHalfHeight() + 1;
  PathNode* best = nullptr;
  PathNode* end = nullptr;
  for (;;) {
    PathNode* current = _GetOneFromOpenList();
    if (!current) {
      end = best;
      break;
    }
    // f - g is the distance left to the goal. The strict comparison keeps the node expanded first
    // among equals. The start is popped first, so best is set before the list can run dry.
    if (!best || current->f - current->g < best->f - best->g) best = current;
    if (current->column == gc && current->row == gr) {
      // A popped node is on neither list; closing it here lets _ClearCloseList reset it for the
      // next search.
      _InsertToCloseList(current);
      end = current;
      break;
    }
    const int32_t r0 = std::max(current->row - 1, 0), r1 = std::min(current->row + 1, m_rows - 1);
    const int32_t c0 = std::max(current->column - 1, 0), c1 = std::min(current->column + 1, m_columns - 1);
    for (int32_t r = r0; r <= r1; ++r) {
      for (int32_t c = c0; c <= c1; ++c) {
        if (c == current->column && r == current->row) continue;
        if (useWindow) {
          int32_t w = actor.ClearanceIndex(c, r, sc, sr);
          if (w != -1 && actor.GetClearanceAt(w) < need) continue;
        }
        if (classOne && m_system.GetClearance(c + r * m_columns) < need) continue;
        _CheckNearPathNode(current, c, r, gc, gr);
      }
    }
    _InsertToCloseList(current);
  }

  // Pushes from the end back and leaves out the start: the path S, A, B, G gives G, B, A. If the
  // end is the start itself, it is pushed and its null parent ends the loop.
  for (PathNode* n = end; n;) {
    route.push_back(AIPoint{float(n->column), float(n->row)});
    n = n->parent;
    if (n == start) break;
  }
  // Must follow the walk above, since resetting a node drops its parent.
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
  // A step costs at least 1 and lowers the heuristic by at most 1, so apart from rounding a closed
  // node already has its lowest g and is not reopened.
  if (node->state == PathNode::kClosed) return;
  float g = current->g + 1.0f;
  // Added separately, as in PathFinder::Search, so that both round alike and ties fall the same
  // way. From g 2, a diagonal to a tile 4 columns and 1 row off the goal has g 3.1 and f 7.1.
  if (column != current->column && row != current->row) g += 0.1f;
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

template class BasicPathFinder<SortedOpenList>;
template class BasicPathFinder<HeapOpenList>;

// The entry store must not start empty, since Grow doubles its size.
FloatBucketQueue::FloatBucketQueue() : m_tops(kBuckets, Entry{kNone, kNone}), m_bits(kWords, 0), m_entries(1024) {}

// The cost follows the span of f left in the queue. With no entries left, Pop has already cleared
// the buckets and their bits, so resetting the counters is enough.
void FloatBucketQueue::Clear() {
  if (m_count > 0) {
    // Only the words from the lowest entry's to the highest's can hold bits.
    const uint32_t first = static_cast<uint32_t>(m_low % kBuckets) / 64;
    // The 2 covers the rounding down and a span that starts inside a word: buckets 100 to 130 give
    // 30 / 64 + 2 = 2, which are words 1 and 2.
    const uint32_t words = static_cast<uint32_t>((m_highest - m_low) / 64) + 2;
    for (uint32_t i = 0; i < words && i < kWords; ++i) {
      uint64_t& word = m_bits[(first + i) % kWords];
      for (uint64_t bits = word; bits != 0; bits &= bits - 1)
        m_tops[(first + i) % kWords * 64 + unsigned(__builtin_ctzll(bits))] = Entry{kNone, kNone};
      word = 0;
    }
  }
  m_count = 0;
  m_used = 0;
  // m_highest needs no reset: from kEmptyLow the next push falls out of range with a zero count
  // and sets both bounds.
  m_low = kEmptyLow;
}

namespace {
// Tiles with the border, none for an empty grid.
size_t PaddedTiles(const AISystem& system) {
  if (system.GetColumns() <= 0 || system.GetRows() <= 0) return 0;
  return (size_t(system.GetColumns()) + 2) * (size_t(system.GetRows()) + 2);
}
}  // namespace

PathFinder::PathFinder(const AISystem& system)
    : m_system(system),
      m_columns(system.GetColumns()),
      m_rows(system.GetRows()),
      m_stride(static_cast<uint32_t>(system.GetColumns()) + 2) {
  if (m_columns <= 0 || m_rows <= 0) return;
  while ((int64_t(1) << m_rowBits) < m_rows) ++m_rowBits;
  m_nodes.assign(PaddedTiles(system), Node{0, FloatBucketQueue::kNone});
  m_tiles.assign(m_nodes.size(), 0);
  // m_rowBits is the fewest bits that hold a row: 6 rows take 3, and column 9, row 5 becomes 9 <<
  // 3 | 5 = 77.
  for (int32_t r = 0; r < m_rows; ++r)
    for (int32_t c = 0; c < m_columns; ++c)
      m_tiles[Padded(c, r)] = static_cast<uint32_t>(c) << m_rowBits | static_cast<uint32_t>(r);
  m_marks.assign(m_nodes.size(), 0);
  MarkBorder();
}

void PathFinder::MarkBorder() {
  const size_t rows = size_t(m_rows) + 2;
  std::fill(m_marks.begin(), m_marks.begin() + m_stride, kBorder);
  std::fill(m_marks.end() - m_stride, m_marks.end(), kBorder);
  for (size_t r = 1; r + 1 < rows; ++r) {
    m_marks[r * m_stride] = kBorder;
    m_marks[r * m_stride + m_stride - 1] = kBorder;
  }
}

void PathFinder::NextSearch() {
  // Numbers run from 1 to 63, since 64 shifted by two bits would not fit a byte. Search 5 marks 21
  // open and 22 closed, while search 4 left at most 18, so old marks lie below both. Search 63
  // closes with 254, still under the border's 255.
  if (++m_search == kSearches) {
    std::fill(m_marks.begin(), m_marks.end(), 0);
    MarkBorder();
    m_search = 1;
  }
}

void PathFinder::FindPath(AIActor& actor, int32_t sc, int32_t sr, int32_t gc, int32_t gr, bool useWindow) {
  m_expanded = 0;
  if (!PrepareSearch(actor, m_system, m_columns, m_rows, !m_nodes.empty(), sc, sr, gc, gr)) return;
  if (useWindow) actor.ComputeClearance(sc, sr, m_system);
  NextSearch();
  // f stays under the longest route's cost plus the largest heuristic.
  const double largestF = 1.1 * double(m_columns) * double(m_rows) + double(std::max(m_columns, m_rows)) + 2;
  // Starting as refused sends a grid too large for the buckets straight to the heap.
  uint32_t end = kRefused;
  if (largestF < FloatBucketQueue::kLargestF) {
    end = Search(m_open, actor, sc, sr, gc, gr, useWindow);
    // Needed after a refusal as well, since the abandoned run can leave entries behind.
    m_open.Clear();
  }
  if (end == kRefused) {
    // A value the buckets cannot hold: the same search again on the heap.
    ++m_heapSearches;
    // A new number makes the marks of the abandoned run count as untouched.
    NextSearch();
    end = Search(m_heap, actor, sc, sr, gc, gr, useWindow);
    m_heap.Clear();
  }
  std::vector<AIPoint>& route = actor.Waypoints();
  const uint32_t startIndex = Padded(sc, sr);
  const uint32_t rowMask = (uint32_t(1) << m_rowBits) - 1;
  for (uint32_t i = end; i != FloatBucketQueue::kNone;) {
    const uint32_t tile = m_tiles[i];
    route.push_back(AIPoint{float(tile >> m_rowBits), float(tile & rowMask)});
    i = m_nodes[i].parent;
    if (i == startIndex) break;
  }
}

template <class Queue>
uint32_t PathFinder::Search(Queue& open, AIActor& actor, int32_t sc, int32_t sr, int32_t gc, int32_t gr,
                            bool useWindow) {
  const bool classOne = actor.GetMovementClass() == 1;
  return useWindow ? (classOne ? Search<true, true>(open, actor, sc, sr, gc, gr)
                               : Search<true, false>(open, actor, sc, sr, gc, gr))
                   : (classOne ? Search<false, true>(open, actor, sc, sr, gc, gr)
                               : Search<false, false>(open, actor, sc, sr, gc, gr));
}

// The search proper; the end node, whose parents lead back to the start, or
// kRefused when the open list refused a value.
template <bool kWindow, bool kClassOne, class Queue>
uint32_t PathFinder::Search(Queue& queue, AIActor& actor, int32_t sc, int32_t sr, int32_t gc, int32_t gr) {
  const int32_t columns = m_columns;
  const int32_t stride = static_cast<int32_t>(m_stride);
  const unsigned rowBits = m_rowBits;
  const uint32_t rowMask = (uint32_t(1) << rowBits) - 1;
  Node* const nodes = m_nodes.data();
  uint8_t* const marks = m_marks.data();
  const uint8_t openMark = uint8_t(m_search << kStateBits | kOpen);
  const uint8_t closedMark = uint8_t(m_search << kStateBits | kClosed);
  const uint32_t* const tiles = m_tiles.data();
  const uint32_t startIndex = Padded(sc, sr);
  const uint32_t goalIndex = Padded(gc, gr);
  Node& start = nodes[startIndex];
  start.g = 0;
  start.parent = FloatBucketQueue::kNone;
  marks[startIndex] = openMark;
  // The start alone has f one above its heuristic: it is never pushed again,
  // so its f need not be worked out anew.
  const float startF = float(std::max(std::abs(sc - gc), std::abs(sr - gr)) + 1);
  // The cursor holds a copy of the queue's counters, so each return below hands it back first.
  // Otherwise Clear would see the old count of 0 and leave filled buckets for the next search.
  typename Queue::Cursor open = queue.Take();
  if (!open.Push(startIndex, startF)) {
    queue.Give(open);
    return kRefused;
  }

  const int32_t need = actor.GetHalfHeight() < 0 ? 1 : actor.GetHalfHeight() + 1;
  const int32_t* const clearance = kClassOne ? m_system.ClearanceData() : nullptr;
  uint32_t best = FloatBucketQueue::kNone;
  float bestH = 0;  // best's f - g
  size_t expanded = 0;
  bool refused = false;
  for (;;) {
    const uint32_t ci = open.Pop();
    if (ci == FloatBucketQueue::kNone) {
      queue.Give(open);
      m_expanded = expanded;
      return best;
    }
    // An entry left behind when the node's f dropped: the node went on
    // again, lower, and has been expanded since.
    if (marks[ci] == closedMark) continue;
    marks[ci] = closedMark;
    ++expanded;
    const float currentG = nodes[ci].g;
    const uint32_t tile = tiles[ci];
    const int32_t cc = static_cast<int32_t>(tile >> rowBits);
    const int32_t cr = static_cast<int32_t>(tile & rowMask);
    // Distances for the three columns and three rows around the node. With the node at (4, 2) and
    // the goal at (7, 3), hc is 4, 3, 2 and hr is 2, 1, 0, so the neighbour at (5, 3) has
    // heuristic max(2, 0) = 2.
    const float hc[3] = {float(std::abs(cc - 1 - gc)), float(std::abs(cc - gc)), float(std::abs(cc + 1 - gc))};
    const float hr[3] = {float(std::abs(cr - 1 - gr)), float(std::abs(cr - gr)), float(std::abs(cr + 1 - gr))};
    const float currentF = ci == startIndex ? startF : currentG + std::max(hc[1], hr[1]);
    // Taken from the rounded f, as the reference does, because the plain distance could settle a
    // near tie differently.
    const float h = currentF - currentG;
    if (best == FloatBucketQueue::kNone || h < bestH) {
      best = ci;
      bestH = h;
    }
    if (ci == goalIndex) {
      queue.Give(open);
      m_expanded = expanded;
      return ci;
    }
    const int32_t* const clearanceHere = kClassOne ? clearance + cc + cr * columns : nullptr;
    const float straight = currentG + 1.0f;
    const float diagonal = straight + 0.1f;
    // The neighbours in the reference's order: rows ascending, columns
    // ascending in each. The border's mark passes for closed. An open node
    // passed the clearance tests when it was opened.
    auto visit = [&](int32_t dc, int32_t dr, float g) __attribute__((always_inline)) {
      const uint32_t ni = static_cast<uint32_t>(static_cast<int32_t>(ci) + dr * stride + dc);
      const uint8_t mark = marks[ni];
      // Tested first: it keeps border tiles, which have no entry in the clearance map, away from
      // the reads below.
      if (mark >= closedMark) return;
      Node& n = nodes[ni];
      const float hn = std::max(hc[dc + 1], hr[dr + 1]);
      const float f = g + hn;
      // A lower g can still round to the same f; the node then stays as it is, as in the
      // reference.
      if (mark == openMark) {
        // f grows with g for the same h: a g that is not lower cannot give
        // a lower f, and most open neighbours fail here.
        if (!(g < n.g) || !(f < n.g + hn)) return;
      } else {
        if (kWindow) {
          const int32_t w = actor.ClearanceIndex(cc + dc, cr + dr, sc, sr);
          if (w != -1 && actor.GetClearanceAt(w) < need) return;
        }
        if (kClassOne && clearanceHere[dr * columns + dc] < need) return;
        marks[ni] = openMark;
      }
      n.g = g;
      n.parent = ci;
      refused |= !open.Push(ni, f);
    };
    // The last push pops first among equal f, so another order here could change which of several
    // equal routes is chosen.
    visit(-1, -1, diagonal);
    visit(0, -1, straight);
    visit(1, -1, diagonal);
    visit(-1, 0, straight);
    visit(1, 0, straight);
    visit(-1, 1, diagonal);
    visit(0, 1, straight);
    visit(1, 1, diagonal);
    // Checked after all eight visits: the run is thrown away as a whole, and m_expanded is left
    // for the heap run to set.
    if (refused) {
      queue.Give(open);
      return kRefused;
    }
  }
}
