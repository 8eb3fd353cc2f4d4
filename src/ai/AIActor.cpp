/*
 * Turns a unit's size into a footprint in tiles and a square clearance window, fills that window
 * with how far each tile is from what blocks the unit, and thins a found route to its turning
 * points. SetSize has to run first, with GridTileSize set, because it allocates the window.
 * AISystem decides what blocks, so the values reflect the occupancy at the time of
 * ComputeClearance.
 */
#include "src/ai/AIActor.h"

#include <algorithm>
#include <cmath>

#include "engine/base/NumberConversion.h"
#include "src/ai/AISystem.h"

// Adding 1 before the integer division rounds to the nearest multiple of 3: 4 gives 5 / 3 * 3 = 3,
// and 5 gives 6.
UnitDir AI_GetUnitDir(int32_t n) {
  if (n < 2 || n > 22) return 0;
  return (n + 1) / 3 * 3;
}

AIActor::AIActor(int32_t serial) : m_serial(serial) {}

namespace {
// Half extent of a footprint along one axis, from the size in world units.
int32_t HalfExtent(float size, float tile) {
  float whole = std::floor(size / tile);
  // Less than two whole tiles means no extent beyond the centre tile. With tiles of 32, a size of
  // 63 gives 0, 64 gives 1 and 160 gives 2.
  if (!(whole > 1)) return 0;
  double r = (double(size) - double(tile)) * 0.5 / double(tile);
  double half = std::floor(r + 0.5);
  if (!(half > 1)) return 1;
  return half >= AIActor::kMaxHalfExtent ? AIActor::kMaxHalfExtent : int32_t(half);
}
}  // namespace

void AIActor::SetSize(float width, float height) {
  m_width = width;
  m_height = height;
  const float tile = float(GridTileSize);
  m_halfWidth = HalfExtent(width, tile);
  m_halfHeight = HalfExtent(height, tile);
  // A half height of 5 gives 20 and a side of 41; the odd side leaves a middle tile for the
  // centre.
  m_windowHalf = std::max(15, 4 * m_halfHeight);
  m_windowSize = 2 * m_windowHalf + 1;
  m_clearance.assign(static_cast<size_t>(m_windowSize) * static_cast<size_t>(m_windowSize), 0);
}

void AIActor::SetPositiion(float x, float y) {
  m_x = x;
  m_y = y;
}

void AIActor::SetTurn(UnitDir facing) {
  m_facing = facing;
  switch (facing) {
    case 0: case 12: m_facingAngle = 0; break;
    case 3: case 15: m_facingAngle = 45; break;
    case 6: case 18: m_facingAngle = 90; break;
    case 9: case 21: m_facingAngle = -45; break;
    default: break;
  }
}

int32_t AIActor::ClearanceIndex(int32_t column, int32_t row, int32_t cc, int32_t cr) const {
  const int64_t x = int64_t(column) - cc + m_windowHalf;
  const int64_t y = int64_t(row) - cr + m_windowHalf;
  if (x < 0 || x >= m_windowSize || y < 0 || y >= m_windowSize) return -1;
  return int32_t(x + y * m_windowSize);
}

// Sweeps twice in opposite directions. The first sweep starts at the high corner so that the
// neighbours at +1 are already done, the second at the low corner for those at -1. The loop
// directions must match the sign passed along.
void AIActor::ComputeClearance(int32_t cc, int32_t cr, const AISystem& system) {
  m_windowColumn = cc;
  m_windowRow = cr;
  m_windowComputed = true;
  std::fill(m_clearance.begin(), m_clearance.end(), -1);
  const int32_t h = m_windowHalf;
  const int32_t rLow = int32_t(std::max<int64_t>(int64_t(cr) - h, 0));
  const int32_t rHigh = int32_t(std::min<int64_t>(int64_t(cr) + h, system.GetRows() - 1));
  const int32_t cLow = int32_t(std::max<int64_t>(int64_t(cc) - h, 0));
  const int32_t cHigh = int32_t(std::min<int64_t>(int64_t(cc) + h, system.GetColumns() - 1));
  for (int32_t r = rHigh; r >= rLow; --r)
    for (int32_t c = cHigh; c >= cLow; --c) CompteClearancePass(c, r, +1, cc, cr, system);
  for (int32_t r = rLow; r <= rHigh; ++r)
    for (int32_t c = cLow; c <= cHigh; ++c) CompteClearancePass(c, r, -1, cc, cr, system);
}

void AIActor::CompteClearancePass(int32_t column, int32_t row, int32_t d, int32_t cc, int32_t cr,
                                  const AISystem& system) {
  const int32_t i = ClearanceIndex(column, row, cc, cr);
  if (i < 0) return;
  int32_t& value = m_clearance[size_t(i)];
  auto lower = [&value](int32_t v) { value = value == -1 ? v : std::min(value, v); };

  const GridTile* self = system.GetGridTileUnSafe(column, row);
  if (!self) return;
  if (system.IsBlockedFor(*this, *self)) {
    value = 0;
    return;
  }

  const GridTile* diagonal = system.GetGridTileUnSafe(column + d, row + d);
  if (!diagonal || system.IsBlockedFor(*this, *diagonal)) {
    value = 1;
    return;
  }
  const int32_t di = ClearanceIndex(column + d, row + d, cc, cr);
  // A neighbour on the grid but outside the window is unknown; 100 stands in for it so that it
  // hardly limits the value.
  lower(di < 0 ? 100 : m_clearance[size_t(di)] + 1);

  const int32_t around[4][2] = {{column + d, row}, {column, row + d}, {column + d, row - d}, {column - d, row + d}};
  for (const auto& n : around) {
    const GridTile* tile = system.GetGridTileUnSafe(n[0], n[1]);
    if (!tile || system.IsBlockedFor(*this, *tile)) {
      value = 1;
      return;
    }
    const int32_t ni = ClearanceIndex(n[0], n[1], cc, cr);
    if (ni < 0)
      lower(100);
    else if (m_clearance[size_t(ni)] != -1)
      lower(m_clearance[size_t(ni)] + 1);
  }
}

// A point is kept where the step to the next one changes: (5,5) (4,4) (3,3) (2,3) (1,3) becomes
// (5,5) (3,3) (1,3). A single point stays, added by the last line alone.
void AIActor::SimplifyRoute() {
  m_rawRoute = m_waypoints;
  m_waypoints.clear();
  if (m_rawRoute.empty()) return;
  AIPoint prev = m_rawRoute.front();
  int32_t lastX = 0, lastY = 0;
  for (const AIPoint& p : m_rawRoute) {
    const int32_t stepY = engine::truncateToInt32(p.y - prev.y);
    const int32_t stepX = engine::truncateToInt32(p.x - prev.x);
    if (stepY != lastY || stepX != lastX) {
      m_waypoints.push_back(prev);
      lastY = stepY;
      lastX = stepX;
    }
    prev = p;
  }
  m_waypoints.push_back(m_rawRoute.back());
}
