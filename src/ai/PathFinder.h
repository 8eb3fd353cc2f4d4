#pragma once
// A* over the navigation grid for one actor at a time: eight neighbours,
// straight steps 1, diagonal 1.1, chessboard heuristic, clearance tests for
// large actors, and the explored node nearest the goal when it is unreachable.
// The open list orders nodes by ascending f, the most recently inserted first
// among equal f. Two structures keep that order: the sorted linked list
// (linear insertion, the reference) and a binary heap keyed on (f, insertion
// order), which gives the same routes in logarithmic time.
#include <cstddef>
#include <cstdint>
#include <vector>

class AISystem;
class AIActor;

struct PathNode {
  enum State : int32_t { kUntouched = 0, kOpen = 1, kClosed = 2 };

  PathNode* previous = nullptr;
  PathNode* next = nullptr;
  PathNode* parent = nullptr;
  float g = 0;
  float f = 0;
  int32_t column = 0;
  int32_t row = 0;
  int32_t state = kUntouched;
};

// The reference open list: doubly linked through the nodes, kept sorted by a
// linear walk on every insertion.
class SortedOpenList {
 public:
  void Bind(PathNode* nodes, size_t count);
  bool Empty() const { return m_head == nullptr; }
  void Insert(PathNode* node);
  PathNode* Pop();
  // The node's f has dropped: it goes in again as the newest entry.
  void Reinsert(PathNode* node);
  // Hands every node on the list to `reset` and empties the list.
  template <class Reset>
  void Clear(Reset reset) {
    for (PathNode* n = m_head; n;) {
      PathNode* next = n->next;
      reset(n);
      n = next;
    }
    m_head = nullptr;
  }
  const PathNode* Head() const { return m_head; }

 private:
  PathNode* m_head = nullptr;
};

// The fast open list: a binary heap over preallocated arrays. Keys are
// unique, (f, insertion number) with the later insertion first, so the pop
// order is exactly that of the sorted list.
class HeapOpenList {
 public:
  void Bind(PathNode* nodes, size_t count);
  bool Empty() const { return m_heap.empty(); }
  void Insert(PathNode* node);
  PathNode* Pop();
  void Reinsert(PathNode* node);
  template <class Reset>
  void Clear(Reset reset) {
    for (const Entry& e : m_heap) {
      m_position[Index(e.node)] = -1;
      reset(e.node);
    }
    m_heap.clear();
    m_inserted = 0;
  }

 private:
  struct Entry {
    float f;
    uint32_t order;
    PathNode* node;
  };
  static bool Before(const Entry& a, const Entry& b) {
    return a.f < b.f || (a.f == b.f && a.order > b.order);
  }
  size_t Index(const PathNode* node) const { return static_cast<size_t>(node - m_nodes); }
  void SiftUp(size_t i);
  void SiftDown(size_t i);
  void Place(size_t i, const Entry& e) {
    m_heap[i] = e;
    m_position[Index(e.node)] = static_cast<int32_t>(i);
  }

  PathNode* m_nodes = nullptr;
  std::vector<Entry> m_heap;        // capacity: one entry per node
  std::vector<int32_t> m_position;  // heap slot of each node, -1 when not open
  uint32_t m_inserted = 0;
};

template <class OpenList>
class BasicPathFinder {
 public:
  // Built for the system's current grid.
  explicit BasicPathFinder(const AISystem& system);
  BasicPathFinder(const BasicPathFinder&) = delete;
  BasicPathFinder& operator=(const BasicPathFinder&) = delete;

  // Replaces the actor's waypoints with the route found. Start and goal are
  // clamped into the grid. The route holds only the start tile when the
  // finder was built for another grid than the system's current one, or when
  // a movement-class-1 actor finds no clearance map made for this grid.
  void FindPath(AIActor& actor, int32_t sc, int32_t sr, int32_t gc, int32_t gr, bool useWindow);

  PathNode* _GetPathNode(int32_t column, int32_t row) {
    return &m_nodes[static_cast<size_t>(column) + static_cast<size_t>(row) * static_cast<size_t>(m_columns)];
  }
  void _InsertToOpenList(PathNode* node);
  PathNode* _GetOneFromOpenList();
  void _InsertToCloseList(PathNode* node);
  void _CheckNearPathNode(PathNode* current, int32_t column, int32_t row, int32_t gc, int32_t gr);
  void _ClearOpenList();
  void _ClearCloseList();
  // One engine log line per node: "<label> List <n> node[<col>,<row>] fn:<f>".
  static void _DebugList(const PathNode* head, const char* label);

  const PathNode* CloseListHead() const { return m_closeList; }
  // Nodes expanded by the last search.
  size_t LastExpanded() const { return m_expanded; }
  int32_t GetColumns() const { return m_columns; }
  int32_t GetRows() const { return m_rows; }

 private:
  OpenList m_openList;
  PathNode* m_closeList = nullptr;
  std::vector<PathNode> m_nodes;
  const AISystem& m_system;
  AIActor* m_actor = nullptr;
  int32_t m_columns;
  int32_t m_rows;
  size_t m_expanded = 0;
};

using PathFinder = BasicPathFinder<HeapOpenList>;
using ListPathFinder = BasicPathFinder<SortedOpenList>;

extern template class BasicPathFinder<SortedOpenList>;
extern template class BasicPathFinder<HeapOpenList>;
