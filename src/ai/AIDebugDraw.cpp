/*
 * Draws the navigation grid, its occupied tiles and one actor's clearance values and route over
 * the world. onEnter lays out one label per tile for the grid that exists at that moment, while
 * draw reads the system afresh each time and picks the parts by the debug flags. The labels fit
 * only while the grid keeps the size it had on entering, so after a resize DrawClearanceLabels
 * updates none until the layer enters again.
 */
#include "src/ai/AIDebugDraw.h"

#include <algorithm>
#include <string>

#include "engine/base/Log.h"
#include "engine/base/NumberConversion.h"
#include "engine/render/DrawPrimitives.h"
#include "engine/scene/LabelTTF.h"
#include "src/ai/AISystem.h"

using engine::Color4F;
using engine::LabelTTF;
using engine::Vec2;
namespace DrawPrimitives = engine::DrawPrimitives;

namespace {

// Drawn at half scale, so the text stays sharp when the view zooms in.
constexpr float kLabelFontSize = 20.f;

// The retain is the overlay's own hold on the label, apart from the parent's; ReleaseLabels gives
// it back.
LabelTTF* CreateLabel() {
  LabelTTF* label = LabelTTF::create("", LabelTTF::kFallbackFont, kLabelFontSize);
  if (!label) return nullptr;
  label->setScale(0.5f);
  label->setAnchorPoint(Vec2(0.5f, 0.5f));
  label->retain();
  return label;
}

// Moves one tile at most and stays put on arrival. Applied to both axes at once it goes diagonally
// first, then straight: (2,2) to (5,3) passes (3,3) and (4,3).
int32_t StepToward(int32_t from, int32_t to) { return from < to ? from + 1 : (from > to ? from - 1 : from); }

}  // namespace

// The result is autoreleased, so a caller that wants to keep it must retain it or add it to a
// parent.
AIDebugDraw* AIDebugDraw::create() {
  auto* layer = new AIDebugDraw();
  layer->init();
  layer->autorelease();
  return layer;
}

AIDebugDraw::~AIDebugDraw() { ReleaseLabels(); }

// Also nullptr for a tile whose label could not be created, as CreateLabels leaves that slot
// empty.
LabelTTF* AIDebugDraw::GetTileLabel(int32_t column, int32_t row) const {
  if (column < 0 || column >= m_labelColumns || row < 0 || row >= m_labelRows) return nullptr;
  return m_labels[size_t(column) + size_t(row) * size_t(m_labelColumns)];
}

void AIDebugDraw::onEnter() {
  Layer::onEnter();
  scheduleUpdate();
  CreateLabels(AISystem::ms_pInstance);
}

void AIDebugDraw::update(float) {
  // Everything is read from the system when drawing; nothing to advance.
}

// Zeroing the dimensions along with the list keeps GetTileLabel from indexing an empty vector.
// Calling this twice is harmless, which the destructor relies on when no label was ever made.
void AIDebugDraw::ReleaseLabels() {
  for (LabelTTF* label : m_labels)
    if (label) label->release();
  m_labels.clear();
  if (m_pExtraLabel) m_pExtraLabel->release();
  m_pExtraLabel = nullptr;
  m_labelColumns = m_labelRows = 0;
}

// Starts over on each enter: drops the overlay's holds, then removes all children, so a child
// added from elsewhere goes too. Without a started system the dimensions stay 0 and just the extra
// label is made.
void AIDebugDraw::CreateLabels(const AISystem* system) {
  ReleaseLabels();
  removeAllChildren();
  if (system && system->IsStarted()) {
    m_labelColumns = system->GetColumns();
    m_labelRows = system->GetRows();
  }
  m_labels.assign(size_t(m_labelColumns) * size_t(m_labelRows), nullptr);
  bool failed = false;
  for (LabelTTF*& label : m_labels) {
    label = CreateLabel();
    if (label)
      addChild(label);
    else
      failed = true;
  }
  m_pExtraLabel = CreateLabel();
  if (m_pExtraLabel)
    addChild(m_pExtraLabel);
  else
    failed = true;
  // The labels only ever show debug numbers; the grid drawing goes on without them.
  if (failed) engine::log("AIDebugDraw: no font for the tile labels; they are left out");
}

// A tile's low corner is the origin plus index times tile size: with origin 100 and tiles of 32,
// column 3 spans 196 to 228.
void AIDebugDraw::FillTile(const AISystem& system, int32_t column, int32_t row, const Color4F& colour) const {
  const float tile = float(GridTileSize);
  const Vec2 from(float(system.GetOriginX()) + float(column) * tile, float(system.GetOriginY()) + float(row) * tile);
  DrawPrimitives::drawSolidRect(from, Vec2(from.x + tile, from.y + tile), colour);
}

void AIDebugDraw::DrawClearanceLabels(const AISystem& system, const AIActor* actor) {
  if (!actor) {
    if (!m_labels.empty() && m_labels.front() && m_labels.front()->isVisible())
      for (LabelTTF* label : m_labels)
        if (label) label->setVisible(false);
    return;
  }
  // The labels were laid out for the grid of the last enter; a grid rebuilt
  // with another size since has no label for some of its tiles.
  if (m_labelColumns != system.GetColumns() || m_labelRows != system.GetRows()) return;
  // The window's values belong to the tile it was computed around (the start
  // of the last search), not to where the actor has walked since.
  int32_t cc = 0, cr = 0;
  // Before the first search there is no centre yet, so the actor's present tile is used and the
  // labels show the zeros that SetSize filled in.
  if (!actor->GetWindowCentre(&cc, &cr)) {
    cc = system.GetTileXByPos(engine::truncateToInt32(actor->GetX()), false);
    cr = system.GetTileYByPos(engine::truncateToInt32(actor->GetY()), false);
  }
  // Cutting the range to both window and grid means ClearanceIndex cannot return -1 below, which
  // GetClearanceAt would use as an index unchecked.
  const int32_t h = actor->GetWindowHalf();
  const int32_t rLow = std::max(cr - h, 0), rHigh = std::min(cr + h, system.GetRows() - 1);
  const int32_t cLow = std::max(cc - h, 0), cHigh = std::min(cc + h, system.GetColumns() - 1);
  const float tile = float(GridTileSize);
  for (int32_t r = rLow; r <= rHigh; ++r)
    for (int32_t c = cLow; c <= cHigh; ++c) {
      LabelTTF* label = GetTileLabel(c, r);
      if (!label) continue;
      label->setPosition(float(system.GetOriginX()) + (float(c) + 0.5f) * tile,
                         float(system.GetOriginY()) + (float(r) + 0.5f) * tile);
      label->setVisible(true);
      // Unchanged text keeps its texture, so a still window costs no redraw.
      label->setString(std::to_string(actor->GetClearanceAt(actor->ClearanceIndex(c, r, cc, cr))));
    }
}

void AIDebugDraw::draw() {
  const AISystem* system = AISystem::ms_pInstance;
  if (!system || !system->IsStarted()) return;
  // A destroyed actor is never looked at again.
  if (m_pDebugActor && !system->HasActor(m_pDebugActor)) m_pDebugActor = nullptr;
  const AIActor* actor = m_pDebugActor;
  const int32_t flags = system->GetDebugFlags();
  const int32_t columns = system->GetColumns(), rows = system->GetRows();
  const float tile = float(GridTileSize);
  const float ox = float(system->GetOriginX()), oy = float(system->GetOriginY());

  // One line at the low edge of each row and column. The lines end at the width and height given
  // to Start, which the tiles can overshoot: a width of 100 with tiles of 32 has 4 columns
  // covering 128.
  if (flags & 1) {
    DrawPrimitives::setDrawColor4B(0, 255, 0, 255);
    const float right = ox + float(system->GetWidth()), top = oy + float(system->GetHeight());
    for (int32_t r = 0; r < rows; ++r) {
      const float y = oy + float(r) * tile;
      DrawPrimitives::drawLine(Vec2(ox, y), Vec2(right, y));
    }
    for (int32_t c = 0; c < columns; ++c) {
      const float x = ox + float(c) * tile;
      DrawPrimitives::drawLine(Vec2(x, oy), Vec2(x, top));
    }
  }

  if (flags & 2) DrawClearanceLabels(*system, actor);

  // The draw colour outlasts the call, so it goes back to white for whatever draws next.
  DrawPrimitives::setDrawColor4B(255, 255, 255, 255);

  float alpha = 0.6f;
  // Static wins over occupied. Mask bit 2 belongs to movement class 1 and bit 4 to class 2, as
  // AISystem shifts 1 by the class; a tile holding both shows the class 1 colour.
  if (flags & 4) {
    Color4F colour(0.7f, 0.2f, 0.4f, 0.6f);
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < columns; ++c) {
        const GridTile& t = system->GetGridTile(c, r);
        if (t.m_static)
          colour = Color4F(1.f, 0.f, 0.f, 0.6f);
        else if (t.m_mask == 0)
          continue;
        else if (t.m_mask & 2u)
          colour = Color4F(0.f, 0.f, 0.f, 0.6f);
        else if (t.m_mask & 4u)
          colour = Color4F(1.f, 1.f, 1.f, 0.3f);
        FillTile(*system, c, r, colour);
      }
    // The last tile colour also sets the opacity of the actor's tile and route below, for instance
    // 0.3 after a class 2 tile.
    alpha = colour.a;
    FillTile(*system, columns - 1, rows - 1, Color4F(0.6f, 0.2f, 0.7f, alpha));
  }

  if ((flags & 8) && actor) {
    int32_t c = system->GetTileXByPos(engine::truncateToInt32(actor->GetX()), false);
    int32_t r = system->GetTileYByPos(engine::truncateToInt32(actor->GetY()), false);
    FillTile(*system, c, r, Color4F(0.7f, 0.3f, 1.f, alpha));
    // An inactive actor still shows its tile, but not its route.
    if (!actor->IsActive()) return;
    const Color4F blue(0.f, 0.f, 1.f, alpha);
    const std::vector<AIPoint>& route = actor->Waypoints();
    // Waypoints are stored end first, so the walk from the actor goes backwards through them, each
    // leg starting where the last one stopped.
    for (auto it = route.rbegin(); it != route.rend(); ++it) {
      // Waypoints lie on the grid; clamping keeps the walk short whatever they hold.
      const int32_t tc = std::clamp(engine::truncateToInt32(it->x), 0, columns - 1);
      const int32_t tr = std::clamp(engine::truncateToInt32(it->y), 0, rows - 1);
      while (c != tc || r != tr) {
        c = StepToward(c, tc);
        r = StepToward(r, tr);
        FillTile(*system, c, r, blue);
      }
    }
  }
}
