#pragma once
// The paged list: lays the children of a content node out in pages (rows
// for vertical scrolling, columns for horizontal), follows one finger along
// its axis, picks the page to settle on when the finger lifts (direction,
// margin and an inertia term) and glides there. It clips its drawing to a
// rectangle, hides the items outside it, moves an optional scroll bar and
// reports taps, drags and arrivals to the script module named on it.
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/scene/Layer.h"
#include "src/ui/ClipVisibility.h"
#include "src/ui/ScrollViewTypes.h"

class DuckScrollView : public engine::Layer {
 public:
  // Autoreleased, with the content node as its child; null without content.
  static DuckScrollView* CreateDuckScrollView(engine::Node* content, int perPage, float startX, float startY,
                                              float spacing, ScrollViewType type, int startPage, float margin);
  bool init(engine::Node* content, int perPage, float startX, float startY, float spacing, ScrollViewType type,
            int startPage, float margin);
  ~DuckScrollView() override;

  void SetScrollViewType(ScrollViewType type) { m_type = type; }
  // The scissor rectangle and the touch area, in GL points.
  void SetClipTouchView(const engine::Rect& rect) { m_clipRect = rect; }
  void SetInertiaCoeff(float coeff) { m_inertiaCoeff = coeff; }
  void setIsCheckMoveOut(bool check) { m_checkMoveOut = check; }
  void SetLuaModuleName(const std::string& name) { m_luaModuleName = name; }
  void SetTouchEnable(bool enabled) { setTouchEnabled(enabled); }

  // Pages outside 1 .. page count go to the nearest page.
  void JumptoPage(int page);
  int GetCurPage() const { return m_curPage; }
  bool IsAnmiMove() const { return m_animating; }
  int GetPageCount() const { return m_pageCount; }
  // The view's position on its axis that shows the page (0 outside the pages).
  float GetPagePosition(int page) const;

  // The bar is kept (and retained) for vertical moves of the list.
  void SetScrollBar(engine::Node* bar, float top, float bottom);
  void ScrollBarDragging();
  int GetCurPageByScrollBar(const engine::Vec2& direction);

  void registerWithTouchDispatcher() override;
  bool ccTouchBegan(engine::Touch* touch) override;
  void ccTouchMoved(engine::Touch* touch) override;
  void ccTouchEnded(engine::Touch* touch) override;
  void ccTouchCancelled(engine::Touch* touch) override;
  void update(float dt) override;
  void visit() override;
  void onExit() override;

 protected:
  DuckScrollView() = default;

 private:
  bool isVertical() const { return IsVerticalScroll(m_type); }
  float axisPosition() const;
  void setAxisPosition(float value);
  int clampPage(int page) const;

  void InitPage(int page);
  void draySprite(const engine::Vec2& d);
  void calcCurPage(const engine::Vec2& d);
  void GetCurPageByPageArray(const engine::Vec2& position, const engine::Vec2& d, float offset);
  void UpdateScroll(float dt);
  void ScrollBarUpdate();
  void checkChildVisible();
  bool CheckTouchInLayer(engine::Node* item, float x, float y) const;
  void call(const char* function);
  void call(const char* function, int parameter);

  ScrollViewType m_type = SCROLL_VIEW_NONE;
  engine::Rect m_clipRect;
  engine::Vec2 m_touchBegin, m_touchEnd, m_lastMove;
  bool m_movedOut = false;
  bool m_firstMove = false;
  int m_pageCount = 1;
  int m_curPage = 1;
  float m_moveThreshold = 0;
  // Indexed by page; entry 0 holds nothing.
  std::vector<float> m_pagePos, m_lowerThreshold, m_upperThreshold;
  bool m_animating = false;
  int m_itemCount = 0;
  float m_inertiaOffset = 0;
  float m_touchDuration = 0;
  float m_startPos = 0;
  bool m_timing = false;
  float m_inertiaCoeff = 0;
  bool m_tap = false;
  engine::Node* m_scrollBar = nullptr;
  float m_barTop = 0, m_barBottom = 0;
  std::vector<engine::Node*> m_items;  // each retained
  list_view::ClipVisibility m_shown;
  float m_spacing = 0;
  std::string m_luaModuleName;
  bool m_checkMoveOut = true;
  int m_touchId = -1;  // the one finger followed
};
