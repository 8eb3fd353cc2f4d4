#pragma once
// The Moving AI benchmark maps (".map" and ".map.scen") as navigation grids
// with their own start and goal pairs, and generated open grids; read by the
// path benchmark and the path finder's differential test.
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "src/ai/AISystem.h"

namespace moving_ai {

struct Problem {
  int sc, sr, gc, gr;
};

struct Grid {
  int width = 0, height = 0;
  std::vector<bool> blocked;  // row-major, row 0 first
  std::vector<Problem> problems;
};

// The maps shared with the peers.
inline const char* const kSharedMaps[] = {"arena",          "lak303d",    "den011d",     "den520d",
                                          "Berlin_0_256",   "brc202d",    "AR0011SR",    "random512-10-0",
                                          "32room_000",     "maze512-1-0", "ArcticStation", "Berlin_0_1024",
                                          "orz900d"};

// VANTOR_MAPS_DIR (environment) or the folder compiled in.
inline std::string MapsDir() {
  if (const char* dir = std::getenv("VANTOR_MAPS_DIR")) return dir;
  return VANTOR_MAPS_DIR;
}

// `count` problems evenly over the scenario file, which runs from short problems to long ones.
inline bool Load(const std::string& name, size_t count, Grid& grid) {
  std::ifstream map(MapsDir() + "/" + name + ".map");
  std::ifstream scen(MapsDir() + "/" + name + ".map.scen");
  if (!map || !scen) return false;
  std::string word, line;
  while (map >> word && word != "map") {
    if (word == "height") map >> grid.height;
    if (word == "width") map >> grid.width;
  }
  if (grid.width <= 0 || grid.height <= 0 || grid.width > 4096 || grid.height > 4096) return false;
  std::getline(map, line);
  grid.blocked.assign(size_t(grid.width) * size_t(grid.height), true);
  for (int r = 0; r < grid.height && std::getline(map, line); ++r)
    for (int c = 0; c < grid.width && c < int(line.size()); ++c) {
      const char t = line[size_t(c)];
      grid.blocked[size_t(c + r * grid.width)] = !(t == '.' || t == 'G' || t == 'S');
    }
  std::vector<Problem> all;
  std::getline(scen, line);  // version
  while (std::getline(scen, line)) {
    std::istringstream fields(line);
    int bucket, w, h;
    std::string mapName;
    Problem p;
    if (fields >> bucket >> mapName >> w >> h >> p.sc >> p.sr >> p.gc >> p.gr && p.sc >= 0 && p.sr >= 0 &&
        p.gc >= 0 && p.gr >= 0 && p.sc < grid.width && p.gc < grid.width && p.sr < grid.height &&
        p.gr < grid.height)
      all.push_back(p);
  }
  for (size_t i = 0; i < count && !all.empty(); ++i) grid.problems.push_back(all[i * all.size() / count]);
  return !grid.problems.empty();
}

inline void MakeOpenGrid(int side, size_t count, Grid& grid) {
  grid.width = grid.height = side;
  grid.blocked.assign(size_t(side) * size_t(side), false);
  std::mt19937 rng{unsigned(side)};
  auto tile = [&rng, side] { return int(rng() % unsigned(side)); };
  for (size_t i = 0; i < count; ++i) grid.problems.push_back(Problem{tile(), tile(), tile(), tile()});
}

// A system over the grid with its clearance map, and a movement-class-1
// actor of half extents 0 (it keeps to open tiles). Sets GridTileSize to 1.
struct World {
  std::unique_ptr<AISystem> system;
  AIActor* actor = nullptr;
};

inline bool Build(const Grid& grid, World& world) {
  GridTileSize = 1;
  world.system = std::make_unique<AISystem>();
  if (!world.system->Start(0, 0, grid.width - 1, grid.height - 1)) return false;
  for (int r = 0; r < grid.height; ++r)
    for (int c = 0; c < grid.width; ++c)
      if (grid.blocked[size_t(c + r * grid.width)]) world.system->GetGridTile(c, r).m_static = true;
  world.system->GenClearenceMap();
  world.actor = world.system->AllocateActor(1, 1, 0);
  world.actor->SetMovementClass(1);
  return true;
}

}  // namespace moving_ai
