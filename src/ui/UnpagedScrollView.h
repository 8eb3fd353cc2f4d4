#pragma once
// The free-scrolling list for long lists: lays the children of a content
// node out in groups (rows for vertical scrolling, columns for horizontal),
// follows one finger along its axis, keeps a flick moving with a decaying
// velocity, springs back from past either end (with an optional rubber band
// while dragging), hides the items outside its clip rectangle and tells the
// script module named on it about touches on items, items entering or
// leaving the touch area and the first visible item.
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/scene/Layer.h"
#include "src/ui/ClipVisibility.h"
#include "src/ui/ScrollViewTypes.h"

class UnpagedScrollView : public engine::Layer {
 public:
  // The click sound, played with every tap on an item unless the rubber band is on.
  static constexpr const char* kClickSound = "SoundEffect/uplan1.wav";

  // Autoreleased, with the content node as its child; null without content.
  static UnpagedScrollView* CreateUnpagedScrollView(engine::Node* content, int perGroup, float startX, float startY,
                                                    float spacing, ScrollViewType type, int touchPriority);
  bool init(engine::Node* content, int perGroup, float startX, float startY, float spacing, ScrollViewType type,
            int touchPriority);
  ~UnpagedScrollView() override;

  void SetClipTouchView(const engine::Rect& clipRect, const engine::Rect& touchRect);
  void SetScrollSize(const engine::Size& size);
  // The bar and its background are kept (and retained) for vertical lists.
  void SetScrollBar(engine::Node* bar, float top, float bottom, engine::Node* background);
  void checkScrollBarVisible();
  void ScrollBarUpdate();
  void ScrollBarDragging();
  float GetScrollDownPos() const;
  float GetCurScrollPos() const;
  void SetInertiaCoeff(float coeff);
  void setIsCheckMoveOut(bool check) { m_checkMoveOut = check; }
  void SetLuaModuleName(const std::string& name) { m_luaModuleName = name; }
  void SetTouchEnable(bool enabled) { setTouchEnabled(enabled); }
  void OpenMoveBack(bool enabled, float distance);
  void SetToPos(float position);
  // Items outside 1 .. item count are ignored.
  void SetToPosByIndex(int index);
  void CheckItemOutSideAndMove(int item, bool animate);
  bool IsTouch() const { return m_touch; }
  bool IsAnmiMove() const { return m_inertia; }
  void openCheckChildEnabled();

  // The length of the laid-out content along the axis.
  float GetContentLength() const { return m_contentLength; }

  void registerWithTouchDispatcher() override;
  bool ccTouchBegan(engine::Touch* touch) override;
  void ccTouchMoved(engine::Touch* touch) override;
  void ccTouchEnded(engine::Touch* touch) override;
  void ccTouchCancelled(engine::Touch* touch) override;
  void update(float dt) override;
  void visit() override;
  void onEnter() override;
  void onExit() override;

 protected:
  UnpagedScrollView() = default;

 private:
  bool isVertical() const { return IsVerticalScroll(m_type); }
  bool hasItemRules() const {
    return m_type == SCROLL_VIEW_NONE || m_type == SCROLL_VIEW_VERTICAL || m_type == SCROLL_VIEW_HORIZONTAL;
  }
  float axisPosition() const;
  void setAxisPosition(float value);

  void UpdateScroll(float dt);
  void scroll(const engine::Vec2& d);
  void scrollMove(float dt);
  void checkMoveBack(engine::Vec2& v) const;
  void springBackVelocity();
  void applyVelocity();
  void checkChildVisible();
  void checkChildTouchable();
  void checkChildAddUpdate();
  void afterMove();
  // Every item under a touch location, in list order (numbers from 1); none
  // while no script module or click sound would hear of them.
  std::vector<int> itemsAt(const engine::Vec2& location, bool forSound = false) const;
  void call(const char* function);
  void call(const char* function, int parameter);

  float m_spacing = 0;
  float m_itemLengthSum = 0;
  ScrollViewType m_type = SCROLL_VIEW_NONE;
  engine::Rect m_clipRect;
  engine::Rect m_touchRect;
  engine::Vec2 m_startPoint;
  engine::Size m_viewSize;
  engine::Vec2 m_glideTarget;
  float m_contentLength = 0;
  engine::Vec2 m_touchBegin, m_touchEnd, m_lastMove;
  bool m_movedOut = false;
  bool m_dragging = false;
  float m_moveThreshold = 0;
  bool m_inertia = false;
  bool m_outOfRange = false;
  bool m_fingerDown = false;
  int m_itemCount = 0;
  engine::Vec2 m_velocity;
  float m_inertiaCoeff = 1;
  bool m_touch = false;
  engine::Node* m_scrollBar = nullptr;
  engine::Node* m_barBackground = nullptr;
  float m_barTop = 0, m_barBottom = 0;
  std::vector<engine::Node*> m_items;  // each retained
  list_view::ClipVisibility m_shown;
  std::string m_luaModuleName;
  bool m_checkMoveOut = true;
  bool m_gliding = false;
  int m_touchPriority = 0;
  bool m_itemCallbacks = false;
  int m_lastVisibleItem = -1;
  bool m_moveBack = false;
  float m_moveBackDistance = 0;
  int m_touchId = -1;  // the one finger followed
};
