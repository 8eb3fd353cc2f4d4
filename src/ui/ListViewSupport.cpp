/*
 * Takes over a list view's content node, draws the view through a scissor clip and calls the
 * script module named on it. visitClipped stands in for a plain node visit: it applies the view's
 * transform, walks the children in z order around the view's own draw, and offers each child to
 * ClipVisibility before falling back to the child's own visit.
 */
#include "src/ui/ListViewSupport.h"

#include <cmath>
#include <vector>

#include "engine/render/GLView.h"
#include "engine/render/MatrixStack.h"
#include "engine/scene/Director.h"
#include "src/script/LuaFun.h"
#include "src/ui/ScissorClip.h"

namespace list_view {

float frameHeight() {
  engine::Director* director = engine::Director::getInstance();
  if (engine::GLView* view = director->getOpenGLView()) return view->getFrameSize().height;
  return director->getWinSize().height;
}

void adoptContent(engine::Node* view, engine::Node* content) {
  // removeChild may drop the last reference to the content, so one is held here until addChild has
  // taken its own.
  content->retain();
  if (engine::Node* parent = content->getParent()) parent->removeChild(content, false);
  view->addChild(content);
  content->release();
}

void visitClipped(engine::Node* view, const engine::Rect& clip, ClipVisibility& shown) {
  if (!view->isVisible()) return;
  engine::MatrixStack::push(engine::MatrixMode::ModelView);
  engine::MatrixStack::multiply(engine::MatrixMode::ModelView, view->getNodeToParentTransform());
  {
    // trunc cuts toward zero: 10.7 becomes 10 and -3.5 becomes -3. The inner block ends the clip
    // before the matrix is popped.
    ScissorClip scissor(engine::Rect(std::trunc(clip.origin.x), std::trunc(clip.origin.y),
                                     std::trunc(clip.size.width), std::trunc(clip.size.height)));
    const std::vector<engine::Node*>& children = view->getChildren();
    size_t i = 0;
    auto visit = [&shown](engine::Node* child) {
      if (!shown.visitContent(child)) child->visit();
    };
    // Relies on the children being sorted by z order: the loop stops at the first one at 0 or
    // above, and the second loop goes on from the same i.
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) visit(children[i]);
    view->draw();
    for (; i < children.size(); ++i) visit(children[i]);
  }
  engine::MatrixStack::pop(engine::MatrixMode::ModelView);
}

void callModule(engine::Node* view, const std::string& module, const char* function) {
  if (module.empty()) return;
  view->retain();
  view->autorelease();
  const std::string name = module;  // the call may change the view's module
  CLuaFun::CallFileFn(name.c_str(), function);
}

void callModule(engine::Node* view, const std::string& module, const char* function, int parameter) {
  if (module.empty()) return;
  view->retain();
  view->autorelease();
  const std::string name = module;
  CLuaFun::ParamData data(&parameter, "int");
  CLuaFun::CParamGroup params;
  params.Add(&data);
  CLuaFun::CallFileFn(name.c_str(), function, &params);
}

}  // namespace list_view
