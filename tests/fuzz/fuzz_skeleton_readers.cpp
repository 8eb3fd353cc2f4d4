// The atlas and skeleton readers on any bytes, and the runtime on whatever
// they accept: an input holding "\n---\n" is an atlas before it and a
// skeleton after it, otherwise both readers get it whole. The skeleton goes
// to the JSON or the binary reader as its content says (seeds of both). Accepted data is
// posed (every skin, every animation at several times, through the
// animation state too, with physics stepping) and its vertices are built: no
// fault anywhere.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "engine/base/AutoreleasePool.h"
#include "engine/render/Texture2D.h"
#include "engine/spine/AnimationState.h"
#include "engine/spine/Atlas.h"
#include "engine/spine/Skeleton.h"
#include "engine/spine/SkeletonBatch.h"
#include "engine/spine/SkeletonFile.h"

using namespace engine::spine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  std::string_view atlasText = input, skeletonBytes = input;
  const size_t split = input.find("\n---\n");
  if (split != std::string_view::npos) {
    atlasText = input.substr(0, split);
    skeletonBytes = input.substr(split + 5);
  }
  std::string error;
  std::unique_ptr<Atlas> atlas = Atlas::parse(atlasText, &error);
  if (atlas) {
    // Pictures without GL: only their presence matters to the batch.
    for (size_t i = 0; i < atlas->pages().size(); ++i) atlas->setPageTexture(i, engine::Texture2D::create());
  }
  std::string readError;
  std::unique_ptr<SkeletonData> data = readSkeleton(skeletonBytes, "fuzz", atlas.get(), 1, &readError);
  if (data) {
    Skeleton skeleton(data.get());
    SkeletonBatch batch;
    for (const auto& skin : data->skins) {
      skeleton.setSkin(skin.get());
      for (const auto& animation : data->animations)
        for (float t : {0.f, animation->duration / 3, animation->duration, animation->duration + 1}) {
          std::vector<Event> events;
          skeleton.setToSetupPose();
          animation->apply(skeleton, -1, t, t > animation->duration, &events);
          skeleton.updateWorldTransform();
          batch.build(skeleton, Color{});
        }
    }
    AnimationStateData mixes(data.get());
    mixes.setDefaultMix(0.1f);
    AnimationState state(&mixes);
    for (size_t i = 0; i < data->animations.size() && i < 4; ++i) {
      state.setAnimation(static_cast<int>(i % 2), data->animations[i].get(), i % 2 == 0);
      state.addAnimation(0, data->animations[i].get(), false, 0);
      for (int step = 0; step < 3; ++step) {
        state.update(0.2f);
        state.apply(skeleton);
        skeleton.update(0.2f);  // physics steps too
        skeleton.updateWorldTransform();
        batch.build(skeleton, Color{});
      }
    }
  }
  atlas.reset();
  engine::AutoreleasePool::getInstance()->clear();
  return 0;
}
