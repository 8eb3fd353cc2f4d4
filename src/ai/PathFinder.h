#pragma once
// A* over the navigation grid for one actor at a time: eight neighbours,
// straight steps 1, diagonal 1.1, chessboard heuristic, clearance tests for
// large actors, and the explored node nearest the goal when it is unreachable.
// The open list orders nodes by ascending f, the most recently inserted first
// among equal f. Three structures keep that order: the sorted linked list
// (linear insertion, the reference), a binary heap keyed on (f, insertion
// order), and the buckets per exact value of the system's finder; all give
// the same routes, tie-breaks and expansion counts.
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

// The open list of the system's finder, over node indices: a bucket per
// exact f value, so that a push and a pop cost the same however many
// distinct values are live. The values that g and f take are sums of steps
// of 1 and 0.1 in single precision: each lies within a few hundred float
// steps of the float nearest its tenth. So a value's bucket is its tenth,
// times kSlots, plus its float steps from that tenth's float (a positive
// float's bits order as the float does): the buckets order exactly as the
// values do. Each bucket is a newest-first stack whose top lies in the
// bucket itself (many hold a single entry), and a ring of kTenths tenths of
// buckets with a bit per bucket finds the lowest filled one. An
// entry is never taken out early: a node whose f drops is pushed again, and
// its old entry, popped after the node is closed, is for the caller to pass
// over (a search pushes at most eight times per node). A value the ring
// cannot hold (too far from its tenth, or too far from the lowest entry) is
// refused, and the caller turns to ExactHeapQueue. All memory is kept from
// search to search.
class FloatBucketQueue {
  struct Entry {
    uint32_t node;
    uint32_t next;  // the entry below it on its stack
  };

 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  // The f under which a value's tenth fits the bucket numbers; a search
  // whose values may reach it is for the heap.
  static constexpr double kLargestF = 1e8;

  // The queue's working state, which a search holds in a local variable
  // between Take and Give: no store through the search's pointers can touch
  // it, so it stays in registers.
  class Cursor {
   public:
    // The node goes on as the newest of its f, which must not be negative;
    // false, with nothing changed, when f is out of reach.
    __attribute__((always_inline)) bool Push(uint32_t node, float f) {
      const uint32_t tenth = static_cast<uint32_t>(f * 10.f + 0.5f);
      const uint32_t step = KeyOf(f) - KeyOf(float(tenth) * 0.1f) + kSlots / 2;
      if (step >= kSlots) return false;
      const uint64_t bucket = uint64_t(tenth) * kSlots + step;
      // Every entry lies within the ring's span from m_low, so a bucket's
      // place on the ring is its own.
      if (bucket - m_low >= kBuckets) {
        if (m_count == 0)
          m_highest = bucket;
        else if (bucket > m_low || m_highest - bucket >= kBuckets)
          return false;
        m_low = bucket;
      }
      m_highest = std::max(m_highest, bucket);
      if (m_used == m_capacity) {
        m_queue->Give(*this);
        m_queue->Grow();
        *this = m_queue->Take();
      }
      const uint32_t at = static_cast<uint32_t>(bucket % kBuckets);
      Entry& top = m_tops[at];
      if (top.node != kNone) {
        m_entries[m_used] = top;
        top.next = static_cast<uint32_t>(m_used++);
      }
      top.node = node;
      m_bits[at / 64] |= uint64_t(1) << (at % 64);
      ++m_count;
      return true;
    }
    // The newest node of the lowest f, taken off; kNone when none is left.
    __attribute__((always_inline)) uint32_t Pop() {
      if (m_count == 0) return kNone;
      --m_count;
      uint32_t word = static_cast<uint32_t>(m_low % kBuckets) / 64;
      uint64_t bits = m_bits[word] & (~uint64_t(0) << (m_low % 64));
      while (bits == 0) {
        word = (word + 1) % kWords;
        bits = m_bits[word];
      }
      const uint32_t at = word * 64 + unsigned(__builtin_ctzll(bits));
      m_low += (at - m_low) % kBuckets;
      Entry& top = m_tops[at];
      const uint32_t node = top.node;
      if (top.next == kNone) {
        top.node = kNone;
        m_bits[word] &= ~(uint64_t(1) << (at % 64));
      } else {
        top = m_entries[top.next];
      }
      if (m_count == 0) m_low = kEmptyLow;
      return node;
    }

   private:
    friend class FloatBucketQueue;
    FloatBucketQueue* m_queue;
    Entry* m_entries;
    Entry* m_tops;
    uint64_t* m_bits;
    size_t m_used;
    size_t m_capacity;
    uint64_t m_low;      // no entry lies in a lower bucket; kEmptyLow when none is left
    uint64_t m_highest;  // nor in a higher one
    size_t m_count;
  };

  FloatBucketQueue();
  FloatBucketQueue(const FloatBucketQueue&) = delete;
  FloatBucketQueue& operator=(const FloatBucketQueue&) = delete;

  Cursor Take() {
    Cursor c;
    c.m_queue = this;
    c.m_entries = m_entries.data();
    c.m_tops = m_tops.data();
    c.m_bits = m_bits.data();
    c.m_used = m_used;
    c.m_capacity = m_entries.size();
    c.m_low = m_low;
    c.m_highest = m_highest;
    c.m_count = m_count;
    return c;
  }
  void Give(const Cursor& c) {
    m_used = c.m_used;
    m_low = c.m_low;
    m_highest = c.m_highest;
    m_count = c.m_count;
  }
  // One operation at a time, for callers that do few.
  bool Push(uint32_t node, float f) {
    Cursor c = Take();
    const bool pushed = c.Push(node, f);
    Give(c);
    return pushed;
  }
  uint32_t Pop() {
    Cursor c = Take();
    const uint32_t node = c.Pop();
    Give(c);
    return node;
  }
  bool Empty() const { return m_count == 0; }
  // Drops every entry.
  void Clear();

 private:
  static constexpr uint32_t kSlots = 512;   // buckets per tenth
  static constexpr uint32_t kTenths = 64;   // the ring's span
  static constexpr uint32_t kBuckets = kSlots * kTenths;
  static constexpr uint32_t kWords = kBuckets / 64;
  // Far enough above every bucket that the first push finds it out of range.
  static constexpr uint64_t kEmptyLow = UINT64_MAX - kBuckets;
  static uint32_t KeyOf(float f) {
    uint32_t key;
    std::memcpy(&key, &f, sizeof key);
    return key;
  }
  void Grow() { m_entries.resize(m_entries.size() * 2); }

  std::vector<Entry> m_tops;      // per bucket, the stack's top node and the entry under it
  std::vector<uint64_t> m_bits;   // per bucket: its stack holds entries
  std::vector<Entry> m_entries;   // every entry of the search, in push order
  size_t m_used = 0;
  uint64_t m_low = kEmptyLow;
  uint64_t m_highest = 0;
  size_t m_count = 0;
};

// The open list for values the buckets cannot hold: a binary heap on
// (f, push number), the later push first among equal f, with entries left in
// as the buckets leave them.
class ExactHeapQueue {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  // The search's handle, as for the buckets.
  struct Cursor {
    bool Push(uint32_t node, float f) { return queue->Push(node, f); }
    uint32_t Pop() { return queue->Pop(); }
    ExactHeapQueue* queue;
  };
  Cursor Take() { return Cursor{this}; }
  void Give(const Cursor&) {}
  bool Push(uint32_t node, float f) {
    m_heap.push_back(Entry{f, ++m_pushed, node});
    std::push_heap(m_heap.begin(), m_heap.end(), After);
    return true;
  }
  uint32_t Pop() {
    if (m_heap.empty()) return kNone;
    std::pop_heap(m_heap.begin(), m_heap.end(), After);
    const uint32_t node = m_heap.back().node;
    m_heap.pop_back();
    return node;
  }
  bool Empty() const { return m_heap.empty(); }
  void Clear() {
    m_heap.clear();
    m_pushed = 0;
  }

 private:
  struct Entry {
    float f;
    uint32_t order;
    uint32_t node;
  };
  static bool After(const Entry& a, const Entry& b) { return a.f > b.f || (a.f == b.f && a.order < b.order); }
  std::vector<Entry> m_heap;
  uint32_t m_pushed = 0;
};

// The system's finder: the search of the sorted list on a grid with a border
// one tile wide, so each of the eight neighbours is one fixed offset away and
// needs no bounds test. A node holds only g and its parent: a node's f is g
// plus its tile's heuristic, rounded the same way each time it is worked out,
// so it is not stored, and the tile's column and row are apart, read once per
// expansion. The node states are apart too, one byte each, so the neighbour
// tests touch little memory. A state counts only when it carries the current
// search's number: nothing is reset between searches but the states, once
// every 63 searches.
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
  // Searches that the buckets could not hold and the heap ran again.
  size_t HeapSearches() const { return m_heapSearches; }

 private:
  enum : uint8_t {
    kOpen = 1,
    kClosed = 2,
    kStateBits = 2,
    kSearches = 1 << (8 - kStateBits),
    kBorder = 0xFF  // above every search's closed state: the border is never entered
  };
  static constexpr uint32_t kRefused = FloatBucketQueue::kNone - 1;
  struct alignas(8) Node {
    float g;
    uint32_t parent;  // padded index
  };

  uint32_t Padded(int32_t column, int32_t row) const {
    return static_cast<uint32_t>(column + 1) + static_cast<uint32_t>(row + 1) * m_stride;
  }
  void NextSearch();
  void MarkBorder();
  template <class Queue>
  uint32_t Search(Queue& open, AIActor& actor, int32_t sc, int32_t sr, int32_t gc, int32_t gr, bool useWindow);
  template <bool kWindow, bool kClassOne, class Queue>
  uint32_t Search(Queue& open, AIActor& actor, int32_t sc, int32_t sr, int32_t gc, int32_t gr);

  FloatBucketQueue m_open;
  ExactHeapQueue m_heap;
  std::vector<Node> m_nodes;     // (columns + 2) × (rows + 2), row-major
  std::vector<uint32_t> m_tiles; // per node, column << m_rowBits | row
  std::vector<uint8_t> m_marks;  // search number << kStateBits | state, per node; kBorder around the grid
  const AISystem& m_system;
  int32_t m_columns;
  int32_t m_rows;
  uint32_t m_stride;  // columns + 2
  unsigned m_rowBits = 0;
  uint8_t m_search = 0;
  size_t m_expanded = 0;
  size_t m_heapSearches = 0;
};

extern template class BasicPathFinder<SortedOpenList>;
extern template class BasicPathFinder<HeapOpenList>;
