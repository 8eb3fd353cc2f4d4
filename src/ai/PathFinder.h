#pragma once
// A* over the navigation grid for one actor at a time: eight neighbours,
// straight steps 1, diagonal 1.1, chessboard heuristic, clearance tests for
// large actors, and the explored node nearest the goal when it is unreachable.
// The open list orders nodes by ascending f, the most recently inserted first
// among equal f. Three structures keep that order: the sorted linked list
// (linear insertion, the reference), a binary heap keyed on (f, insertion
// order), and the two-level buckets of the system's finder; all give the
// same routes, tie-breaks and expansion counts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The open list of the system's finder, over node indices, in two levels of
// buckets, so that a push costs the same however many distinct f values are
// live. The upper level is a ring of buckets one tenth wide, centred on the
// tenths (the values that g and f take, but for rounding). In each bucket the
// lower level holds one newest-first stack per exact value for a window of 64
// values around the first one pushed (a positive float's bits order as the
// float does, so a value's bits less the window's first give its stack) and a
// word of bits that finds the lowest filled stack; the rare values that
// rounding carried further out wait in two short sorted lists, one under the
// window and one over it. The stacks are linked both ways through a link pair
// per node, so a node whose f drops leaves its old place at once and nothing
// stale is ever taken out. All memory is kept from search to search.
class TwoLevelOpenList {
  struct Head;
  struct Entry {
    uint32_t key;
    uint32_t node;
  };
  struct Link {
    uint32_t previous;  // the entry above it on its stack, kNone for the top, kOutside off the window
    uint32_t next;      // the entry below it
  };

 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  static uint32_t KeyOf(float f) {
    uint32_t key;
    std::memcpy(&key, &f, sizeof key);
    return key;
  }

  // The list's working state, which a search holds in a local variable
  // between Take and Give: no store through the search's pointers can touch
  // it, so it stays in registers.
  class Cursor {
   public:
    // A node not on the list goes on it as the newest of its f; f must not
    // be negative.
    __attribute__((always_inline)) void Push(uint32_t node, float f) {
      const uint32_t tenth = TenthOf(f);
      if (tenth - m_low >= m_ringMask || m_count == 0) {
        m_list->Give(*this);
        m_list->Reach(tenth);
        *this = m_list->Take();
      }
      m_high = std::max(m_high, tenth);
      const uint32_t b = tenth & m_ringMask;
      Head& head = m_heads[b];
      const uint32_t key = KeyOf(f);
      if (head.count++ == 0) head.windowStart = key < kWindow / 2 ? 0 : key - kWindow / 2;
      ++m_count;
      const uint32_t slot = key - head.windowStart;
      if (slot >= kWindow) {
        m_links[node].previous = kOutside;
        m_list->PushOutside(b, key, node);
        return;
      }
      uint32_t& top = m_tops[b * kWindow + slot];
      m_links[node] = Link{kNone, top};
      if (top != kNone) m_links[top].previous = node;
      top = node;
      head.word |= uint64_t(1) << slot;
    }
    // A node on the list at `f` leaves it.
    __attribute__((always_inline)) void Remove(uint32_t node, float f) {
      const uint32_t b = TenthOf(f) & m_ringMask;
      Head& head = m_heads[b];
      --head.count;
      --m_count;
      const Link link = m_links[node];
      if (link.previous == kOutside) {
        m_list->RemoveOutside(b, KeyOf(f), node);
        return;
      }
      if (link.next != kNone) m_links[link.next].previous = link.previous;
      if (link.previous != kNone) {
        m_links[link.previous].next = link.next;
        return;
      }
      const uint32_t slot = KeyOf(f) - head.windowStart;
      m_tops[b * kWindow + slot] = link.next;
      if (link.next == kNone) Empty(head, slot);
    }
    // The newest node of the lowest f, taken off; kNone when none is left.
    __attribute__((always_inline)) uint32_t Pop() {
      if (m_count == 0) return kNone;
      for (;;) {
        const uint32_t b = m_low & m_ringMask;
        Head& head = m_heads[b];
        if (head.count == 0) {
          ++m_low;
          continue;
        }
        --head.count;
        --m_count;
        if (head.word == 0 || (head.outside & kUnder) != 0)
          return m_list->TakeOutside(b, (head.outside & kUnder) != 0);
        const uint32_t slot = unsigned(__builtin_ctzll(head.word));
        uint32_t& top = m_tops[b * kWindow + slot];
        const uint32_t node = top;
        const uint32_t next = m_links[node].next;
        top = next;
        if (next != kNone)
          m_links[next].previous = kNone;
        else
          Empty(head, slot);
        return node;
      }
    }

   private:
    friend class TwoLevelOpenList;
    static void Empty(Head& head, uint32_t slot) { head.word &= ~(uint64_t(1) << slot); }

    TwoLevelOpenList* m_list;
    Head* m_heads;
    uint32_t* m_tops;
    Link* m_links;
    uint32_t m_ringMask;
    uint32_t m_low;   // no entry is in a lower bucket
    uint32_t m_high;  // nor in a higher one
    size_t m_count;
  };

  // For nodes 0 to count - 1.
  explicit TwoLevelOpenList(size_t count);
  Cursor Take() {
    Cursor c;
    c.m_list = this;
    c.m_heads = m_heads.data();
    c.m_tops = m_tops.data();
    c.m_links = m_links.data();
    c.m_ringMask = m_ringMask;
    c.m_low = m_low;
    c.m_high = m_high;
    c.m_count = m_count;
    return c;
  }
  void Give(const Cursor& c) {
    m_low = c.m_low;
    m_high = c.m_high;
    m_count = c.m_count;
  }
  // Drops every entry.
  void Clear();

  // One operation at a time, for callers that do few.
  void Push(uint32_t node, float f) {
    Cursor c = Take();
    c.Push(node, f);
    Give(c);
  }
  void Remove(uint32_t node, float f) {
    Cursor c = Take();
    c.Remove(node, f);
    Give(c);
  }
  uint32_t Pop() {
    Cursor c = Take();
    const uint32_t node = c.Pop();
    Give(c);
    return node;
  }
  bool Empty() const { return m_count == 0; }

 private:
  static constexpr size_t kInitialRing = 64;
  static constexpr uint32_t kWindow = 64;
  static constexpr uint32_t kOutside = kNone - 1;
  enum : uint32_t { kUnder = 1, kOver = 2 };
  // A bucket's bits and count; its stacks' tops are in m_tops.
  struct alignas(32) Head {
    uint64_t word = 0;     // bit i: stack i holds entries
    uint32_t count = 0;
    uint32_t windowStart = 0;
    uint32_t outside = 0;  // kUnder, kOver: the lists hold entries
  };
  struct Outside {
    std::vector<Entry> under;  // values under the window, descending, the newest of equal values last
    std::vector<Entry> over;   // values over it, the same way
  };

  // Monotonic in f: the nearest tenth, times ten.
  static uint32_t TenthOf(float f) { return static_cast<uint32_t>(f * 10.f + 0.5f); }
  // The ring's span taking in `tenth`, the ring grown when it must.
  void Reach(uint32_t tenth);
  void PushOutside(uint32_t bucket, uint32_t key, uint32_t node);
  void RemoveOutside(uint32_t bucket, uint32_t key, uint32_t node);
  // The lowest node of the bucket's list under or over its window, taken off.
  uint32_t TakeOutside(uint32_t bucket, bool under);
  void Resize(size_t size);

  std::vector<Head> m_heads;
  std::vector<uint32_t> m_tops;  // kWindow per bucket
  std::vector<Outside> m_outside;
  std::vector<Link> m_links;     // per node
  uint32_t m_ringMask = 0;
  uint32_t m_low = 0;
  uint32_t m_high = 0;
  size_t m_count = 0;
};

// The system's finder: the search of the sorted list on a grid with a border
// one tile wide, so each of the eight neighbours is one fixed offset away and
// needs no bounds test. Nodes are 16 bytes, aligned, with the tile's column
// and row packed in; the node states are apart, one byte each, so the
// neighbour tests touch little memory. A state counts only when it carries the
// current search's number: nothing is reset between searches but the states,
// once every 63 searches.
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
  enum : uint8_t {
    kOpen = 1,
    kClosed = 2,
    kStateBits = 2,
    kSearches = 1 << (8 - kStateBits),
    kBorder = 0xFF  // above every search's closed state: the border is never entered
  };
  struct alignas(16) Node {
    float g;
    float f;
    uint32_t parent;  // padded index
    uint32_t tile;    // column << m_rowBits | row
  };
  static_assert(sizeof(Node) == 16, "nodes are 16 bytes");

  uint32_t Padded(int32_t column, int32_t row) const {
    return static_cast<uint32_t>(column + 1) + static_cast<uint32_t>(row + 1) * m_stride;
  }
  void NextSearch();
  void MarkBorder();
  template <bool kWindow, bool kClassOne>
  uint32_t Search(AIActor& actor, int32_t sc, int32_t sr, int32_t gc, int32_t gr);

  TwoLevelOpenList m_open;
  std::vector<Node> m_nodes;     // (columns + 2) × (rows + 2), row-major
  std::vector<uint8_t> m_marks;  // search number << kStateBits | state, per node; kBorder around the grid
  const AISystem& m_system;
  int32_t m_columns;
  int32_t m_rows;
  uint32_t m_stride;  // columns + 2
  unsigned m_rowBits = 0;
  uint8_t m_search = 0;
  size_t m_expanded = 0;
};

extern template class BasicPathFinder<SortedOpenList>;
extern template class BasicPathFinder<HeapOpenList>;
