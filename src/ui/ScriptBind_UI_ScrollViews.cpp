// The scroll view rows of the UI module: the engine's scroll view, the paged
// (duck) and the unpaged scroll views.
#include "src/ui/ScriptBind_UI.h"

#include "engine/scene/Node.h"
#include "engine/scene/ScrollView.h"
#include "engine/script/ScriptArgs.h"
#include "src/ui/DuckScrollView.h"
#include "src/ui/UnpagedScrollView.h"

namespace ui_bind {

// The engine scroll view shows the top of its new container.
int CreateScrollView(lua_State* L) {
  auto* view = script_args::object<engine::ScrollView>(L, 1);
  auto* container = script_args::object<engine::Node>(L, 2);
  if (view && container) {
    // The container goes in first, since the offset below is worked out from the new container's
    // size.
    view->setContainer(container);
    const float viewHeight = view->getViewSize().height;
    // Lines up the top edges: a view 300 high with content 1000 high gets y = -700, and content
    // 200 high gets y = 100, which leaves the gap at the bottom.
    view->setContentOffset(engine::Vec2(0, viewHeight - view->getContentSizeOfContainer().height), false);
  }
  return script_args::echo(L);
}

// Without a view the two values on top of the stack come back (nil where
// the call has fewer arguments).
int GetScrollViewSize(lua_State* L) {
  if (auto* view = script_args::object<engine::ScrollView>(L, 1)) {
    lua_pushnumber(L, view->getViewSize().width);
    lua_pushnumber(L, view->getViewSize().height);
    return 2;
  }
  const int top = lua_gettop(L);
  if (top >= 2) {
    // The index -2 is right both times because the first push moves the stack. With a and b on
    // top, the first call pushes a; b is then second from the top, and the second call pushes b.
    // The script gets a, b in their old order.
    lua_pushvalue(L, -2);
    lua_pushvalue(L, -2);
  } else {
    // With one argument the results are nil and that argument; with none they are two nils. The
    // count of two holds in all cases.
    lua_pushnil(L);
    if (top == 1)
      lua_pushvalue(L, 1);
    else
      lua_pushnil(L);
  }
  return 2;
}

// Arguments follow the order of the C++ factory: content, items per page, start x and y, spacing,
// type, start page, margin. The type number is cast as it stands, so the script must pass a
// ScrollViewType value. Without a content node there is no view and the script gets no result.
int CreateDuckScrollView(lua_State* L) {
  return pushCreated(L, DuckScrollView::CreateDuckScrollView(
                            script_args::object<engine::Node>(L, 1), script_args::integer(L, 2),
                            script_args::floatNumber(L, 3), script_args::floatNumber(L, 4),
                            script_args::floatNumber(L, 5), static_cast<ScrollViewType>(script_args::integer(L, 6)),
                            script_args::integer(L, 7), script_args::floatNumber(L, 8)));
}

// Arguments 2 to 5 are x, y, width and height. This one rectangle serves for both drawing and
// touches, unlike the pair that the unpaged view takes.
int SetDuckScrollViewTouchClip(lua_State* L) {
  auto* view = script_args::object<DuckScrollView>(L, 1);
  if (!view) return 0;
  view->SetClipTouchView(engine::Rect(script_args::floatNumber(L, 2), script_args::floatNumber(L, 3),
                                      script_args::floatNumber(L, 4), script_args::floatNumber(L, 5)));
  return script_args::echo(L);
}

// A missing bar is reported by the view's own log line.
int SetDuckScrollBar(lua_State* L) {
  // The bar comes first and the view fourth, with the top and bottom limits between them. A null
  // bar is still passed to the view, but the script then gets no result.
  auto* bar = script_args::object<engine::Node>(L, 1);
  auto* view = script_args::object<DuckScrollView>(L, 4);
  if (!view) return 0;
  view->SetScrollBar(bar, script_args::floatNumber(L, 2), script_args::floatNumber(L, 3));
  return bar ? script_args::echo(L) : 0;
}

int ScrollBarDragging(lua_State* L) {
  auto* view = script_args::object<DuckScrollView>(L, 1);
  if (!view) return 0;
  view->ScrollBarDragging();
  return script_args::echo(L);
}

// Arguments 2 and 3 form the direction vector. The page number that the view returns is not passed
// on; the script gets the echo instead.
int CalcCurPage(lua_State* L) {
  auto* view = script_args::object<DuckScrollView>(L, 1);
  if (!view) return 0;
  view->GetCurPageByScrollBar(engine::Vec2(script_args::floatNumber(L, 2), script_args::floatNumber(L, 3)));
  return script_args::echo(L);
}

int setCoeff(lua_State* L) {
  auto* view = script_args::object<DuckScrollView>(L, 1);
  if (!view) return 0;
  view->SetInertiaCoeff(script_args::floatNumber(L, 2));
  return script_args::echo(L);
}

// A page out of range is not refused here: the view moves it to the nearest one, and the script
// gets the same echo as for a valid page.
int JumpToPage(lua_State* L) {
  auto* view = script_args::object<DuckScrollView>(L, 1);
  if (!view) return 0;
  view->JumptoPage(script_args::integer(L, 2));
  return script_args::echo(L);
}

// Pages count from 1, so a result can be given back to JumpToPage unchanged.
int GetCurPage(lua_State* L) {
  auto* view = script_args::object<DuckScrollView>(L, 1);
  if (!view) return 0;
  lua_pushnumber(L, view->GetCurPage());
  return 1;
}

int SetDVLuaModuleName(lua_State* L) {
  auto* view = script_args::object<DuckScrollView>(L, 1);
  if (!view) return 0;
  // Without a text argument the earlier module name stays, and the call still ends with the echo.
  if (const char* name = script_args::text(L, 2)) view->SetLuaModuleName(name);
  return script_args::echo(L);
}

// The counterpart of SetDVLuaModuleName for the unpaged view. The two are separate because the
// object check asks for one exact class of view; a paged view given here finds no match and yields
// no result.
int SetUNLuaModuleName(lua_State* L) {
  auto* view = script_args::object<UnpagedScrollView>(L, 1);
  if (!view) return 0;
  if (const char* name = script_args::text(L, 2)) view->SetLuaModuleName(name);
  return script_args::echo(L);
}

int SetIsCheckMoveOut(lua_State* L) {
  auto* view = script_args::object<DuckScrollView>(L, 1);
  if (!view) return 0;
  view->setIsCheckMoveOut(script_args::boolean(L, 2));
  return script_args::echo(L);
}

// Takes no flag, so a script can switch the check on through this function but not off. It gives
// no result whether or not the view was found.
int openCheckChildEnabled(lua_State* L) {
  if (auto* view = script_args::object<UnpagedScrollView>(L, 1)) view->openCheckChildEnabled();
  return 0;
}

// Seven arguments, in the order of CreateDuckScrollView up to the sixth; the seventh is again an
// integer, and there is no margin after it.
int CreateUnPagedScrollView(lua_State* L) {
  return pushCreated(
      L, UnpagedScrollView::CreateUnpagedScrollView(
             script_args::object<engine::Node>(L, 1), script_args::integer(L, 2), script_args::floatNumber(L, 3),
             script_args::floatNumber(L, 4), script_args::floatNumber(L, 5),
             static_cast<ScrollViewType>(script_args::integer(L, 6)), script_args::integer(L, 7)));
}

// The clip and touch areas come as two Rect values instead of loose numbers. All three arguments
// are checked before the view is touched, so a bad one leaves both old areas in force.
int SetUnpagedScrollViewTouchClip(lua_State* L) {
  auto* view = script_args::object<UnpagedScrollView>(L, 1);
  engine::Rect* clip = script_args::value<engine::Rect>(L, 2, "Rect");
  engine::Rect* touch = script_args::value<engine::Rect>(L, 3, "Rect");
  if (!view || !clip || !touch) return 0;
  view->SetClipTouchView(*clip, *touch);
  return script_args::echo(L);
}

// Argument order as in SetDuckScrollBar, plus a node in fifth place that is passed as null when
// the script leaves it out. The result depends on the bar alone, not on that node.
int SetUnpageScrollBar(lua_State* L) {
  auto* bar = script_args::object<engine::Node>(L, 1);
  auto* view = script_args::object<UnpagedScrollView>(L, 4);
  if (!view) return 0;
  view->SetScrollBar(bar, script_args::floatNumber(L, 2), script_args::floatNumber(L, 3),
                     script_args::object<engine::Node>(L, 5));
  return bar ? script_args::echo(L) : 0;
}

int UnPagedScrollBarDragging(lua_State* L) {
  auto* view = script_args::object<UnpagedScrollView>(L, 1);
  if (!view) return 0;
  view->ScrollBarDragging();
  return script_args::echo(L);
}

// Takes a position as a float, in contrast to UnPagedSetToPosByIndex, which takes an item's
// integer index.
int UnPagedSetToPos(lua_State* L) {
  auto* view = script_args::object<UnpagedScrollView>(L, 1);
  if (!view) return 0;
  view->SetToPos(script_args::floatNumber(L, 2));
  return script_args::echo(L);
}

int UnPagedGetCurPos(lua_State* L) {
  auto* view = script_args::object<UnpagedScrollView>(L, 1);
  if (!view) return 0;
  lua_pushnumber(L, view->GetCurScrollPos());
  return 1;
}

int UnPagedSetToPosByIndex(lua_State* L) {
  auto* view = script_args::object<UnpagedScrollView>(L, 1);
  if (!view) return 0;
  view->SetToPosByIndex(script_args::integer(L, 2));
  return script_args::echo(L);
}

// Argument 2 is an integer and argument 3 a flag, both handed on unchanged; what the view decides
// is not reported to the script.
int CheckItemOutSideAndMove(lua_State* L) {
  auto* view = script_args::object<UnpagedScrollView>(L, 1);
  if (!view) return 0;
  view->CheckItemOutSideAndMove(script_args::integer(L, 2), script_args::boolean(L, 3));
  return script_args::echo(L);
}

int GetScrollDownPos(lua_State* L) {
  auto* view = script_args::object<UnpagedScrollView>(L, 1);
  if (!view) return 0;
  lua_pushnumber(L, view->GetScrollDownPos());
  return 1;
}

// No view gives nil and an untouched view gives false, so a script that must tell the two apart
// has to compare with nil.
int IsScrollTouch(lua_State* L) {
  auto* view = script_args::object<UnpagedScrollView>(L, 1);
  if (!view) return 0;
  lua_pushboolean(L, view->IsTouch());
  return 1;
}

// The flag and the float are set together in one call, so a script that changes one has to pass
// the other again.
int OpenMoveBack(lua_State* L) {
  auto* view = script_args::object<UnpagedScrollView>(L, 1);
  if (!view) return 0;
  view->OpenMoveBack(script_args::boolean(L, 2), script_args::floatNumber(L, 3));
  return script_args::echo(L);
}

}  // namespace ui_bind
