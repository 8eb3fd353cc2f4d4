#pragma once
// Where a frame's time and memory go: the numbers of one frame (for the
// frame log of --stats) and the overlay that engine.showStats and F3 show
// over the frame, with a graph of the last frames' times.
#include <array>
#include <chrono>
#include <cstddef>
#include <string>

namespace engine {
class GLView;
class LabelTTF;
class LayerColor;
}  // namespace engine
class FrameGraph;

struct FrameStats {
  double ms = 0;           // wall time of the frame's work, pacing left out
  unsigned drawCalls = 0;  // the game's, without the host's overlays
  size_t nodes = 0;        // in the running scene and the notification node
  double luaKiB = 0;
  double textureKiB = 0;
};

// The numbers of the frame drawn last, with its work time; the host's own
// textures (the overlay's text) are left out of the texture memory.
FrameStats collectFrameStats(double ms, size_t hostTextureBytes);

class StatsOverlay {
 public:
  static constexpr size_t kHistory = 120;

  StatsOverlay() = default;
  ~StatsOverlay();
  StatsOverlay(const StatsOverlay&) = delete;
  StatsOverlay& operator=(const StatsOverlay&) = delete;

  // One frame's wall times: its work, and the time since the previous frame began.
  void addFrame(double workMs, double intervalMs);
  // Frames per second over the recorded frames; 0 before any.
  double framesPerSecond() const;
  // Draws over the frame in the view's pixels, at the top left.
  void draw(engine::GLView* view, const FrameStats& now);
  // The texture memory of the overlay's own text.
  size_t textureBytes() const;

 private:
  using Clock = std::chrono::steady_clock;
  void build();

  std::array<float, kHistory> m_work{};
  std::array<float, kHistory> m_interval{};
  size_t m_count = 0;
  size_t m_next = 0;
  engine::LayerColor* m_panel = nullptr;  // retained
  engine::LabelTTF* m_text = nullptr;     // a child of the panel
  FrameGraph* m_graph = nullptr;          // a child of the panel
  std::string m_shownText;
  Clock::time_point m_nextText;
};
