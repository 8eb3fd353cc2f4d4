#pragma once
// One combat unit as the navigation system sees it: position, size and the
// footprint and clearance window derived from it, movement class, route.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class ScriptCallback;
}  // namespace engine

class AISystem;

// Facings 0 to 23 in twenty-fourths of a turn; navigation uses multiples of 3.
using UnitDir = int32_t;

// Maps any facing number to the nearest of the eight facings navigation uses.
UnitDir AI_GetUnitDir(int32_t n);

struct AIPoint {
  float x = 0;
  float y = 0;
  bool operator==(const AIPoint& o) const { return x == o.x && y == o.y; }
  bool operator!=(const AIPoint& o) const { return !(*this == o); }
};

class AIActor {
 public:
  // Beyond this many tiles a footprint covers more than any battlefield and
  // its clearance window would no longer fit in memory.
  static constexpr int32_t kMaxHalfExtent = 64;

  explicit AIActor(int32_t serial);

  void SetSize(float width, float height);
  void SetPositiion(float x, float y);
  void SetTurn(UnitDir facing);

  // Window index of a grid tile for a window centred on (cc, cr), or -1.
  int32_t ClearanceIndex(int32_t column, int32_t row, int32_t cc, int32_t cr) const;
  // Fills the clearance window around (cc, cr) from what blocks this actor.
  void ComputeClearance(int32_t cc, int32_t cr, const AISystem& system);
  void CompteClearancePass(int32_t column, int32_t row, int32_t d, int32_t cc, int32_t cr,
                           const AISystem& system);
  int32_t GetClearanceAt(int32_t index) const { return m_clearance[static_cast<size_t>(index)]; }
  // The tile around which the window was last computed; false before the
  // first computation.
  bool GetWindowCentre(int32_t* column, int32_t* row) const {
    *column = m_windowColumn;
    *row = m_windowRow;
    return m_windowComputed;
  }

  float GetX() const { return m_x; }
  float GetY() const { return m_y; }
  float GetWidth() const { return m_width; }
  float GetHeight() const { return m_height; }
  UnitDir GetFacing() const { return m_facing; }
  float GetFacingAngle() const { return m_facingAngle; }
  int32_t GetHalfWidth() const { return m_halfWidth; }
  int32_t GetHalfHeight() const { return m_halfHeight; }
  int32_t GetWindowHalf() const { return m_windowHalf; }
  int32_t GetWindowSize() const { return m_windowSize; }
  int32_t GetSerial() const { return m_serial; }

  int32_t GetMovementClass() const { return m_movementClass; }
  void SetMovementClass(int32_t c) { m_movementClass = c; }
  int32_t GetReportMode() const { return m_reportMode; }
  void SetReportMode(int32_t mode) { m_reportMode = mode; }
  int32_t GetKind() const { return m_kind; }
  void SetKind(int32_t kind) { m_kind = kind; }
  int32_t GetId() const { return m_id; }
  void SetId(int32_t id) { m_id = id; }
  bool IsActive() const { return m_active; }
  void SetActive(bool active) { m_active = active; }
  // The script function told about each search; replacing it lets it go.
  const std::shared_ptr<engine::ScriptCallback>& GetListener() const { return m_listener; }
  void SetListener(std::shared_ptr<engine::ScriptCallback> listener) { m_listener = std::move(listener); }
  bool IsRequestEnabled() const { return m_requestEnabled; }
  void SetRequestEnabled(bool enabled) { m_requestEnabled = enabled; }

  float GetTargetX() const { return m_targetX; }
  float GetTargetY() const { return m_targetY; }
  bool UsesClearanceWindow() const { return m_useClearanceWindow; }
  void SetTarget(float x, float y, bool useWindow) {
    m_targetX = x;
    m_targetY = y;
    m_useClearanceWindow = useWindow;
  }

  // End tile first, next step last, in tile coordinates.
  std::vector<AIPoint>& Waypoints() { return m_waypoints; }
  const std::vector<AIPoint>& Waypoints() const { return m_waypoints; }
  const std::vector<AIPoint>& RawRoute() const { return m_rawRoute; }
  // Keeps the end tile, the turning points and the first step.
  void SimplifyRoute();

  // Indices of the tiles whose occupant lists hold this actor, so that a
  // destroyed actor can be taken off them.
  std::vector<int32_t>& MarkedTiles() { return m_markedTiles; }

 private:
  float m_x = 0;
  float m_y = 0;
  float m_width = 0;
  float m_height = 0;
  UnitDir m_facing = 0;
  int32_t m_movementClass = 0;
  int32_t m_reportMode = 0;
  int32_t m_kind = 0;
  std::vector<AIPoint> m_waypoints;
  std::vector<AIPoint> m_rawRoute;
  int32_t m_halfWidth = 0;
  int32_t m_halfHeight = 0;
  int32_t m_windowSize = 0;
  int32_t m_windowHalf = 0;
  int32_t m_windowColumn = 0;
  int32_t m_windowRow = 0;
  bool m_windowComputed = false;
  float m_facingAngle = 0;
  bool m_active = true;
  int32_t m_id = 0;
  std::shared_ptr<engine::ScriptCallback> m_listener;
  float m_targetX = 0;
  float m_targetY = 0;
  bool m_useClearanceWindow = false;
  bool m_requestEnabled = false;
  int32_t m_serial;
  std::vector<int32_t> m_clearance;
  std::vector<int32_t> m_markedTiles;
};
