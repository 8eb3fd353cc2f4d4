/*
 * Exercises the engine's object lifetime, main-thread queue, scheduler, director, node tree and
 * audio, plus its geometry and heap settings, mostly by having callbacks write short strings into
 * a log and comparing the whole log with the expected order. Much of the engine state sits in
 * singletons, so tests that touch it derive from a fixture that drains, clears and destroys them
 * around each test. Nodes come from create() already autoreleased: the pool's reference keeps a
 * raw pointer usable until the pool is cleared, which mainLoop() also does. Director tests add a
 * scene whose frame leaves one log line per step. The allocator tests run in child processes,
 * because heap settings apply to a whole process.
 */
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/base/AllocatorPolicy.h"
#include "engine/base/Application.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Geometry.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/base/Mat4.h"
#include "engine/base/ObjectRegistry.h"
#include "engine/base/Ref.h"
#include "engine/base/Scheduler.h"
#include "engine/base/ScriptEngineProtocol.h"
#include "engine/base/WeakRef.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayoutReader.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

using namespace engine;

namespace {

using Log = std::vector<std::string>;

// Writes "<name> deleted" into a log when it dies.
class Probe : public Ref {
 public:
  Probe(Log* log, std::string name) : m_log(log), m_name(std::move(name)) {}
  ~Probe() override {
    // The log may be null, for tests that only need some live object. Otherwise it has to outlive
    // the probe, since this line writes through the pointer at the very end of the probe's life.
    if (m_log) m_log->push_back(m_name + " deleted");
  }

 private:
  Log* m_log;
  std::string m_name;
};

class OtherKind : public Ref {
 public:
  OtherKind() = default;
};

// Ref is not the first base, so the object's address differs from its Ref*.
struct Mixin {
  // The virtual destructor and the field give this base a size of its own, so a Ref base that
  // follows it starts at a non-zero offset.
  virtual ~Mixin() = default;
  int padding = 0;
};
class MixedKind : public Mixin, public Ref {
 public:
  MixedKind() = default;
};

// A node that reports its draw and enter/exit events.
class TraceNode : public Node {
 public:
  // The new node's only reference belongs to the pool, so the caller owns nothing. A node that
  // must survive the next clear() needs a parent, the director or a retain() to hold it.
  static TraceNode* create(Log* log, std::string name) {
    auto* n = new TraceNode(log, std::move(name));
    n->init();
    n->autorelease();
    return n;
  }
  void draw() override { m_log->push_back("draw " + m_name); }
  void onEnter() override {
    // Logged before the base call, because Node::onEnter() passes the event on to the children.
    // That puts a parent's line before those of its children; onExit() keeps the same order.
    m_log->push_back("enter " + m_name);
    Node::onEnter();
  }
  void onExit() override {
    m_log->push_back("exit " + m_name);
    Node::onExit();
  }

 private:
  // Private, so that create() is the one way in and no trace node misses init() or the
  // autorelease.
  TraceNode(Log* log, std::string name) : m_log(log), m_name(std::move(name)) {}
  Log* m_log;
  std::string m_name;
};

// Every test starts with a fresh director, empty pool and no script engine.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before drain(): a drain from a thread that is not marked as the main one is
    // refused and would leave tasks of an earlier test in the queue.
    MainThreadQueue::markMainThread();
    MainThreadQueue::getInstance()->drain();
    AutoreleasePool::getInstance()->clear();
  }
  void TearDown() override {
    // gtest calls TearDown() before it destroys the fixture object, so nodes and callbacks that go
    // away here can still write to a log that is a member of the fixture.
    Director::destroyInstance();
    AutoreleasePool::getInstance()->clear();
    ScriptEngineManager::destroyInstance();
    AudioEngine::end();
  }
  Scheduler* scheduler() { return Director::getInstance()->getScheduler(); }
};

}  // namespace

// ---- geometry ----

TEST(Geometry, VectorArithmetic) {
  // These values and their sums and products are exact in binary floating point, so the
  // comparisons do not hang on rounding.
  const Vec2 a(1.5f, -2.f), b(0.5f, 4.f);
  EXPECT_EQ(a + b, Vec2(2.f, 2.f));
  EXPECT_EQ(a - b, Vec2(1.f, -6.f));
  EXPECT_EQ(a * 2.f, Vec2(3.f, -4.f));
  EXPECT_EQ(2.f * a, a * 2.f);
  EXPECT_NE(a, b);
  EXPECT_FLOAT_EQ(Vec2(3.f, 4.f).length(), 5.f);
}

TEST(Geometry, RectContainsAndIntersects) {
  const Rect r(10, 20, 30, 40);  // x 10..40, y 20..60
  // Mid x is 10 + 30 / 2 = 25 and max y is 20 + 40 = 60.
  EXPECT_FLOAT_EQ(r.getMidX(), 25.f);
  EXPECT_FLOAT_EQ(r.getMaxY(), 60.f);
  // The edges belong to the rectangle: the corners (10, 20) and (40, 60) are inside, while 0.1
  // beyond an edge is already outside.
  struct Case {
    Vec2 p;
    bool inside;
  } points[] = {{{25, 40}, true}, {{10, 20}, true}, {{40, 60}, true},
                {{9.9f, 40}, false}, {{25, 60.1f}, false}};
  for (const auto& c : points) EXPECT_EQ(r.containsPoint(c.p), c.inside) << c.p.x << "," << c.p.y;
  // Touching counts as a hit. The rectangle at (40, 60) shares just one corner with r and
  // intersects it; the one at x 41 starts one unit past the right edge and does not.
  struct RectCase {
    Rect other;
    bool hits;
  } rects[] = {{Rect(0, 0, 5, 5), false},   {Rect(40, 60, 5, 5), true},
               {Rect(15, 25, 1, 1), true},  {Rect(0, 0, 100, 100), true},
               {Rect(41, 20, 5, 40), false}};
  for (const auto& c : rects) {
    EXPECT_EQ(r.intersectsRect(c.other), c.hits) << c.other.origin.x << "," << c.other.origin.y;
    // Asked the other way round too, since the answer must not depend on which rectangle is the
    // receiver. The 100 by 100 case covers both containing and being contained.
    EXPECT_EQ(c.other.intersectsRect(r), c.hits);
  }
}

TEST(Mat4Test, InverseUndoesACompositeTransform) {
  Mat4 m = Mat4::translation(30, -12);
  // The unequal scale factors matter: with a uniform scale, rotation and scale could be swapped
  // without changing the matrix, and a wrong order in the inverse might go unnoticed.
  m.rotateZ(0.7f).scale(2.f, 0.5f).translate(-4, 9);
  Mat4 inv;
  ASSERT_TRUE(m.inverse(&inv));
  const Mat4 product = m * inv;
  // A default-built Mat4 serves as the identity here. The tolerance absorbs rounding in the
  // inverse and in the product.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m[i], Mat4().m[i], 1e-5f) << i;
  const Vec2 p(13.f, -7.f);
  const Vec2 back = inv.transformPoint(m.transformPoint(p));
  EXPECT_NEAR(back.x, p.x, 1e-4f);
  EXPECT_NEAR(back.y, p.y, 1e-4f);
}

TEST(Mat4Test, SingularMatrixHasNoInverse) {
  // Filled with a recognisable value first, so the check below can tell that a failed inverse
  // leaves its output alone.
  Mat4 out = Mat4::translation(1, 2);
  // A zero x scale flattens the plane onto a line, so the determinant is 0 and no inverse exists.
  EXPECT_FALSE(Mat4::scaling(0.f, 1.f).inverse(&out));
  EXPECT_EQ(out, Mat4::translation(1, 2));
  // getInversed() returns the matrix itself and has no way to report failure, so a singular matrix
  // yields the identity.
  EXPECT_EQ(Mat4::scaling(0.f, 1.f).getInversed(), Mat4::identity());
}

// ---- reference counting, pool, registry ----

TEST_F(EngineTest, LastReleaseDeletes) {
  Log log;
  // The count starts at 1 for the creator, goes to 2 with retain() and back to 1 with the first
  // release(), so just the second release() deletes.
  auto* p = new Probe(&log, "p");
  EXPECT_EQ(p->getReferenceCount(), 1u);
  p->retain();
  p->release();
  EXPECT_TRUE(log.empty());
  p->release();
  EXPECT_EQ(log, Log{"p deleted"});
}

TEST_F(EngineTest, PoolReleasesOncePerAutorelease) {
  Log log;
  auto* p = new Probe(&log, "p");
  // The count is now 2. Each autorelease() hands one of those references to the pool without
  // adding one, so the pool has two entries for the same object and clear() takes the count from 2
  // to 0. Without this retain() the second release would hit a deleted object.
  p->retain();
  p->autorelease();
  p->autorelease();
  AutoreleasePool* pool = AutoreleasePool::getInstance();
  EXPECT_TRUE(pool->contains(p));
  EXPECT_EQ(pool->size(), 2u);
  pool->clear();
  EXPECT_EQ(log, Log{"p deleted"});
  EXPECT_EQ(pool->size(), 0u);
}

TEST_F(EngineTest, ObjectAutoreleasedDuringClearWaitsForNextClear) {
  Log log;
  auto* late = new Probe(&log, "late");
  auto* first = new Probe(&log, "first");
  // first's last release autoreleases late while the pool is clearing.
  struct Hook : Ref {
    Ref* target;
    explicit Hook(Ref* t) : target(t) {}
    // Runs in the middle of clear(), when the pool drops the hook's only reference, and so adds an
    // entry to the pool while it is being emptied.
    ~Hook() override { target->autorelease(); }
  };
  (new Hook(late))->autorelease();
  first->autorelease();
  AutoreleasePool* pool = AutoreleasePool::getInstance();
  pool->clear();
  // If clear() also worked through entries added while it runs, "late deleted" would be here
  // already. The entry stays for the next pass instead, so destructors that keep autoreleasing
  // cannot make one clear() endless.
  EXPECT_EQ(log, Log{"first deleted"});
  EXPECT_TRUE(pool->contains(late));
  pool->clear();
  EXPECT_EQ(log, (Log{"first deleted", "late deleted"}));
}

TEST_F(EngineTest, RegistryKnowsExactlyTheLiveObjects) {
  // Counted relative to this value, because singletons or other objects may already be registered
  // when the test starts.
  const size_t before = ObjectRegistry::liveCount();
  auto* p = new Probe(nullptr, "p");
  auto* other = new OtherKind();
  EXPECT_EQ(ObjectRegistry::liveCount(), before + 2);
  EXPECT_TRUE(ObjectRegistry::isLive(p));
  EXPECT_EQ(ObjectRegistry::find<Probe>(p), p);
  EXPECT_EQ(ObjectRegistry::find<Ref>(p), p);
  EXPECT_EQ(ObjectRegistry::find<OtherKind>(p), nullptr);  // live, but another kind
  EXPECT_EQ(ObjectRegistry::find<Probe>(other), nullptr);

  // Kept as a plain address. After the release the registry may look it up, but nothing may
  // dereference it, and that is why isLive() and find() take an untyped pointer.
  const void* dangling = p;
  p->release();
  EXPECT_FALSE(ObjectRegistry::isLive(dangling));
  EXPECT_EQ(ObjectRegistry::find<Probe>(dangling), nullptr);
  other->release();
  EXPECT_EQ(ObjectRegistry::liveCount(), before);

  // An address that never belonged to a Ref gives null just as a dead one does, so callers can
  // pass pointers of unknown origin.
  int onStack = 0;
  EXPECT_EQ(ObjectRegistry::find<Ref>(&onStack), nullptr);
  EXPECT_EQ(ObjectRegistry::find<Ref>(nullptr), nullptr);
}

TEST_F(EngineTest, WeakRefLetsGoOfADeadObjectEvenWhenItsAddressIsTakenAgain) {
  struct Plain : Ref {};
  // Two objects built in turn in the same storage: the second has the first's address.
  alignas(Plain) unsigned char storage[sizeof(Plain)];
  // Placement new fixes the address, which an ordinary delete followed by new could not promise.
  // The objects must be ended by an explicit destructor call, as release() would try to free
  // memory that did not come from the heap.
  auto* first = new (storage) Plain();
  WeakRef<Plain> link(first);
  EXPECT_EQ(link.get(), first);
  // A serial number tells apart objects that share an address over time. Live objects have a
  // non-zero one, and 0 stands for an address with no live object.
  const uint64_t firstSerial = ObjectRegistry::serialOf(first);
  EXPECT_NE(firstSerial, 0u);
  first->~Plain();
  EXPECT_EQ(link.get(), nullptr);
  EXPECT_EQ(ObjectRegistry::serialOf(storage), 0u);

  auto* second = new (storage) Plain();
  ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
  EXPECT_GT(ObjectRegistry::serialOf(second), firstSerial);
  // The address is live again and has the right type, so a link that checked only those two would
  // wrongly return the second object. The larger serial of the second object is what gives it
  // away.
  EXPECT_EQ(link.get(), nullptr);
  EXPECT_EQ(WeakRef<Plain>(second).get(), second);
  second->~Plain();

  EXPECT_EQ(WeakRef<Plain>(nullptr).get(), nullptr);
  WeakRef<Plain> reset(new Plain());
  // Drops the creator's reference, the only one: a WeakRef does not keep its object alive.
  reset.get()->release();
  EXPECT_EQ(reset.get(), nullptr);
}

TEST_F(EngineTest, RegistryMatchesOnlyTheRefAddress) {
  auto* m = new MixedKind();
  Ref* asRef = m;
  // Makes sure the compiler really placed Ref at an offset; with equal addresses the two lookups
  // below could not differ.
  ASSERT_NE(static_cast<void*>(asRef), static_cast<void*>(m));
  EXPECT_EQ(ObjectRegistry::find<MixedKind>(asRef), m);
  // The registry knows an object by the address of its Ref part. Code that passes an object around
  // as void* must convert it to Ref* first, or the lookup finds nothing.
  EXPECT_EQ(ObjectRegistry::find<MixedKind>(static_cast<void*>(m)), nullptr);
  m->release();
}

// ---- main-thread queue ----

TEST_F(EngineTest, PostsFromManyThreadsRunOnceEach) {
  constexpr int kThreads = 8, kPerThread = 500;
  // One slot for each task, 8 * 500 = 4000 in all. The slots need no lock: tasks run inside
  // drain() on the main thread, and the posting threads never touch them.
  std::vector<int> runs(kThreads * kPerThread, 0);
  MainThreadQueue* queue = MainThreadQueue::getInstance();
  std::atomic<int> started{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is copied because the loop variable moves on. The other captures are
    // references, valid because the threads are joined before these locals die.
    threads.emplace_back([&, t] {
      ++started;
      for (int i = 0; i < kPerThread; ++i) {
        // Gives each task a number no other has: thread 3 with i = 20 gets 3 * 500 + 20 = 1520. A
        // lost task leaves a 0 in its slot and a repeated one a 2.
        const int slot = t * kPerThread + i;
        queue->post([&runs, slot] {
          EXPECT_TRUE(MainThreadQueue::isMainThread());
          ++runs[static_cast<size_t>(slot)];
        });
      }
    });
  }
  // Drain while the threads are still posting.
  size_t total = 0;
  while (started < kThreads) total += queue->drain();
  // The final drain has to follow the joins, when no further post can arrive; otherwise tasks
  // posted after it would be missing from the total.
  for (auto& th : threads) th.join();
  total += queue->drain();
  EXPECT_EQ(total, runs.size());
  for (size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i], 1) << "task " << i;
}

TEST_F(EngineTest, TaskPostedDuringDrainRunsAtTheNextDrain) {
  MainThreadQueue* queue = MainThreadQueue::getInstance();
  int inner = 0;
  queue->post([&] { queue->post([&] { ++inner; }); });
  // Just the outer task counts for this drain. The inner one, posted while it runs, waits, so a
  // task that posts itself again cannot hold up a frame forever.
  EXPECT_EQ(queue->drain(), 1u);
  EXPECT_EQ(inner, 0);
  EXPECT_EQ(queue->drain(), 1u);
  EXPECT_EQ(inner, 1);
}

TEST_F(EngineTest, FailingTaskDoesNotLoseTheOthers) {
  MainThreadQueue* queue = MainThreadQueue::getInstance();
  int ran = 0;
  queue->post([&] { ++ran; });
  queue->post([] { throw std::runtime_error("boom"); });
  queue->post([&] { ++ran; });
  // The throwing task counts as run, its exception does not leave drain(), and the task behind it
  // still gets its turn.
  EXPECT_EQ(queue->drain(), 3u);
  EXPECT_EQ(ran, 2);
}

TEST_F(EngineTest, DrainOffTheMainThreadIsRefused) {
  MainThreadQueue* queue = MainThreadQueue::getInstance();
  int ran = 0;
  queue->post([&] { ++ran; });
  // Starts at a value that drain() would not return here, so the 0 below proves that the call was
  // made and refused.
  size_t drainedElsewhere = 99;
  std::thread([&] {
    EXPECT_FALSE(MainThreadQueue::isMainThread());
    drainedElsewhere = queue->drain();
  }).join();
  EXPECT_EQ(drainedElsewhere, 0u);
  EXPECT_EQ(ran, 0);
  // The refused drain left the task in the queue, and it runs once the main thread drains.
  EXPECT_EQ(queue->drain(), 1u);
  EXPECT_EQ(ran, 1);
}

// ---- scheduler ----

namespace {
// Only the addresses matter: the scheduler identifies a target by its pointer, and the numbers
// stored here are never read. Valid indexes are 0 to 7.
int g_targets[8];
void* target(int i) { return &g_targets[i]; }

// Script entries that record their calls, each under a number of its own.
class FakeScriptEntries {
 public:
  struct Call {
    int handler;
    float dt;
  };
  SchedulerFunc entry(int handler) {
    // The function holds a pointer to this recorder, so the recorder must outlive the last tick
    // that may call it.
    return [this, handler](float dt) {
      // Recorded before onCall runs, so a hook that unschedules entries still leaves the record of
      // the call it came from.
      calls.push_back({handler, dt});
      if (onCall) onCall(handler);
    };
  }
  std::vector<Call> calls;
  std::function<void(int)> onCall;
};
}  // namespace

TEST_F(EngineTest, UpdatesRunByPriorityThenArrivalThenTimersThenScripts) {
  Log log;
  Scheduler* s = scheduler();
  FakeScriptEntries script;
  script.onCall = [&](int h) { log.push_back("script " + std::to_string(h)); };

  // Scheduled in the reverse of the expected order, script first and updates last, so the result
  // cannot come from arrival alone.
  s->scheduleScriptFunc(script.entry(7), 0.f, false);
  s->schedule([&](float) { log.push_back("timer"); }, target(0), "k", 0.f,
              Scheduler::kRepeatForever, 0.f, false);
  const struct {
    int target, priority;
    const char* name;
  } updates[] = {{1, 5, "p5"}, {2, -3, "m3a"}, {3, 0, "z0a"}, {4, 0, "z0b"}, {5, -3, "m3b"}};
  for (const auto& u : updates) {
    const std::string name = u.name;
    // The name is copied into the callback, which lives on after this loop step. Lower priorities
    // run first, and equal ones in order of arrival: m3a before m3b, z0a before z0b.
    s->scheduleUpdate(target(u.target), u.priority, false, [&log, name](float) { log.push_back(name); });
  }
  // A second update for a target keeps the first.
  s->scheduleUpdate(target(1), -100, false, [&](float) { log.push_back("duplicate"); });

  // Had the second update for target 1 replaced the first, "duplicate" with priority -100 would
  // lead the log and "p5" would be missing.
  s->update(0.016f);
  EXPECT_EQ(log, (Log{"m3a", "m3b", "z0a", "z0b", "p5", "timer", "script 7"}));
}

TEST_F(EngineTest, CallbacksMayChangeTheScheduleDuringATick) {
  // Each case changes the schedule from inside a running callback and states the log of that tick
  // and of the next. Removing or pausing works at once, even for entries still to come in the same
  // tick; anything added first runs in the next tick.
  struct Case {
    const char* name;
    // Runs inside the first callback (target 0); may touch targets 1 and 2.
    std::function<void(Scheduler*, Log*)> action;
    Log firstTick, secondTick;
  };
  auto recorder = [](Log* log, const std::string& n) { return [log, n](float) { log->push_back(n); }; };
  // Updates a (priority 0) and c (priority 1), then the timer t of target 1.
  const Case cases[] = {
      {"unschedule self", [](Scheduler* s, Log*) { s->unscheduleUpdate(target(0)); },
       {"a", "c", "t"}, {"c", "t"}},
      {"unschedule a later one", [](Scheduler* s, Log*) { s->unscheduleUpdate(target(2)); },
       {"a", "t"}, {"a", "t"}},
      {"remove all of a later target", [](Scheduler* s, Log*) { s->unscheduleAllForTarget(target(1)); },
       {"a", "c"}, {"a", "c"}},
      {"schedule a new one",
       [&recorder](Scheduler* s, Log* log) { s->scheduleUpdate(target(3), -10, false, recorder(log, "new")); },
       {"a", "c", "t"}, {"new", "a", "c", "t"}},
      {"unschedule and schedule self again",
       [](Scheduler* s, Log* log) {
         // Removing first is what makes the new callback count, since a second update for a target
         // that still has one is ignored. The first tick stays a, c, t; the second runs a2, which
         // puts a3 in its place for a third tick that never comes.
         s->unscheduleUpdate(target(0));
         s->scheduleUpdate(target(0), 0, false, [s, log](float) {
           log->push_back("a2");
           s->unscheduleUpdate(target(0));
           s->scheduleUpdate(target(0), 0, false, [log](float) { log->push_back("a3"); });
         });
       },
       {"a", "c", "t"}, {"a2", "c", "t"}},
      {"pause a later target", [](Scheduler* s, Log*) { s->pauseTarget(target(2)); },
       {"a", "t"}, {"a", "t"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A scheduler of its own for each case, so that entries left by one case cannot show up in the
    // next.
    auto s = new Scheduler();
    Log log;
    bool acted = false;
    s->scheduleUpdate(target(0), 0, false, [&](float) {
      log.push_back("a");
      // The change is made in the first tick only. The second tick then shows its lasting effect.
      if (!acted) {
        acted = true;
        c.action(s, &log);
      }
    });
    s->scheduleUpdate(target(2), 1, false, recorder(&log, "c"));
    s->schedule(recorder(&log, "t"), target(1), "tick", 0.f, Scheduler::kRepeatForever, 0.f, false);
    s->update(0.1f);
    EXPECT_EQ(log, c.firstTick);
    log.clear();
    s->update(0.1f);
    EXPECT_EQ(log, c.secondTick);
    s->release();
  }
}

TEST_F(EngineTest, TimerRemovingOtherTimersAndItselfDuringATick) {
  Scheduler* s = scheduler();
  Log log;
  s->schedule([&](float) {
    log.push_back("x");
    // Timer x arrived first and so runs first: it removes y before y has its turn, then itself
    // while its own callback is still running. Both ticks together log a single x.
    s->unschedule("y", target(0));
    s->unschedule("x", target(0));
  }, target(0), "x", 0.f, Scheduler::kRepeatForever, 0.f, false);
  s->schedule([&](float) { log.push_back("y"); }, target(0), "y", 0.f, Scheduler::kRepeatForever, 0.f, false);
  s->update(0.1f);
  s->update(0.1f);
  EXPECT_EQ(log, Log{"x"});
  EXPECT_FALSE(s->isScheduled("x", target(0)));
  // A target with no entries left counts as not paused.
  EXPECT_FALSE(s->isTargetPaused(target(0)));
}

TEST_F(EngineTest, PauseAndResumeTarget) {
  Scheduler* s = scheduler();
  int updates = 0, timers = 0;
  s->scheduleUpdate(target(0), 0, false, [&](float) { ++updates; });
  s->schedule([&](float) { ++timers; }, target(0), "t", 0.f, Scheduler::kRepeatForever, 0.f, false);
  s->update(0.1f);
  // One call stops both the update and the timer, because pausing goes by target and not by entry.
  s->pauseTarget(target(0));
  EXPECT_TRUE(s->isTargetPaused(target(0)));
  s->update(0.1f);
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(timers, 1);
  s->resumeTarget(target(0));
  s->update(0.1f);
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(timers, 2);

  // Scheduled paused: nothing until resumed.
  int late = 0;
  s->scheduleUpdate(target(1), 0, true, [&](float) { ++late; });
  s->update(0.1f);
  EXPECT_EQ(late, 0);
  s->resumeTarget(target(1));
  s->update(0.1f);
  EXPECT_EQ(late, 1);
}

TEST_F(EngineTest, IntervalCallbacksGetTheAccumulatedTime) {
  struct Case {
    const char* name;
    float interval;
    // Counts the calls after the first one, so repeat 2 means three calls and repeat 0 means one.
    // The timer then removes itself, as scheduledAfter shows.
    unsigned repeat;
    float delay;
    float dt;
    int ticks;
    std::vector<float> calls;
    bool scheduledAfter;
  };
  // A timer sums up tick times, fires once the sum reaches the interval, passes on that sum and
  // starts again from 0. With interval 0.5 and ticks of 0.2 it fires at tick 3 with 0.6 and at
  // tick 6 with 0.6; carrying over the extra 0.1 would fire at tick 5. A 0.35 tick over a 0.1
  // interval gives one call, not three. With delay 1 and ticks of 0.5 the first call comes at tick
  // 2 with 1.0, then one follows each tick.
  const Case cases[] = {
      {"every frame", 0.f, Scheduler::kRepeatForever, 0.f, 0.25f, 3, {0.25f, 0.25f, 0.25f}, true},
      {"interval gathers ticks", 0.5f, Scheduler::kRepeatForever, 0.f, 0.2f, 7, {0.6f, 0.6f}, true},
      {"tick longer than interval", 0.1f, Scheduler::kRepeatForever, 0.f, 0.35f, 2, {0.35f, 0.35f}, true},
      {"repeat 2 fires 3 times", 0.f, 2, 0.f, 0.1f, 5, {0.1f, 0.1f, 0.1f}, false},
      {"repeat 0 fires once", 0.3f, 0, 0.f, 0.2f, 5, {0.4f}, false},
      {"delay first, then interval", 0.25f, Scheduler::kRepeatForever, 1.f, 0.5f, 4, {1.f, 0.5f, 0.5f}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scheduler* s = new Scheduler();
    std::vector<float> calls;
    s->schedule([&](float dt) { calls.push_back(dt); }, target(0), "k", c.interval, c.repeat, c.delay, false);
    for (int i = 0; i < c.ticks; ++i) s->update(c.dt);
    // Stops here on a mismatch, since the loop below uses one index for both lists.
    ASSERT_EQ(calls.size(), c.calls.size());
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_NEAR(calls[i], c.calls[i], 1e-5f) << i;
    EXPECT_EQ(s->isScheduled("k", target(0)), c.scheduledAfter);
    s->release();
  }
}

TEST_F(EngineTest, SchedulingAKeyAgainUpdatesItsInterval) {
  Scheduler* s = scheduler();
  int first = 0, second = 0;
  s->schedule([&](float) { ++first; }, target(0), "k", 1.f, Scheduler::kRepeatForever, 0.f, false);
  // The key is already in use for this target, so the timer keeps its first callback and takes
  // over just the new interval.
  s->schedule([&](float) { ++second; }, target(0), "k", 0.f, Scheduler::kRepeatForever, 0.f, false);
  s->update(0.1f);
  // With the old interval of 1 a tick of 0.1 would not have fired at all, so this call proves that
  // the interval changed.
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
}

TEST_F(EngineTest, LastRepeatMayScheduleItsKeyAnew) {
  Scheduler* s = scheduler();
  int renewed = 0;
  s->schedule([&](float) {
    // Runs inside the last call of a timer with repeat 0. The new timer must count as separate
    // from the one about to end; if it merely updated that one, the clean-up after the call would
    // remove both.
    s->schedule([&](float) { ++renewed; }, target(0), "k", 0.f, Scheduler::kRepeatForever, 0.f, false);
  }, target(0), "k", 0.f, 0, 0.f, false);
  s->update(0.1f);
  EXPECT_TRUE(s->isScheduled("k", target(0)));
  s->update(0.1f);
  // One call after two ticks: the renewed timer did not run in the tick that created it.
  EXPECT_EQ(renewed, 1);
}

TEST_F(EngineTest, ScriptEntriesRunByIntervalAndPause) {
  Scheduler* s = scheduler();
  FakeScriptEntries script;
  const unsigned every = s->scheduleScriptFunc(script.entry(1), 0.f, false);
  const unsigned slow = s->scheduleScriptFunc(script.entry(2), 1.f, false);
  const unsigned paused = s->scheduleScriptFunc(script.entry(3), 0.f, true);
  EXPECT_NE(every, 0u);
  EXPECT_NE(every, slow);
  EXPECT_NE(slow, paused);
  EXPECT_EQ(s->scriptEntryCount(), 3u);

  for (int i = 0; i < 3; ++i) s->update(0.4f);
  // Entry 1 fires in each of the three ticks. Entry 2 gathers 0.4, 0.8 and 1.2 and fires once,
  // when it passes its interval of 1. Entry 3 is paused, which makes 3 + 1 + 0 = 4 calls.
  ASSERT_EQ(script.calls.size(), 4u);
  EXPECT_EQ(script.calls[0].handler, 1);
  EXPECT_FLOAT_EQ(script.calls[0].dt, 0.4f);
  EXPECT_EQ(script.calls[3].handler, 2);  // after the third tick of 0.4
  EXPECT_NEAR(script.calls[3].dt, 1.2f, 1e-5f);

  s->unscheduleScriptEntry(every);
  script.calls.clear();
  // Entry 2 started again from 0 after firing, so 0.4 is not enough for it, and the paused entry
  // stays silent.
  s->update(0.4f);
  EXPECT_TRUE(script.calls.empty());
  EXPECT_EQ(s->scriptEntryCount(), 2u);
}

TEST_F(EngineTest, UnscheduleAllScriptEntriesDuringATick) {
  Scheduler* s = scheduler();
  FakeScriptEntries script;
  script.onCall = [&](int handler) {
    // Entry 2 is removed before its turn in the same tick, so it never runs.
    if (handler == 1) s->unscheduleAllScriptEntries();
  };
  s->scheduleScriptFunc(script.entry(1), 0.f, false);
  s->scheduleScriptFunc(script.entry(2), 0.f, false);
  s->update(0.1f);
  s->update(0.1f);
  ASSERT_EQ(script.calls.size(), 1u);
  EXPECT_EQ(script.calls[0].handler, 1);
  EXPECT_EQ(s->scriptEntryCount(), 0u);
}

TEST_F(EngineTest, ARemovedScriptEntryLetsItsFunctionGo) {
  Scheduler* s = scheduler();
  auto owner = std::make_shared<int>(0);
  // Watches how many functions still hold the shared value without adding to the count.
  const std::weak_ptr<int> kept = owner;
  unsigned self = 0;
  // Removes itself during its call: let go once the tick is over.
  self = s->scheduleScriptFunc([owner, s, &self](float) { s->unscheduleScriptEntry(self); }, 0.f, false);
  const unsigned other = s->scheduleScriptFunc([owner](float) {}, 0.f, false);
  s->scheduleScriptFunc([owner](float) {}, 0.f, true);
  owner.reset();
  s->update(0.1f);
  // Three functions held the value after owner was reset. The one that removed itself has been
  // destroyed by the end of the tick, which leaves the other and the paused one.
  EXPECT_EQ(kept.use_count(), 2);
  s->unscheduleScriptEntry(other);
  EXPECT_EQ(kept.use_count(), 1);
  s->unscheduleAllScriptEntries();
  EXPECT_TRUE(kept.expired());
}

// ---- director ----

namespace {
class FakeListener : public DirectorListener {
 public:
  explicit FakeListener(Log* log) : m_log(log) {}
  void onDirectorReset() override { m_log->push_back("reset"); }

 private:
  Log* m_log;
};
}  // namespace

class DirectorFrameTest : public EngineTest {
 protected:
  void SetUp() override {
    // Comes first because it clears the pool. Nodes created before it would lose their only
    // reference.
    EngineTest::SetUp();
    director = Director::getInstance();
    director->setDirectorListener(&listener);
    Scene* scene = Scene::create();
    scene->addChild(TraceNode::create(&log, "scene"));
    director->runWithScene(scene);
    director->setNotificationNode(TraceNode::create(&log, "notification"));
    director->setFrameEndCallback([this] { log.push_back("frame end"); });
    director->getScheduler()->scheduleUpdate(this, 0, false, [this](float) { log.push_back("scheduler"); });
    // Drops the pool's references from the set-up, so the scene and nodes live on through the
    // director and their parents alone, and later pool lines come from the frame itself.
    AutoreleasePool::getInstance()->clear();
    // Forgets the "enter" lines that runWithScene() and the notification node wrote.
    log.clear();
  }
  // One frame with a posted task and a pool object, so every step shows.
  Log frame(float dt = 1.f / 30) {
    // Starts from an empty log, so the returned copy holds the lines of this one frame. The posted
    // task and the probe are new each time, because a frame uses both up.
    log.clear();
    MainThreadQueue::getInstance()->post([this] { log.push_back("queue"); });
    (new Probe(&log, "pool"))->autorelease();
    director->mainLoop(dt);
    return log;
  }
  Log log;
  FakeListener listener{&log};
  Director* director = nullptr;
};

TEST_F(DirectorFrameTest, FrameRunsInOrder) {
  // A full frame has six lines. The other tests use that number as a short check that a frame ran
  // normally.
  EXPECT_EQ(frame(), (Log{"queue", "scheduler", "draw scene", "draw notification", "frame end",
                          "pool deleted"}));
  EXPECT_EQ(director->getTotalFrames(), 1u);
  EXPECT_FLOAT_EQ(director->getDeltaTime(), 1.f / 30);
}

TEST_F(DirectorFrameTest, ResetReplacesTheFrame) {
  director->requestReset();
  EXPECT_TRUE(director->isResetRequested());
  // The queue still runs before the reset and the pool is still cleared after it, but scheduler,
  // drawing and frame end are left out and the frame is not counted.
  EXPECT_EQ(frame(), (Log{"queue", "reset", "pool deleted"}));
  EXPECT_FALSE(director->isResetRequested());
  EXPECT_EQ(director->getTotalFrames(), 0u);
  EXPECT_EQ(frame().size(), 6u);  // back to normal frames
}

TEST_F(DirectorFrameTest, ResetRequestedInsideAFrameWaitsForTheNext) {
  // Uses the address of the log as a second target, because the fixture already has an update
  // under its own address and a second one there would be ignored.
  director->getScheduler()->scheduleUpdate(&log, 1, false, [this](float) {
    // The frame count is still 0 while the first frame's scheduler runs, so the request is made
    // once and the next frame is the one replaced.
    if (director->getTotalFrames() == 0) director->requestReset();
  });
  EXPECT_EQ(frame().size(), 6u);
  EXPECT_EQ(frame(), (Log{"queue", "reset", "pool deleted"}));
}

TEST_F(DirectorFrameTest, StoppedAnimationOnlyDrainsQueueResetAndPool) {
  director->stopAnimation();
  EXPECT_FALSE(director->isAnimating());
  EXPECT_EQ(frame(), (Log{"queue", "pool deleted"}));
  director->requestReset();
  EXPECT_EQ(frame(), (Log{"queue", "reset", "pool deleted"}));
  director->startAnimation();
  EXPECT_EQ(frame().size(), 6u);
  // One frame only: neither the stopped loops nor the reset counts.
  EXPECT_EQ(director->getTotalFrames(), 1u);
}

TEST_F(DirectorFrameTest, PausedFramesDrawWithoutTheSchedulerUntilAReset) {
  director->pause();
  EXPECT_EQ(frame(), (Log{"queue", "draw scene", "draw notification", "frame end", "pool deleted"}));
  director->requestReset();
  EXPECT_EQ(frame(), (Log{"queue", "reset", "pool deleted"}));
  // The reset has lifted the pause without any call to resume, so the next frame runs the
  // scheduler again.
  EXPECT_FALSE(director->isPaused());
  EXPECT_EQ(frame().size(), 6u);
}

TEST_F(DirectorFrameTest, EndedDirectorDoesNothing) {
  director->end();
  EXPECT_TRUE(director->isEnded());
  EXPECT_EQ(director->getRunningScene(), nullptr);
  // Copied because the steps below may add to the log.
  Log seen = log;  // the scene's nodes exit
  EXPECT_EQ(seen, (Log{"exit scene", "exit notification"}));
  AutoreleasePool::getInstance()->clear();
  int ran = 0;
  MainThreadQueue::getInstance()->post([&] { ++ran; });
  director->mainLoop(0.1f);
  EXPECT_EQ(ran, 0);
  // Runs the task while the local it refers to still exists. Left in the queue, it would run in
  // the next test's SetUp() and write to a dead variable.
  MainThreadQueue::getInstance()->drain();
}

TEST_F(DirectorFrameTest, EndFromInsideTheSchedulerStopsTheFrame) {
  director->getScheduler()->scheduleUpdate(&log, 1, false, [this](float) { director->end(); });
  const Log seen = frame();
  // The rest of the frame, drawing and frame end, is dropped once end() has run, but the pool is
  // still cleared.
  EXPECT_EQ(seen, (Log{"queue", "scheduler", "exit scene", "exit notification", "pool deleted"}));
}

TEST_F(EngineTest, ReplaceSceneExitsAndCleansTheOldOne) {
  Log log;
  Director* director = Director::getInstance();
  Scene* first = Scene::create();
  first->addChild(TraceNode::create(&log, "a"));
  director->runWithScene(first);
  int ticks = 0;
  first->schedule([&](float) { ++ticks; }, "tick");
  EXPECT_TRUE(first->isRunning());
  EXPECT_EQ(director->getRunningScene(), first);

  Scene* second = Scene::create();
  second->addChild(TraceNode::create(&log, "b"));
  director->replaceScene(second);
  // Outside a frame the switch takes effect at once, and the old scene exits before the new one
  // enters.
  EXPECT_EQ(log, (Log{"enter a", "exit a", "enter b"}));
  EXPECT_EQ(director->getRunningScene(), second);
  // The old scene can still be read here because the pool holds the reference from create(). The
  // mainLoop() call below clears the pool, so the pointer must not be used after it.
  EXPECT_FALSE(first->isRunning());
  // Replacing a scene also cleans it up, which removes its timers rather than pausing them. That
  // is why ticks stays 0.
  EXPECT_FALSE(first->isScheduled("tick"));
  director->mainLoop(0.1f);
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(second->getReferenceCount(), 1u);  // the director's reference only
  director->end();
  EXPECT_EQ(log.back(), "exit b");
}

TEST_F(EngineTest, DirectorSettingsKeepValidValues) {
  Director* d = Director::getInstance();
  d->setAnimationInterval(1.0 / 30);
  // Zero or negative values are ignored, so the last valid setting stays in force.
  d->setAnimationInterval(0.0);
  EXPECT_DOUBLE_EQ(d->getAnimationInterval(), 1.0 / 30);
  d->setContentScaleFactor(2.f);
  d->setContentScaleFactor(-1.f);
  EXPECT_FLOAT_EQ(d->getContentScaleFactor(), 2.f);
  EXPECT_EQ(d->getWinSize(), Size());  // no view yet
}

// ---- application ----

namespace {
class FakeApplication : public Application {
 public:
  bool applicationDidFinishLaunching() override {
    ++launches;
    return true;
  }
  void applicationDidEnterBackground() override {}
  void applicationWillEnterForeground() override {}
  bool isForeground() const override { return true; }
  int launches = 0;
};
}  // namespace

TEST(ApplicationTest, RunSendsTheLaunchEvent) {
  {
    // The inner scope ends the application's life before the final check: the constructor
    // registers it as the instance and the destructor takes it back.
    FakeApplication app;
    EXPECT_EQ(Application::getInstance(), &app);
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(app.launches, 1);
  }
  EXPECT_EQ(Application::getInstance(), nullptr);
}

// ---- nodes ----

TEST_F(EngineTest, ChildrenOrderedByZThenArrival) {
  Node* parent = Node::create();
  const struct {
    const char* name;
    int z;
  } adds[] = {{"a", 0}, {"b", -1}, {"c", 0}, {"d", 2}, {"e", -1}};
  std::map<std::string, Node*> nodes;
  for (const auto& a : adds) {
    Node* n = Node::create();
    // Stored before addChild() because the map's size becomes the tag. That gives a = 1, b = 2, c
    // = 3, d = 4 and e = 5.
    nodes[a.name] = n;
    parent->addChild(n, a.z, static_cast<int>(nodes.size()));
  }
  // Spells the current order of children as a string by looking up the name of each child pointer.
  auto order = [&] {
    std::string s;
    for (Node* c : parent->getChildren())
      for (auto& kv : nodes)
        if (kv.second == c) s += kv.first;
    return s;
  };
  // b and e share z -1, a and c share z 0, and d has z 2. Within a group the earlier arrival comes
  // first.
  EXPECT_EQ(order(), "beacd");
  // A change of z also renews the arrival, so c goes behind b and e and not in front of them.
  nodes["c"]->setLocalZOrder(-1);
  EXPECT_EQ(order(), "becad");
  nodes["b"]->setLocalZOrder(-1);  // same z again: goes last among z -1
  EXPECT_EQ(order(), "ecbad");
  // A node that takes over another's arrival sits right after it, and in its
  // place once that one has gone.
  Node* f = Node::create();
  nodes["f"] = f;
  parent->addChild(f, -1);
  EXPECT_EQ(order(), "ecbfad");
  EXPECT_GT(f->getOrderOfArrival(), nodes["b"]->getOrderOfArrival());
  f->setOrderOfArrival(nodes["e"]->getOrderOfArrival());
  EXPECT_EQ(order(), "efcbad");
  parent->removeChild(nodes["e"]);
  parent->removeChild(f);
  EXPECT_EQ(order(), "cbad");
  nodes["e"] = Node::create();
  parent->addChild(nodes["e"], -1);
  EXPECT_EQ(order(), "cbead");
  parent->removeChild(nodes["e"]);
  EXPECT_EQ(parent->getChildByTag(4), nodes["d"]);
  EXPECT_EQ(parent->getChildByTag(42), nullptr);
  EXPECT_EQ(nodes["d"]->getParent(), parent);
  EXPECT_EQ(nodes["d"]->getReferenceCount(), 2u);  // the pool's and the parent's

  nodes["a"]->removeFromParent();
  // This node has already been removed. Removing a node that is not a child changes nothing, and
  // the pool still keeps the pointer valid.
  parent->removeChild(nodes["e"]);
  EXPECT_EQ(order(), "cbd");
  EXPECT_EQ(nodes["a"]->getParent(), nullptr);
  parent->removeAllChildren();
  EXPECT_EQ(parent->getChildrenCount(), 0u);
}

// Children removed in every order among many, with new ones and z changes in
// between: the children, their count and their tags stay those of a plain
// ordered list after every step.
TEST_F(EngineTest, ChildrenKeepTheirOrderThroughManyRemovals) {
  Node* parent = Node::create();
  struct Kept {
    Node* node;
    int z;
    // Copied from the node after each call that renews it, because the model sorts by its own
    // copy.
    unsigned arrival;
  };
  std::vector<Kept> model;
  // A fixed seed makes each run take the same steps, so a step number in a failure message can be
  // reached again.
  uint32_t seed = 7;
  auto next = [&seed](uint32_t bound) {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so the lowest eight are
    // dropped. The bound must not be 0, as the remainder would divide by it.
    return (seed >> 8) % bound;
  };
  auto check = [&](int step) {
    std::stable_sort(model.begin(), model.end(), [](const Kept& a, const Kept& b) {
      return a.z != b.z ? a.z < b.z : a.arrival < b.arrival;
    });
    std::vector<Node*> want;
    for (const Kept& k : model) want.push_back(k.node);
    // Compares size, then order, then one random tag lookup. A failed ASSERT returns from this
    // lambda only, so calls to it are wrapped to stop the test as well.
    ASSERT_EQ(parent->getChildrenCount(), want.size()) << step;
    ASSERT_EQ(parent->getChildren(), want) << step;
    if (!model.empty()) {
      const Kept& any = model[next(uint32_t(model.size()))];
      EXPECT_EQ(parent->getChildByTag(any.node->getTag()), any.node) << step;
    }
  };
  int tags = 0;
  auto add = [&] {
    Node* n = Node::create();
    const int z = int(next(3)) - 1;
    // The tags only go up and are never used twice, so a lookup by tag has a single right answer.
    parent->addChild(n, z, ++tags);
    model.push_back({n, z, n->getOrderOfArrival()});
  };
  for (int i = 0; i < 300; ++i) add();
  for (int step = 0; step < 600; ++step) {
    // Additions take 2 of 6 draws, removals 3 and z changes 1, so the list slowly shrinks from
    // 300. An empty model forces an addition, which also keeps the draws below from a bound of 0.
    const uint32_t what = model.empty() ? 0 : next(6);
    if (what <= 1) {  // a new child
      add();
    } else if (what == 2) {  // the oldest goes
      auto oldest = std::min_element(model.begin(), model.end(),
                                     [](const Kept& a, const Kept& b) { return a.arrival < b.arrival; });
      parent->removeChild(oldest->node);
      model.erase(oldest);
    } else if (what == 3) {  // any one goes, by itself or through the parent
      const size_t i = next(uint32_t(model.size()));
      if (next(2))
        model[i].node->removeFromParent();
      else
        parent->removeChild(model[i].node);
      model.erase(model.begin() + long(i));
    } else if (what == 4) {  // a new z order
      Kept& k = model[next(uint32_t(model.size()))];
      k.z = int(next(3)) - 1;
      k.node->setLocalZOrder(k.z);
      k.arrival = k.node->getOrderOfArrival();
    } else {  // the last one goes
      // Takes the last child from the parent's own list, as the model is sorted only in check().
      // The model entry is then the one whose node has no parent, since nodes removed earlier have
      // already been erased.
      parent->removeChild(parent->getChildren().back());
      model.erase(std::find_if(model.begin(), model.end(),
                               [&](const Kept& k) { return k.node->getParent() == nullptr; }));
    }
    if (step % 7 == 0 || what == 5) {
      ASSERT_NO_FATAL_FAILURE(check(step));
    }
  }
  ASSERT_NO_FATAL_FAILURE(check(600));
  parent->removeAllChildren();
  EXPECT_EQ(parent->getChildrenCount(), 0u);
  EXPECT_TRUE(parent->getChildren().empty());
}

// A child whose drawing removes a sibling that comes after it: the sibling is
// not visited, nothing else is skipped, and the next visit goes on as before.
TEST_F(EngineTest, ASiblingRemovedDuringAVisitIsSkipped) {
  struct Drawn : Node {
    std::vector<std::string>* log = nullptr;
    std::string name;
    Node* victim = nullptr;
    void draw() override {
      log->push_back(name);
      // The victim's memory stays valid through the pool's reference, so the visit in progress
      // never meets a deleted node.
      if (victim) getParent()->removeChild(victim);
      // Cleared so that the second visit draws without trying to remove it again.
      victim = nullptr;
    }
  };
  std::vector<std::string> log;
  Node* parent = Node::create();
  std::vector<Drawn*> drawn;
  for (const char* name : {"a", "b", "c", "d"}) {
    auto* n = new Drawn();
    n->autorelease();
    n->log = &log;
    n->name = name;
    parent->addChild(n);
    drawn.push_back(n);
  }
  drawn[1]->victim = drawn[2];
  parent->visit();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "d"}));
  log.clear();
  parent->visit();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "d"}));
  EXPECT_EQ(parent->getChildrenCount(), 3u);
}

TEST_F(EngineTest, AddChildRefusesBadChildren) {
  Node* parent = Node::create();
  Node* child = Node::create();
  parent->addChild(child);
  Node* other = Node::create();
  // Each refused call leaves the tree as it was: child stays with its first parent, and no node
  // becomes its own ancestor, which would make a visit run without end.
  other->addChild(child);   // already has a parent
  child->addChild(parent);  // an ancestor
  parent->addChild(parent);
  parent->addChild(nullptr);
  EXPECT_EQ(child->getParent(), parent);
  EXPECT_EQ(other->getChildrenCount(), 0u);
  EXPECT_EQ(child->getChildrenCount(), 0u);
  EXPECT_EQ(parent->getChildrenCount(), 1u);
}

TEST_F(EngineTest, VisitDrawsNegativeZChildrenFirstAndSkipsInvisible) {
  Log log;
  TraceNode* root = TraceNode::create(&log, "root");
  root->addChild(TraceNode::create(&log, "front"), 1);
  root->addChild(TraceNode::create(&log, "back"), -1);
  TraceNode* hidden = TraceNode::create(&log, "hidden");
  hidden->addChild(TraceNode::create(&log, "under hidden"));
  // Hiding a node hides its whole subtree, so neither it nor its child draws.
  hidden->setVisible(false);
  root->addChild(hidden, 0);
  root->visit();
  // Children with negative z are drawn before their parent's own content, the others after it.
  EXPECT_EQ(log, (Log{"draw back", "draw root", "draw front"}));
}

TEST_F(EngineTest, NodeTransforms) {
  struct Case {
    const char* name;
    Vec2 position, anchor;
    Size size;
    float scale, rotation;
    Vec2 local, inParent;
    Rect box;
  };
  // The anchor is the point that lands on the position, and scale and rotation turn about it.
  // Centred, the origin lies at (100 - 20, 50 - 10) = (80, 40); at scale 2 it lies at (60, 30).
  // Rotated as well, its offset (-40, -20) becomes (-20, 40), which gives (80, 90), and the 80 by
  // 40 box turns into 40 by 80.
  const Case cases[] = {
      {"plain", {100, 50}, {0, 0}, {40, 20}, 1.f, 0.f, {4, 6}, {104, 56}, {100, 50, 40, 20}},
      {"anchor centre", {100, 50}, {0.5f, 0.5f}, {40, 20}, 1.f, 0.f, {0, 0}, {80, 40}, {80, 40, 40, 20}},
      {"scaled about the anchor", {100, 50}, {0.5f, 0.5f}, {40, 20}, 2.f, 0.f, {0, 0}, {60, 30}, {60, 30, 80, 40}},
      // Clockwise: the content's bottom left moves to the top left.
      {"rotated 90 clockwise", {100, 50}, {0.5f, 0.5f}, {40, 20}, 2.f, 90.f, {0, 0}, {80, 90}, {80, 10, 40, 80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Node* n = Node::create();
    n->setPosition(c.position);
    n->setAnchorPoint(c.anchor);
    n->setContentSize(c.size);
    n->setScale(c.scale);
    n->setRotation(c.rotation);
    const Vec2 p = n->getNodeToParentTransform().transformPoint(c.local);
    EXPECT_NEAR(p.x, c.inParent.x, 1e-3f);
    EXPECT_NEAR(p.y, c.inParent.y, 1e-3f);
    const Rect box = n->getBoundingBox();
    EXPECT_NEAR(box.origin.x, c.box.origin.x, 1e-3f);
    EXPECT_NEAR(box.origin.y, c.box.origin.y, 1e-3f);
    EXPECT_NEAR(box.size.width, c.box.size.width, 1e-3f);
    EXPECT_NEAR(box.size.height, c.box.size.height, 1e-3f);
  }
}

TEST_F(EngineTest, WorldConversionsThroughNestedNodes) {
  Node* parent = Node::create();
  parent->setPosition(10, 10);
  parent->setScale(0.5f);
  Node* child = Node::create();
  child->setPosition(100, 50);
  child->setRotation(180.f);
  parent->addChild(child);
  // (4, 6) -> rotated (-4, -6) -> in parent (96, 44) -> world (58, 32)
  const Vec2 world = child->convertToWorldSpace(Vec2(4, 6));
  EXPECT_NEAR(world.x, 58.f, 1e-3f);
  EXPECT_NEAR(world.y, 32.f, 1e-3f);
  const Vec2 back = child->convertToNodeSpace(world);
  EXPECT_NEAR(back.x, 4.f, 1e-3f);
  EXPECT_NEAR(back.y, 6.f, 1e-3f);
  // The corners (0, 0) and (8, 12) land on (60, 35) and (56, 29).
  child->setContentSize(Size(8, 12));
  // The half turn makes the content's far corner the lower left one, so the box has to be built
  // from the smallest and largest corners rather than from the transformed origin.
  const Rect box = child->getWorldBoundingBox();
  EXPECT_NEAR(box.origin.x, 56.f, 1e-3f);
  EXPECT_NEAR(box.origin.y, 29.f, 1e-3f);
  EXPECT_NEAR(box.size.width, 4.f, 1e-3f);
  EXPECT_NEAR(box.size.height, 6.f, 1e-3f);
}

// Numbers beyond what a field holds saturate; a scale or rotation that no
// float holds gets the field's default.
TEST_F(EngineTest, LayoutNumbersOutOfRangeSaturate) {
  std::string error;
  // 1e39 fits a double but not a float. Each component is judged alone, so a bad x becomes 0 while
  // y keeps its 2. In range, fractions are cut off: 7.9 gives 7.
  Node* node = LayoutReader::loadFromText(R"({"tag": 1e300, "z": -3e9, "opacity": 300.5, "color": [-4, 1e9, 7.9],
                                             "scale": 1e39, "rotation": -1e39, "position": [1e39, 2]})",
                                          &error);
  ASSERT_NE(node, nullptr) << error;
  EXPECT_EQ(node->getTag(), INT32_MAX);
  EXPECT_EQ(node->getLocalZOrder(), INT32_MIN);
  EXPECT_EQ(node->getOpacity(), 255);
  EXPECT_EQ(node->getColor().r, 0);
  EXPECT_EQ(node->getColor().g, 255);
  EXPECT_EQ(node->getColor().b, 7);
  EXPECT_EQ(node->getScaleX(), 1.f);
  EXPECT_EQ(node->getRotation(), 0.f);
  EXPECT_EQ(node->getPosition().x, 0.f);
  EXPECT_EQ(node->getPosition().y, 2.f);
}

TEST_F(EngineTest, ScenePlacesItsBottomLeftAtItsPosition) {
  Scene* scene = Scene::create();
  scene->setContentSize(Size(200, 100));
  const Vec2 corner = scene->convertToWorldSpace(Vec2(0, 0));
  EXPECT_NEAR(corner.x, 0.f, 1e-4f);
  EXPECT_NEAR(corner.y, 0.f, 1e-4f);
  // The bottom left moves to (100 - 2 * 100, 50 - 2 * 50) = (-100, -50), so this shows a centre
  // anchor even though the position refers to the corner.
  scene->setScale(2.f);  // about the centre, which stays put
  const Vec2 centre = scene->convertToWorldSpace(Vec2(100, 50));
  EXPECT_NEAR(centre.x, 100.f, 1e-4f);
  EXPECT_NEAR(centre.y, 50.f, 1e-4f);
}

TEST_F(EngineTest, EnterAndExitFollowTheRunningScene) {
  Log log;
  Scene* scene = Scene::create();
  Director::getInstance()->runWithScene(scene);
  TraceNode* node = TraceNode::create(&log, "node");
  node->addChild(TraceNode::create(&log, "child"));
  int updates = 0;
  node->schedule([&](float) { ++updates; }, "count");
  EXPECT_FALSE(node->isRunning());

  Scheduler* s = scheduler();
  s->update(0.1f);
  EXPECT_EQ(updates, 0);  // not running: paused

  scene->addChild(node);
  EXPECT_EQ(log, (Log{"enter node", "enter child"}));
  EXPECT_TRUE(node->isRunning());
  s->update(0.1f);
  EXPECT_EQ(updates, 1);

  log.clear();
  // Keeps the node alive while it has no parent, whatever the pool does. The release() at the end
  // pairs with it.
  node->retain();
  scene->removeChild(node, false);  // no cleanup: stays scheduled, paused
  EXPECT_EQ(log, (Log{"exit node", "exit child"}));
  EXPECT_FALSE(node->isRunning());
  // Without cleanup the timer survives the removal and goes on when the node enters again; with
  // cleanup it is gone for good.
  EXPECT_TRUE(node->isScheduled("count"));
  s->update(0.1f);
  EXPECT_EQ(updates, 1);

  scene->addChild(node);
  s->update(0.1f);
  EXPECT_EQ(updates, 2);
  scene->removeChild(node);  // with cleanup
  EXPECT_FALSE(node->isScheduled("count"));
  node->release();
}

TEST_F(EngineTest, DeletedNodeLeavesTheScheduler) {
  Node* node = Node::create();
  node->retain();
  int updates = 0;
  node->getScheduler()->scheduleUpdate(node, 0, false, [&](float) { ++updates; });
  // Takes away the reference from create(), so the release() below is the last one and deletes the
  // node. That also shows that the scheduler holds no reference to its target.
  AutoreleasePool::getInstance()->clear();
  node->release();
  // The deleted node has to be out of the scheduler by now, or the update would still count.
  scheduler()->update(0.1f);
  EXPECT_EQ(updates, 0);
}

// ---- audio ----

TEST_F(EngineTest, AudioRecordsRequestsAndKeepsState) {
  AudioEngine* audio = AudioEngine::getInstance();
  audio->playBackgroundMusic("sound/bg.mp3", true);
  EXPECT_TRUE(audio->isBackgroundMusicPlaying());
  audio->pauseBackgroundMusic();
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  audio->resumeBackgroundMusic();
  EXPECT_TRUE(audio->isBackgroundMusicPlaying());
  const unsigned a = audio->playEffect("sound/click.mp3");
  const unsigned b = audio->playEffect("sound/rain.mp3", true);
  EXPECT_NE(a, 0u);
  EXPECT_NE(a, b);
  audio->pauseAllEffects();
  EXPECT_TRUE(audio->areEffectsPaused());
  audio->resumeAllEffects();
  // Only looping effects are counted, so the click is left out and the rain remains.
  EXPECT_EQ(audio->loopingEffectCount(), 1u);
  audio->stopAllEffects();
  EXPECT_EQ(audio->loopingEffectCount(), 0u);
  audio->stopBackgroundMusic();
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());
  audio->pauseBackgroundMusic();  // nothing to pause, still recorded
  EXPECT_FALSE(audio->isBackgroundMusicPlaying());

  // The log holds requests, not their effects, so the last pause appears even though no music was
  // playing.
  EXPECT_EQ(audio->requests(),
            (Log{"playBackgroundMusic sound/bg.mp3 loop", "pauseBackgroundMusic",
                 "resumeBackgroundMusic", "playEffect sound/click.mp3",
                 "playEffect sound/rain.mp3 loop", "pauseAllEffects", "resumeAllEffects",
                 "stopAllEffects", "stopBackgroundMusic", "pauseBackgroundMusic"}));
  audio->clearRequests();
  EXPECT_TRUE(audio->requests().empty());
  AudioEngine::end();
  // After end() the next getInstance() builds a new engine, which starts without music.
  EXPECT_FALSE(AudioEngine::getInstance()->isBackgroundMusicPlaying());
}

namespace {

// Bytes of freed small blocks left unmerged after many small frees.
size_t unmergedAfterSmallFrees() {
  // Far more blocks than the allocator's per-thread cache keeps for one size, so the surplus
  // reaches the fast bins, where freed blocks wait unmerged. Their bytes are what fsmblks reports.
  std::vector<void*> blocks(4000);
  for (void*& b : blocks) b = std::malloc(48);
  for (void* b : blocks) std::free(b);
  return mallinfo2().fsmblks;
}

}  // namespace

// Heap bytes given back to the system when 4 MiB of blocks at the top of the
// heap are freed.
size_t trimmedAfterFreeingTheTop() {
  // 64 blocks of 64 KiB make 4 MiB. Each is below the default size at which glibc maps a block on
  // its own, so they come from the heap.
  std::vector<void*> blocks(64);
  for (void*& b : blocks) b = std::malloc(64 << 10);
  const size_t before = mallinfo2().arena;
  // Freed from the last block back, so each one can join the free space at the top, the only part
  // that can be handed back by lowering the heap's end.
  for (auto b = blocks.rbegin(); b != blocks.rend(); ++b) std::free(*b);
  return before - mallinfo2().arena;
}

TEST(AllocatorPolicyTest, TheFreedHeapTopIsKeptUpToTheThreshold) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer brings its own allocator";
#endif
  // This style starts the test binary anew for the child instead of going on from a fork, so the
  // child's heap is not shaped by earlier tests. The settings made there end with the child and do
  // not reach other tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child first shows that at least 1 MiB is given back without the threshold, since otherwise
  // a 0 afterwards would prove nothing; that case exits with 3. Exit code 1 means the threshold
  // was set and memory still went back.
  EXPECT_EXIT(
      {
        engine::mergeFreedBlocksAsTheyGo();
        if (trimmedAfterFreeingTheTop() < (1u << 20)) std::exit(3);  // fails: this allocator keeps its top anyway
        engine::trimHeapTopOnlyPastThreshold();
        std::exit(trimmedAfterFreeingTheTop() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(AllocatorPolicyTest, FreedSmallBlocksAreMergedAsTheyGo) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer brings its own allocator";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Measures before and after the setting in the same child. Exit code 3 means there was nothing
  // unmerged to begin with, 1 that blocks still stay unmerged after it.
  EXPECT_EXIT(
      {
        if (unmergedAfterSmallFrees() == 0) std::exit(3);  // fails: this allocator keeps no fast bins to show
        engine::mergeFreedBlocksAsTheyGo();
        std::exit(unmergedAfterSmallFrees() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
