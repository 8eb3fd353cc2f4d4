#pragma once
// A* over the navigation grid for one actor at a time: eight neighbours,
// straight steps 1, diagonal 1.1, chessboard heuristic, clearance tests for
// large actors, and the explored node nearest the goal when it is unreachable.
// The open list orders nodes by ascending f, the most recently inserted first
// among equal f. Three structures keep that order: the sorted linked list
// (linear insertion, the reference), a binary heap keyed on (f, insertion
// order), and the buckets of the system's finder; all give the same routes,
// tie-breaks and expansion counts.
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

using HeapPathFinder = BasicPathFinder<HeapOpenList>;
using ListPathFinder = BasicPathFinder<SortedOpenList>;

// The open list of the system's finder, over node indices: buckets 0.1 wide
// in f on a ring that grows when the live values spread wider, and in each
// bucket one newest-first stack per exact f value, in ascending f, all linked
// through two pools kept from search to search. A node whose f drops is
// pushed again; its older entries go stale and are skipped by the caller's
// test when they come up.
class BucketOpenList {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  void Push(uint32_t node, float f);
  // The newest entry of the lowest f for which live(node, f) holds, with
  // every stale entry before it dropped; kNone when none is left.
  template <class Live>
  uint32_t Pop(Live live);
  // Drops every entry.
  void Clear();
  bool Empty() const { return m_count == 0; }

 private:
  struct Entry {
    uint32_t node;
    uint32_t next;  // the entry pushed before it onto the same stack
  };
  struct Value {
    float f;
    uint32_t top;   // newest entry
    uint32_t next;  // the bucket's next higher value, or the next free one
  };
  static int64_t BucketOf(float f) { return static_cast<int64_t>(f * 10.f); }
  uint32_t& Slot(int64_t bucket) { return m_ring[static_cast<size_t>(bucket) & (m_ring.size() - 1)]; }
  void Cover(int64_t low, int64_t high);

  std::vector<uint32_t> m_ring = std::vector<uint32_t>(64, kNone);  // lowest value of each bucket
  std::vector<Value> m_values;
  std::vector<Entry> m_entries;
  uint32_t m_freeValue = kNone;
  int64_t m_low = 0;   // no live entry below this bucket
  int64_t m_high = 0;  // nor above this one
  size_t m_count = 0;  // entries, stale ones included
};

template <class Live>
uint32_t BucketOpenList::Pop(Live live) {
  while (m_count > 0) {
    uint32_t& slot = Slot(m_low);
    if (slot == kNone) {
      ++m_low;
      continue;
    }
    const uint32_t vi = slot;
    Value& v = m_values[vi];
    const Entry e = m_entries[v.top];
    const float f = v.f;
    v.top = e.next;
    --m_count;
    if (v.top == kNone) {
      slot = v.next;
      v.next = m_freeValue;
      m_freeValue = vi;
    }
    if (live(e.node, f)) return e.node;
  }
  return kNone;
}

// The system's finder: the search of the sorted list on 12-byte nodes with
// the node states apart, one byte each, so the neighbour tests touch little
// memory. A state counts only when it carries the current search's number:
// nothing is reset between searches but the states, once every 63 searches.
class PathFinder {
 public:
  explicit PathFinder(const AISystem& system);
  PathFinder(const PathFinder&) = delete;
  PathFinder& operator=(const PathFinder&) = delete;

  // As BasicPathFinder::FindPath: the same route and the same expansions.
  void FindPath(AIActor& actor, int32_t sc, int32_t sr, int32_t gc, int32_t gr, bool useWindow);
  size_t LastExpanded() const { return m_expanded; }
  int32_t GetColumns() const { return m_columns; }
  int32_t GetRows() const { return m_rows; }

 private:
  enum : uint8_t { kOpen = 1, kClosed = 2, kStateBits = 2, kSearches = 1 << (8 - kStateBits) };
  struct Node {
    float g;
    float f;
    uint32_t parent;
  };
  static_assert(sizeof(Node) == 12, "nodes are 12 bytes");

  void NextSearch();

  BucketOpenList m_open;
  std::vector<Node> m_nodes;
  std::vector<uint8_t> m_marks;  // search number << kStateBits | state, per node
  const AISystem& m_system;
  int32_t m_columns;
  int32_t m_rows;
  uint8_t m_search = 0;
  size_t m_expanded = 0;
};

extern template class BasicPathFinder<SortedOpenList>;
extern template class BasicPathFinder<HeapOpenList>;
