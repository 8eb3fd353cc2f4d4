/*
 * Keeps the navigation grid, owns the actors on it and serves their path requests. Start sizes the
 * grid, which needs GridTileSize set beforehand, and Stop destroys the actors with it. Each Update
 * first rebuilds who occupies which tile, then takes requests off the queue, searches, simplifies
 * the route and tells the listener. That occupancy is the shared state behind IsBlockedFor, on
 * which the footprint checks and the actors' clearance windows rest, so a moved actor counts at
 * its old place until the next rebuild.
 */
#include "src/ai/AISystem.h"

#include <algorithm>
#include <cmath>

#include "engine/base/NumberConversion.h"

// Tile edge in world units, used by every conversion between positions and tiles. It must stay
// fixed while a grid is up, since Start derives the columns and rows from it.
int32_t GridTileSize = 0;
AISystem* AISystem::ms_pInstance = nullptr;

namespace {
// Class 1 gives 2 and class 2 gives 4. A class outside 0 to 31 gives 0, so it leaves no mark in a
// mask and no mask blocks it; shifting by it would be undefined.
uint32_t ClassBit(int32_t movementClass) {
  return movementClass >= 0 && movementClass < 32 ? uint32_t(1) << movementClass : 0;
}

int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Removes all entries of the actor, as marking it twice between rebuilds lists it twice.
void Erase(std::vector<AIActor*>& occupants, const AIActor* actor) {
  occupants.erase(std::remove(occupants.begin(), occupants.end(), actor), occupants.end());
}
}  // namespace

AISystem::AISystem() = default;

AISystem::~AISystem() {
  for (AIActor* a : m_actors) delete a;
}

// The extra tile per axis covers a partial one: a width of 100 with tiles of 32 gives 3 + 1 = 4
// columns, and so does 96. A refused size returns before anything is changed, leaving a running
// grid as it was.
bool AISystem::Start(int32_t ox, int32_t oy, int32_t width, int32_t height) {
  if (GridTileSize <= 0) return false;
  const int64_t columns = int64_t(width) / GridTileSize + 1;
  const int64_t rows = int64_t(height) / GridTileSize + 1;
  if (columns < 1 || rows < 1 || columns * rows > kMaxTiles) return false;

  m_originX = ox;
  m_originY = oy;
  m_width = width;
  m_height = height;
  m_columns = int32_t(columns);
  m_rows = int32_t(rows);
  m_serialCounter = 0;
  m_tiles.assign(size_t(columns * rows), GridTile());
  // Actors survive a restart, but their marks index the old tiles; DestoryActor would follow them
  // into the new grid, possibly past its end.
  ForgetMarks();
  m_pathFinder = std::make_unique<PathFinder>(*this);
  m_started = true;
  return true;
}

// Pointers to actors held elsewhere dangle after this; HasActor tells them apart without following
// them.
void AISystem::Stop() {
  m_tiles.clear();
  m_tiles.shrink_to_fit();
  m_pathFinder.reset();
  for (AIActor* a : m_actors) delete a;
  m_actors.clear();
  // Every queued entry named one of the actors just destroyed.
  m_requests.clear();
  m_clearance.clear();
  m_clearanceColumns = m_clearanceRows = 0;
  m_started = false;
}

// With origin 0 and tiles of 32, position 70 is 2.19 tiles: 2 rounded down, 3 rounded up.
// Positions off the grid land on the border tile. The lower bound comes last so that a count of 0
// gives 0 and not -1.
int32_t AISystem::TileByPos(int32_t pos, int32_t origin, int32_t count, bool roundUp) const {
  const float t = float(int64_t(pos) - origin) / float(GridTileSize);
  int32_t tile = engine::truncateToInt32(roundUp ? std::ceil(t) : std::floor(t));
  tile = std::min(tile, count - 1);
  return std::max(tile, 0);
}

int32_t AISystem::GetTileXByPos(int32_t x, bool roundUp) const { return TileByPos(x, m_originX, m_columns, roundUp); }
int32_t AISystem::GetTileYByPos(int32_t y, bool roundUp) const { return TileByPos(y, m_originY, m_rows, roundUp); }

int32_t AISystem::GetPosXByTileX(int32_t column) const {
  return Saturate(int64_t(m_originX) + int64_t(column) * GridTileSize);
}

int32_t AISystem::GetPosYByTileY(int32_t row) const { return Saturate(int64_t(m_originY) + int64_t(row) * GridTileSize); }

GridTile& AISystem::GetGridTile(int32_t column, int32_t row) {
  return const_cast<GridTile&>(static_cast<const AISystem*>(this)->GetGridTile(column, row));
}

// Takes the nearest border tile for coordinates off the grid. It needs a started grid, as there is
// no tile to return otherwise.
const GridTile& AISystem::GetGridTile(int32_t column, int32_t row) const {
  column = std::clamp(column, 0, m_columns - 1);
  row = std::clamp(row, 0, m_rows - 1);
  return m_tiles[size_t(column) + size_t(row) * size_t(m_columns)];
}

GridTile* AISystem::GetGridTileUnSafe(int32_t column, int32_t row) {
  return const_cast<GridTile*>(static_cast<const AISystem*>(this)->GetGridTileUnSafe(column, row));
}

// Tells the caller about the edge by returning nullptr, where GetGridTile would hand back a border
// tile.
const GridTile* AISystem::GetGridTileUnSafe(int32_t column, int32_t row) const {
  if (column < 0 || column >= m_columns || row < 0 || row >= m_rows) return nullptr;
  return &m_tiles[size_t(column) + size_t(row) * size_t(m_columns)];
}

GridTile& AISystem::GetGridTileByPos(int32_t x, int32_t y) {
  const int64_t tile = std::max(GridTileSize, 1);
  return GetGridTile(Saturate((int64_t(x) - m_originX) / tile), Saturate((int64_t(y) - m_originY) / tile));
}

int32_t AISystem::ClearanceIndex(int32_t column, int32_t row) const {
  if (column < 0 || column >= m_columns || row < 0 || row >= m_rows) return -1;
  return column + row * m_columns;
}

// The low edge rounds down, the high edge rounds up and is excluded: with origin 0 and tiles of
// 32, x 40 and width 50 end at 90 and mark columns 1 and 2. The flag outlives UpdateAllObstacle
// and goes when Start or Stop replaces the tiles.
void AISystem::AddStaticObstacle(int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!m_started) return;
  const int32_t c0 = GetTileXByPos(x, false);
  const int32_t r0 = GetTileYByPos(y, false);
  const int32_t c1 = GetTileXByPos(Saturate(int64_t(x) + width), true);
  const int32_t r1 = GetTileYByPos(Saturate(int64_t(y) + height), true);
  for (int32_t r = r0; r < r1; ++r)
    for (int32_t c = c0; c < c1; ++c) m_tiles[size_t(c) + size_t(r) * size_t(m_columns)].m_static = true;
}

int32_t AISystem::ActorColumn(const AIActor& actor) const {
  return GetTileXByPos(engine::truncateToInt32(actor.GetX()), false);
}
int32_t AISystem::ActorRow(const AIActor& actor) const {
  return GetTileYByPos(engine::truncateToInt32(actor.GetY()), false);
}

// Adds marks without removing earlier ones, so a moved actor needs UpdateAllObstacle. The mask
// records which classes stand on a tile, the lists record who; every class but 1 goes into the
// second list. Each index is also noted on the actor for DestoryActor.
void AISystem::UpdateActorObstacle(AIActor* actor) {
  if (!m_started || !actor) return;
  const int32_t ac = ActorColumn(*actor), ar = ActorRow(*actor);
  const int32_t hw = actor->GetHalfWidth(), hh = actor->GetHalfHeight();
  const bool classOne = actor->GetMovementClass() == 1;
  const uint32_t bit = ClassBit(actor->GetMovementClass());
  // Offsets that leave the grid are skipped, so only the part inside is walked.
  const int32_t rHigh = std::min(ar + hh, m_rows - 1), rLow = std::max(ar - hh, 0);
  const int32_t cLow = std::max(ac - hw, 0), cHigh = std::min(ac + hw, m_columns - 1);
  for (int32_t r = rHigh; r >= rLow; --r)
    for (int32_t c = cLow; c <= cHigh; ++c) {
      const int32_t index = c + r * m_columns;
      GridTile& tile = m_tiles[size_t(index)];
      (classOne ? tile.m_class1Occupants : tile.m_class2Occupants).push_back(actor);
      tile.m_mask |= bit;
      actor->MarkedTiles().push_back(index);
    }
}

// Clears the actors' side only; the callers reset the tiles themselves.
void AISystem::ForgetMarks() {
  for (AIActor* a : m_actors) a->MarkedTiles().clear();
}

// Rebuilds everything, because a mask bit may be shared by several actors and cannot be taken back
// for one of them. Inactive actors leave no marks, so others can pass through them.
void AISystem::UpdateAllObstacle() {
  if (!m_started) return;
  for (GridTile& tile : m_tiles) {
    tile.m_mask = 0;
    tile.m_class1Occupants.clear();
    tile.m_class2Occupants.clear();
  }
  ForgetMarks();
  for (AIActor* a : m_actors)
    if (a->IsActive()) UpdateActorObstacle(a);
}

// Actors are blocked by their own class: class 2 meets a tile of mask 2 and 2 & 4 is 0, so it
// passes. Static tiles stop class 1 alone. An actor of class 1 or 2 does not block itself while it
// is the sole entry in its list; with a second entry the mask decides.
bool AISystem::IsBlockedFor(const AIActor& actor, const GridTile& tile) const {
  const int32_t k = actor.GetMovementClass();
  if (k == 1 && tile.m_static) return true;
  if (k == 1 && tile.m_class1Occupants.size() == 1 && tile.m_class1Occupants.front() == &actor) return false;
  if (k == 2 && tile.m_class2Occupants.size() == 1 && tile.m_class2Occupants.front() == &actor) return false;
  return (tile.m_mask & ClassBit(k)) != 0;
}

// The half height serves both axes, so the area tested is square. Parts off the grid are ignored:
// a half height of 1 at tile (0,0) tests four tiles.
bool AISystem::CheckTileValidate(const AIActor& actor, int32_t column, int32_t row) const {
  if (!m_started) return false;
  column = std::clamp(column, 0, m_columns - 1);
  row = std::clamp(row, 0, m_rows - 1);
  const int32_t h = actor.GetHalfHeight();
  const int32_t rLow = std::max(row - h, 0), rHigh = std::min(row + h, m_rows - 1);
  const int32_t cLow = std::max(column - h, 0), cHigh = std::min(column + h, m_columns - 1);
  for (int32_t r = rLow; r <= rHigh; ++r)
    for (int32_t c = cLow; c <= cHigh; ++c)
      if (IsBlockedFor(actor, m_tiles[size_t(c) + size_t(r) * size_t(m_columns)])) return false;
  return true;
}

// A snapshot of the static tiles and masks as they are now; later changes show after another call.
// The two sweeps run in opposite directions so that each finds its diagonal neighbour already
// done.
void AISystem::GenClearenceMap() {
  if (!m_started) return;
  m_clearance.assign(m_tiles.size(), -1);
  m_clearanceColumns = m_columns;
  m_clearanceRows = m_rows;
  for (int32_t r = m_rows - 1; r >= 0; --r)
    for (int32_t c = m_columns - 1; c >= 0; --c) CompteClearancePass(c, r, +1);
  for (int32_t r = 0; r < m_rows; ++r)
    for (int32_t c = 0; c < m_columns; ++c) CompteClearancePass(c, r, -1);
}

// On an open 5 by 5 grid the border gets 1, the ring inside it 2 and the centre 3. Side neighbours
// are tested by mask only, but a static one holds 0 and so still yields 1 through the sum. Unlike
// the actor's window, this map counts any class as an obstacle.
void AISystem::CompteClearancePass(int32_t column, int32_t row, int32_t d) {
  const int32_t i = ClearanceIndex(column, row);
  if (i < 0 || !HasClearanceMapForGrid()) return;
  int32_t& value = m_clearance[size_t(i)];
  if (m_tiles[size_t(i)].m_static) {
    value = 0;
    return;
  }
  const int32_t di = ClearanceIndex(column + d, row + d);
  if (di < 0 || m_tiles[size_t(di)].m_static) {
    value = 1;
    return;
  }
  const int32_t viaDiagonal = m_clearance[size_t(di)] + 1;
  value = value == -1 ? viaDiagonal : std::min(value, viaDiagonal);

  const int32_t around[4][2] = {{column + d, row}, {column, row + d}, {column + d, row - d}, {column - d, row + d}};
  for (const auto& n : around) {
    const int32_t ni = ClearanceIndex(n[0], n[1]);
    if (ni < 0 || m_tiles[size_t(ni)].m_mask != 0) {
      value = 1;
      return;
    }
    const int32_t from = m_clearance[size_t(ni)];
    if (from != -1) value = value == -1 ? from + 1 : std::min(value, from + 1);
  }
}

bool AISystem::HasClearanceMapForGrid() const {
  return !m_clearance.empty() && m_clearanceColumns == m_columns && m_clearanceRows == m_rows;
}

// SetSize divides by GridTileSize, so that must be set first. The unique_ptr owns the actor until
// the insertion has succeeded; from then on the set does.
AIActor* AISystem::AllocateActor(int32_t width, int32_t height, UnitDir facing) {
  auto actor = std::make_unique<AIActor>(++m_serialCounter);
  actor->SetSize(float(width), float(height));
  actor->SetTurn(facing);
  m_actors.insert(actor.get());
  return actor.release();
}

// The erase compares addresses only, so null, foreign and already destroyed pointers return before
// being followed. Queue and tile lists must let go before the delete. The mask bits remain, and
// the tiles count as occupied until the next UpdateAllObstacle.
void AISystem::DestoryActor(AIActor* actor) {
  if (m_actors.erase(actor) == 0) return;
  m_requests.erase(std::remove(m_requests.begin(), m_requests.end(), actor), m_requests.end());
  if (m_started) {
    for (int32_t index : actor->MarkedTiles()) {
      GridTile& tile = m_tiles[size_t(index)];
      Erase(tile.m_class1Occupants, actor);
      Erase(tile.m_class2Occupants, actor);
    }
  }
  delete actor;
}

bool AISystem::HasActor(const AIActor* actor) const {
  return actor && m_actors.count(const_cast<AIActor*>(actor)) != 0;
}

// The target lives on the actor, not in the queue. Two requests before an update, to (10,10) and
// then (50,50), leave two entries that both search for (50,50).
void AISystem::RequestPath(AIActor* actor, float targetX, float targetY, bool useWindow) {
  if (!HasActor(actor)) return;
  actor->SetTarget(targetX, targetY, useWindow);
  actor->SetRequestEnabled(true);
  m_requests.push_back(actor);
}

void AISystem::Update(float) {
  if (!m_started) return;
  UpdateAllObstacle();
  int32_t served = 0;
  // The listener runs scripts, which may stop or rebuild the system, destroy
  // actors or queue more requests: nothing is held across the call.
  while (m_started && served < m_searchesPerUpdate && !m_requests.empty()) {
    AIActor* actor = m_requests.front();
    m_requests.pop_front();
    // Skipped entries do not use up the allowance: with 2 searches per update and an inactive
    // actor queued ahead of two active ones, both active ones are served.
    if (!actor->IsActive() || !actor->IsRequestEnabled()) continue;
    const int32_t gc = GetTileXByPos(engine::truncateToInt32(actor->GetTargetX()), false);
    const int32_t gr = GetTileYByPos(engine::truncateToInt32(actor->GetTargetY()), false);
    m_pathFinder->FindPath(*actor, ActorColumn(*actor), ActorRow(*actor), gc, gr, actor->UsesClearanceWindow());
    bool found = false;
    if (!actor->Waypoints().empty()) {
      actor->SimplifyRoute();
      found = true;
    }
    // The copy keeps the callback alive even if the script destroys the actor or replaces its
    // listener during the call.
    const std::shared_ptr<engine::ScriptCallback> listener = actor->GetListener();
    ++served;
    if (m_listener) m_listener->OnPathSearched(listener.get(), found);
  }
}

// Returns -1 when nothing blocks the footprint, else the id of the blocking actor with the highest
// serial above this one's own. With own serial 5, blockers 3 and 9 report 9's id, while 3 alone
// reports the actor's own id. Other classes and report modes also get their own id when blocked.
int32_t AISystem::GetMinCollectionId(const AIActor& actor) const {
  if (!m_started) return -1;
  const int32_t ac = ActorColumn(actor), ar = ActorRow(actor);
  const int32_t hw = actor.GetHalfWidth(), hh = actor.GetHalfHeight();
  const int32_t k = actor.GetMovementClass();
  const bool report = (k == 1 || k == 2) && (actor.GetReportMode() == 1 || actor.GetReportMode() == 2);
  const AIActor* best = &actor;
  bool found = false;
  for (int32_t r = ar + hh; r >= ar - hh; --r)
    for (int32_t c = ac - hw; c <= ac + hw; ++c) {
      const GridTile& tile = GetGridTile(c, r);
      if (!IsBlockedFor(actor, tile)) continue;
      found = true;
      if (!report) continue;
      for (const AIActor* q : k == 1 ? tile.m_class1Occupants : tile.m_class2Occupants) {
        if (q->GetKind() == 4 || q->GetKind() == 5) continue;
        if (q->GetSerial() > best->GetSerial()) best = q;
      }
    }
  return found ? best->GetId() : -1;
}

// Tests the footprint one tile ahead, towards the last waypoint, which is the next step. An empty
// route is invalid.
bool AISystem::CheckPathValidate(const AIActor& actor) const {
  if (actor.Waypoints().empty()) return false;
  if (!m_started) return false;
  const double x = actor.GetX();
  // Left or right of the grid there is nothing to test against, so the route stands; the height is
  // not looked at.
  if (x <= double(m_originX) || x >= double(m_originX) + double(m_columns) * double(GridTileSize)) return true;
  const int32_t tc = ActorColumn(actor), tr = ActorRow(actor);
  int32_t px = engine::truncateToInt32(actor.Waypoints().back().x);
  int32_t py = engine::truncateToInt32(actor.Waypoints().back().y);
  // A farther waypoint is pulled in to the adjacent tile, each axis on its own: from column 4, a
  // waypoint at 9 becomes 5.
  if (std::abs(int64_t(px) - tc) > 1) px = px > tc ? tc + 1 : tc - 1;
  if (std::abs(int64_t(py) - tr) > 1) py = py > tr ? tr + 1 : tr - 1;
  return CheckTileValidate(actor, px, py);
}
