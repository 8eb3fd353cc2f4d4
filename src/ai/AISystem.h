#pragma once
// The navigation system: a tile grid over the battlefield with static
// obstacles, actor occupancy and clearance values, the actors, and the queue
// of route requests served a few per update.
#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <vector>

#include "src/ai/AIActor.h"
#include "src/ai/PathFinder.h"

// Side of one tile in world units; must be positive when the grid is built.
extern int32_t GridTileSize;

struct GridTile {
  uint32_t m_mask = 0;  // bit k: an active actor of movement class k covers it
  std::vector<AIActor*> m_class1Occupants;
  std::vector<AIActor*> m_class2Occupants;
  bool m_static = false;
};

// Told after each served route request; the script layer calls the actor's
// script listener with it.
class AIPathListener {
 public:
  virtual ~AIPathListener() = default;
  // `listener` is the actor's, null when it has none; it stays alive for
  // the call even when the call frees the actor.
  virtual void OnPathSearched(const engine::ScriptCallback* listener, bool found) = 0;
};

class AISystem : public b2ContactListener {
 public:
  static AISystem* ms_pInstance;

  // Largest grid Start builds; a bigger one is refused rather than allocated.
  static constexpr int64_t kMaxTiles = int64_t(1) << 22;

  AISystem();
  ~AISystem() override;
  AISystem(const AISystem&) = delete;
  AISystem& operator=(const AISystem&) = delete;

  // Builds a fresh grid. False, and nothing changed, when GridTileSize is not
  // positive or the grid would be empty or larger than kMaxTiles.
  bool Start(int32_t ox, int32_t oy, int32_t width, int32_t height);
  void Stop();
  bool IsStarted() const { return m_started; }

  int32_t GetTileXByPos(int32_t x, bool roundUp) const;
  int32_t GetTileYByPos(int32_t y, bool roundUp) const;
  int32_t GetPosXByTileX(int32_t column) const;
  int32_t GetPosYByTileY(int32_t row) const;
  // The three lookups below need a started grid.
  GridTile& GetGridTile(int32_t column, int32_t row);
  const GridTile& GetGridTile(int32_t column, int32_t row) const;
  GridTile* GetGridTileUnSafe(int32_t column, int32_t row);
  const GridTile* GetGridTileUnSafe(int32_t column, int32_t row) const;
  GridTile& GetGridTileByPos(int32_t x, int32_t y);
  int32_t ClearanceIndex(int32_t column, int32_t row) const;

  void AddStaticObstacle(int32_t x, int32_t y, int32_t width, int32_t height);
  void UpdateActorObstacle(AIActor* actor);
  void UpdateAllObstacle();
  // Whether the tile holds something that blocks this actor.
  bool IsBlockedFor(const AIActor& actor, const GridTile& tile) const;
  bool CheckTileValidate(const AIActor& actor, int32_t column, int32_t row) const;

  void GenClearenceMap();
  void CompteClearancePass(int32_t column, int32_t row, int32_t d);
  // True when a clearance map exists and was built for a grid of the current size.
  bool HasClearanceMapForGrid() const;
  int32_t GetClearance(int32_t index) const { return m_clearance[static_cast<size_t>(index)]; }
  // The map row by row, for readers that walk it (the path finder).
  const int32_t* ClearanceData() const { return m_clearance.data(); }

  AIActor* AllocateActor(int32_t width, int32_t height, UnitDir facing);
  void DestoryActor(AIActor* actor);
  // Whether the actor is in the actor set, i.e. a live actor of this system.
  bool HasActor(const AIActor* actor) const;
  const std::set<AIActor*>& Actors() const { return m_actors; }

  // Stores target and window flag, enables requests and queues the actor.
  void RequestPath(AIActor* actor, float targetX, float targetY, bool useWindow);
  size_t QueuedRequests() const { return m_requests.size(); }
  void Update(float dt);

  // Id of the actor that `actor` collides with, its own id, or -1.
  int32_t GetMinCollectionId(const AIActor& actor) const;
  // Whether the actor can take its next step.
  bool CheckPathValidate(const AIActor& actor) const;

  int32_t GetColumns() const { return m_columns; }
  int32_t GetRows() const { return m_rows; }
  int32_t GetOriginX() const { return m_originX; }
  int32_t GetOriginY() const { return m_originY; }
  int32_t GetWidth() const { return m_width; }
  int32_t GetHeight() const { return m_height; }
  PathFinder* GetPathFinder() const { return m_pathFinder.get(); }

  int32_t GetDebugFlags() const { return m_debugFlags; }
  void SetDebugFlags(int32_t flags) { m_debugFlags = flags; }
  int32_t GetSearchesPerUpdate() const { return m_searchesPerUpdate; }
  void SetSearchesPerUpdate(int32_t n) { m_searchesPerUpdate = n; }
  // Opaque to navigation: recorded for the debug layer.
  const void* GetScene() const { return m_scene; }
  void SetScene(const void* scene) { m_scene = scene; }
  void SetPathListener(AIPathListener* listener) { m_listener = listener; }

  // Physics contacts: navigation needs none.
  void BeginContact(b2Contact*) override {}
  void EndContact(b2Contact*) override {}
  void PreSolve(b2Contact*, const b2Manifold*) override {}
  void PostSolve(b2Contact*, const b2ContactImpulse*) override {}

 private:
  int32_t TileByPos(int32_t pos, int32_t origin, int32_t count, bool roundUp) const;
  int32_t ActorColumn(const AIActor& actor) const;
  int32_t ActorRow(const AIActor& actor) const;
  void ForgetMarks();

  std::vector<GridTile> m_tiles;
  std::vector<int32_t> m_clearance;
  int32_t m_clearanceColumns = 0;
  int32_t m_clearanceRows = 0;
  int32_t m_originX = 0;
  int32_t m_originY = 0;
  int32_t m_width = 667;
  int32_t m_height = 375;
  int32_t m_columns = 0;
  int32_t m_rows = 0;
  bool m_started = false;

  const void* m_scene = nullptr;
  std::deque<AIActor*> m_requests;
  std::set<AIActor*> m_actors;  // owns the actors
  std::unique_ptr<PathFinder> m_pathFinder;
  int32_t m_debugFlags = 0;
  int32_t m_searchesPerUpdate = 3;
  int32_t m_serialCounter = 0;
  AIPathListener* m_listener = nullptr;
};
