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
  start->f = float(std::max(std::abs(sc - gc), std::abs(sr - gr)) + 1);
  _InsertToOpenList(start);

  const int32_t need = actor.GetHalfHeight() < 0 ? 1 : actor.GetHalfHeight() + 1;
  PathNode* best = nullptr;
  PathNode* end = nullptr;
  for (;;) {
    PathNode* current = _GetOneFromOpenList();
    if (!current) {
      end = best;
      break;
    }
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

  for (PathNode* n = end; n;) {
    route.push_back(AIPoint{float(n->column), float(n->row)});
    n = n->parent;
    if (n == start) break;
  }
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
  if (node->state == PathNode::kClosed) return;
  float g = current->g + 1.0f;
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

TwoLevelOpenList::TwoLevelOpenList(size_t count) : m_links(count, Link{kNone, kNone}) { Resize(kInitialRing); }

void TwoLevelOpenList::PushOutside(uint32_t bucket, uint32_t key, uint32_t node) {
  Head& head = m_heads[bucket];
  const bool under = key < head.windowStart;
  std::vector<Entry>& list = under ? m_outside[bucket].under : m_outside[bucket].over;
  auto at = list.end();
  while (at != list.begin() && (at - 1)->key < key) --at;
  list.insert(at, Entry{key, node});
  head.outside |= under ? kUnder : kOver;
}

void TwoLevelOpenList::RemoveOutside(uint32_t bucket, uint32_t key, uint32_t node) {
  const bool under = key < m_heads[bucket].windowStart;
  std::vector<Entry>& list = under ? m_outside[bucket].under : m_outside[bucket].over;
  list.erase(std::find_if(list.begin(), list.end(), [node](const Entry& e) { return e.node == node; }));
  if (list.empty()) m_heads[bucket].outside &= ~(under ? kUnder : kOver);
}

uint32_t TwoLevelOpenList::TakeOutside(uint32_t bucket, bool under) {
  std::vector<Entry>& list = under ? m_outside[bucket].under : m_outside[bucket].over;
  const Entry e = list.back();
  list.pop_back();
  if (list.empty()) m_heads[bucket].outside &= ~(under ? kUnder : kOver);
  return e.node;
}

void TwoLevelOpenList::Resize(size_t size) {
  m_heads.assign(size, Head());
  m_tops.assign(size * kWindow, kNone);
  m_outside.assign(size, Outside());
  m_ringMask = static_cast<uint32_t>(size - 1);
}

void TwoLevelOpenList::Reach(uint32_t tenth) {
  if (m_count == 0) {
    m_low = m_high = tenth;
    return;
  }
  // The span stays under the ring's size less one, so that a push within it
  // needs one test.
  const uint32_t low = std::min(m_low, tenth), high = std::max(m_high, tenth);
  if (size_t(high - low) >= m_ringMask) {
    size_t size = m_heads.size();
    while (size - 1 <= size_t(high - low)) size *= 2;
    std::vector<Head> heads(size);
    std::vector<uint32_t> tops(size * kWindow, kNone);
    std::vector<Outside> outside(size);
    for (uint32_t t = m_low; t <= m_high; ++t) {
      const uint32_t from = t & m_ringMask, to = t & uint32_t(size - 1);
      heads[to] = m_heads[from];
      std::copy_n(m_tops.begin() + std::ptrdiff_t(from * kWindow), kWindow, tops.begin() + std::ptrdiff_t(to * kWindow));
      outside[to] = std::move(m_outside[from]);
    }
    m_heads.swap(heads);
    m_tops.swap(tops);
    m_outside.swap(outside);
    m_ringMask = static_cast<uint32_t>(size - 1);
  }
  m_low = low;
  m_high = high;
}

void TwoLevelOpenList::Clear() {
  for (uint32_t t = m_low; m_count > 0 && t <= m_high; ++t) {
    const uint32_t b = t & m_ringMask;
    Head& head = m_heads[b];
    if (head.count == 0) continue;
    for (uint64_t bits = head.word; bits != 0; bits &= bits - 1)
      m_tops[b * kWindow + unsigned(__builtin_ctzll(bits))] = kNone;
    m_count -= head.count;
    head = Head();
    m_outside[b].under.clear();
    m_outside[b].over.clear();
  }
  m_count = 0;
}

namespace {
// Tiles with the border, none for an empty grid.
size_t PaddedTiles(const AISystem& system) {
  if (system.GetColumns() <= 0 || system.GetRows() <= 0) return 0;
  return (size_t(system.GetColumns()) + 2) * (size_t(system.GetRows()) + 2);
}
}  // namespace

PathFinder::PathFinder(const AISystem& system)
    : m_open(PaddedTiles(system)),
      m_system(system),
      m_columns(system.GetColumns()),
      m_rows(system.GetRows()),
      m_stride(static_cast<uint32_t>(system.GetColumns()) + 2) {
  if (m_columns <= 0 || m_rows <= 0) return;
  while ((int64_t(1) << m_rowBits) < m_rows) ++m_rowBits;
  m_nodes.assign(PaddedTiles(system), Node{0, 0, TwoLevelOpenList::kNone, 0});
  for (int32_t r = 0; r < m_rows; ++r)
    for (int32_t c = 0; c < m_columns; ++c)
      m_nodes[Padded(c, r)].tile = static_cast<uint32_t>(c) << m_rowBits | static_cast<uint32_t>(r);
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
  const bool classOne = actor.GetMovementClass() == 1;
  const uint32_t end = useWindow ? (classOne ? Search<true, true>(actor, sc, sr, gc, gr)
                                             : Search<true, false>(actor, sc, sr, gc, gr))
                                 : (classOne ? Search<false, true>(actor, sc, sr, gc, gr)
                                             : Search<false, false>(actor, sc, sr, gc, gr));
  std::vector<AIPoint>& route = actor.Waypoints();
  const uint32_t startIndex = Padded(sc, sr);
  const uint32_t rowMask = (uint32_t(1) << m_rowBits) - 1;
  for (uint32_t i = end; i != TwoLevelOpenList::kNone;) {
    const uint32_t tile = m_nodes[i].tile;
    route.push_back(AIPoint{float(tile >> m_rowBits), float(tile & rowMask)});
    i = m_nodes[i].parent;
    if (i == startIndex) break;
  }
  m_open.Clear();
}

// The search proper; the end node, whose parents lead back to the start.
template <bool kWindow, bool kClassOne>
uint32_t PathFinder::Search(AIActor& actor, int32_t sc, int32_t sr, int32_t gc, int32_t gr) {
  const int32_t columns = m_columns;
  const int32_t stride = static_cast<int32_t>(m_stride);
  const unsigned rowBits = m_rowBits;
  const uint32_t rowMask = (uint32_t(1) << rowBits) - 1;
  Node* const nodes = m_nodes.data();
  uint8_t* const marks = m_marks.data();
  const uint8_t openMark = uint8_t(m_search << kStateBits | kOpen);
  const uint8_t closedMark = uint8_t(m_search << kStateBits | kClosed);
  const uint32_t startIndex = Padded(sc, sr);
  const uint32_t goalIndex = Padded(gc, gr);
  Node& start = nodes[startIndex];
  start.g = 0;
  start.f = float(std::max(std::abs(sc - gc), std::abs(sr - gr)) + 1);
  start.parent = TwoLevelOpenList::kNone;
  marks[startIndex] = openMark;
  TwoLevelOpenList::Cursor open = m_open.Take();
  open.Push(startIndex, start.f);

  const int32_t need = actor.GetHalfHeight() < 0 ? 1 : actor.GetHalfHeight() + 1;
  const int32_t* const clearance = kClassOne ? m_system.ClearanceData() : nullptr;
  uint32_t best = TwoLevelOpenList::kNone;
  float bestH = 0;  // best's f - g: a closed node keeps its values
  size_t expanded = 0;
  for (;;) {
    const uint32_t ci = open.Pop();
    if (ci == TwoLevelOpenList::kNone) {
      m_open.Give(open);
      m_expanded = expanded;
      return best;
    }
    const Node current = nodes[ci];
    const float h = current.f - current.g;
    if (best == TwoLevelOpenList::kNone || h < bestH) {
      best = ci;
      bestH = h;
    }
    marks[ci] = closedMark;
    ++expanded;
    if (ci == goalIndex) {
      m_open.Give(open);
      m_expanded = expanded;
      return ci;
    }
    const int32_t cc = static_cast<int32_t>(current.tile >> rowBits);
    const int32_t cr = static_cast<int32_t>(current.tile & rowMask);
    const int32_t* const clearanceHere = kClassOne ? clearance + cc + cr * columns : nullptr;
    const int32_t hc[3] = {std::abs(cc - 1 - gc), std::abs(cc - gc), std::abs(cc + 1 - gc)};
    const int32_t hr[3] = {std::abs(cr - 1 - gr), std::abs(cr - gr), std::abs(cr + 1 - gr)};
    const float straight = current.g + 1.0f;
    const float diagonal = straight + 0.1f;
    // The neighbours in the reference's order: rows ascending, columns
    // ascending in each. The border's mark passes for closed.
    auto visit = [&](int32_t dc, int32_t dr, float g) __attribute__((always_inline)) {
      const uint32_t ni = static_cast<uint32_t>(static_cast<int32_t>(ci) + dr * stride + dc);
      const uint8_t mark = marks[ni];
      if (mark >= closedMark) return;
      if (kWindow) {
        const int32_t w = actor.ClearanceIndex(cc + dc, cr + dr, sc, sr);
        if (w != -1 && actor.GetClearanceAt(w) < need) return;
      }
      if (kClassOne && clearanceHere[dr * columns + dc] < need) return;
      Node& n = nodes[ni];
      // f grows with g for the same h: a g that is not lower cannot give a
      // lower f, and most open neighbours fail here.
      if (mark == openMark && !(g < n.g)) return;
      const float f = g + float(std::max(hc[dc + 1], hr[dr + 1]));
      if (mark == openMark) {
        if (!(f < n.f)) return;
        open.Remove(ni, n.f);
      }
      n.g = g;
      n.f = f;
      n.parent = ci;
      marks[ni] = openMark;
      open.Push(ni, f);
    };
    visit(-1, -1, diagonal);
    visit(0, -1, straight);
    visit(1, -1, diagonal);
    visit(-1, 0, straight);
    visit(1, 0, straight);
    visit(-1, 1, diagonal);
    visit(0, 1, straight);
    visit(1, 1, diagonal);
  }
}
