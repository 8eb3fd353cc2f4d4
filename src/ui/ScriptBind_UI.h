#pragma once
// What the files of the UI module's script functions share: the functions
// that Script_UIBind registers, by area, and how they hand objects back.
#include <lua.hpp>

#include "engine/base/Ref.h"

namespace ui_bind {

// Objects made here go to the script as bare addresses of their Ref, the
// form in which the object checks find them again; autoreleased, the script
// attaches them to the scene in the same frame.
inline void pushObject(lua_State* L, engine::Ref* object) { lua_pushlightuserdata(L, object); }

// The object as pushObject gives it, or no result when there is none.
inline int pushCreated(lua_State* L, engine::Ref* object) {
  if (!object) return 0;
  pushObject(L, object);
  return 1;
}

// Scroll views (ScriptBind_UI_ScrollViews.cpp).
int CreateScrollView(lua_State* L);
int GetScrollViewSize(lua_State* L);
int CreateDuckScrollView(lua_State* L);
int SetDuckScrollViewTouchClip(lua_State* L);
int SetDuckScrollBar(lua_State* L);
int ScrollBarDragging(lua_State* L);
int CalcCurPage(lua_State* L);
int setCoeff(lua_State* L);
int JumpToPage(lua_State* L);
int GetCurPage(lua_State* L);
int SetDVLuaModuleName(lua_State* L);
int SetUNLuaModuleName(lua_State* L);
int SetIsCheckMoveOut(lua_State* L);
int openCheckChildEnabled(lua_State* L);
int CreateUnPagedScrollView(lua_State* L);
int SetUnpagedScrollViewTouchClip(lua_State* L);
int SetUnpageScrollBar(lua_State* L);
int UnPagedScrollBarDragging(lua_State* L);
int UnPagedSetToPos(lua_State* L);
int UnPagedGetCurPos(lua_State* L);
int UnPagedSetToPosByIndex(lua_State* L);
int CheckItemOutSideAndMove(lua_State* L);
int GetScrollDownPos(lua_State* L);
int IsScrollTouch(lua_State* L);
int OpenMoveBack(lua_State* L);

// Effects (ScriptBind_UI_Effects.cpp).
int CreateClipView(lua_State* L);
int CreateClipViewBySprite(lua_State* L);
int CreateMaskSprite(lua_State* L);
int CreateFollowSprite(lua_State* L);
int SetTgaFollowSprite(lua_State* L);
int ShowEdgeUI(lua_State* L);
int setSpriteTexture(lua_State* L);
int CreateMaskedSprite(lua_State* L);
int SpriteEnableMask(lua_State* L);
int SetSrcSpriteTex(lua_State* L);
int CreateColorFadingSprite(lua_State* L);
int ConvertSpriteToColorFadingSprite(lua_State* L);
int SpriteStartFading(lua_State* L);
int SpriteRecoveryFading(lua_State* L);
int SetMaskFollowNode(lua_State* L);
int SpriteSupportEffect(lua_State* L);

// Skeletons (ScriptBind_UI_Skeletons.cpp).
int combatSoundRegister(lua_State* L);
int CreateAnmiSpine(lua_State* L);
int CacheSpineResources(lua_State* L);
int ClearSpineSkeletonCache(lua_State* L);
int PlaySpineAnimation(lua_State* L);
int GetSpineAnimationLength(lua_State* L);
int SetSpineMix(lua_State* L);
int Spine_BindSlot(lua_State* L);
int Spine_GetSlotPos(lua_State* L);
int Spine_GetSlotRelativePos(lua_State* L);
int Spine_SetSkin(lua_State* L);
int Spine_GetAnimations(lua_State* L);
int Spine_GetSkins(lua_State* L);
int Spine_GetBones(lua_State* L);
int Spine_GetSlots(lua_State* L);
int Spine_SetSkins(lua_State* L);
int Spine_GetBoneWorld(lua_State* L);
int Spine_SetConstraintMix(lua_State* L);
int Spine_SetBonePosition(lua_State* L);
int Spine_ResetPhysics(lua_State* L);
int Spin_SeteTimeScale(lua_State* L);

// Local store and text (ScriptBind_UI_StoreAndText.cpp).
int localStorageSetItem(lua_State* L);
int localStorageGetItem(lua_State* L);
int localStorageRemoveItem(lua_State* L);
int GetUTF8StringLen(lua_State* L);
int GetASCIILength(lua_State* L);
int GetUTF8CharAt(lua_State* L);
int ParseString(lua_State* L);
int ParseStringCN(lua_State* L);
int ReplaceStringAll(lua_State* L);

// Application (ScriptBind_UI_Application.cpp).
int GetCurrentTime(lua_State* L);
int ExitGame(lua_State* L);
int DoVesionUpdate(lua_State* L);
int GetUdId(lua_State* L);
int IsUseAppStore(lua_State* L);
int App_ShowWebByUrl(lua_State* L);
int PlayGameMovie(lua_State* L);
int changeIpAddrByNet(lua_State* L);

// Widgets (ScriptBind_UI_Widgets.cpp).
int StartShake(lua_State* L);
int Create_DebugDrawNode(lua_State* L);
int Add_DebugDrawRect(lua_State* L);
int Clean_DebugDrawNode(lua_State* L);
int setTextfiledHidden(lua_State* L);
int SetCanTouchDown(lua_State* L);
int freshText(lua_State* L);
int SetSchedulerAndActionsState(lua_State* L);
int SetTTFStroke(lua_State* L);
int CreateStoryTalkClip(lua_State* L);
int addClipChild(lua_State* L);
int PlayTalkFadeIn(lua_State* L);
int PlayTalkFadeOut(lua_State* L);
int SetTalkLuaModuleName(lua_State* L);
int SetTalkBar(lua_State* L);
int setSwallow(lua_State* L);
int SetNodeZOrder(lua_State* L);

}  // namespace ui_bind
