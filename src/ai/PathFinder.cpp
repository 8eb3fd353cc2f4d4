#include "src/ai/PathFinder.h"

#include <algorithm>
#include <cstdlib>

#include "engine/base/Log.h"
#include "src/ai/AISystem.h"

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
  std::vector<AIPoint>& route = actor.Waypoints();
  route.clear();
  m_expanded = 0;
  if (m_nodes.empty()) return;
  sc = std::clamp(sc, 0, m_columns - 1);
  sr = std::clamp(sr, 0, m_rows - 1);
  gc = std::clamp(gc, 0, m_columns - 1);
  gr = std::clamp(gr, 0, m_rows - 1);

  const bool classOne = actor.GetMovementClass() == 1;
  // A map of another grid would be read by this grid's indices.
  if (m_columns != m_system.GetColumns() || m_rows != m_system.GetRows() ||
      (classOne && !m_system.HasClearanceMapForGrid())) {
    route.push_back(AIPoint{float(sc), float(sr)});
    return;
  }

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
