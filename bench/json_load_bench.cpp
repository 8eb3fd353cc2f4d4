// Loading the engine's JSON data files on one core: a sprite sheet of 1000
// frames read the way the sprite-frame cache reads it, and a skeleton of 120
// bones and 120 slots with a keyed animation (bench/GeneratedSkeleton.h), parsed
// alone and loaded whole.
// lua-cjson decodes the same texts in the same run as the peer; the program
// closes with the ratios of wall times.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
// Declared by hand because the Lua headers above do not declare it; the extern "C" block keeps its
// C name for the linker.
int luaopen_cjson(lua_State* L);
}

#include "bench/GeneratedSkeleton.h"
#include "engine/io/Json.h"
#include "engine/spine/SkeletonJson.h"

namespace {

constexpr int kFrames = 1000;
// The generator hangs one slot on each bone, so this is the slot count too, and 40 of the bones
// (every third) get scale keys.
constexpr int kBones = 120;

// Lays the frames out in cells of 32 by 32, 32 to a row: frame 33 lands at x = 33 % 32 * 32 = 32
// and y = 33 / 32 * 32 = 32. The last one, 999, lands at x 224 and y 992, so 1000 frames still fit
// the 1024 by 1024 size in "meta". More than 1024 would not.
std::string sheetJson() {
  std::string frames;
  for (int i = 0; i < kFrames; ++i) {
    const std::string x = std::to_string(i % 32 * 32), y = std::to_string(i / 32 * 32);
    frames += std::string(i ? ",\n" : "") + "  \"icons/item_" + std::to_string(i) +
              ".png\": { \"frame\": { \"x\": " + x + ", \"y\": " + y +
              ", \"w\": 30, \"h\": 28 }, \"rotated\": false, \"trimmed\": true, "
              "\"spriteSourceSize\": { \"x\": 1, \"y\": 2, \"w\": 30, \"h\": 28 }, "
              "\"sourceSize\": { \"w\": 32, \"h\": 32 } }";
  }
  return "{ \"frames\": {\n" + frames +
         "\n}, \"meta\": { \"app\": \"packer\", \"image\": \"icons.png\", \"size\": { \"w\": 1024, \"h\": 1024 } } }";
}

// The text is built on the first call and shared afterwards, so the engine's parser and cjson get
// the same bytes.
const std::string& sheet() {
  static const std::string text = sheetJson();
  return text;
}
const std::string& skeleton() {
  static const std::string text = generatedSkeletonJson(kBones);
  return text;
}

// What the sprite-frame cache reads of each frame.
double walkSheet(const engine::json::Value& doc) {
  // Everything read goes into one sum, which the caller hands to DoNotOptimize, so the lookups
  // cannot be dropped as unused. Frame 0 of sheetJson adds 58 for its rectangle, 1 for the two
  // flags, 1 + 32 for the sizes and 16 for its name, 108 in all.
  double sum = 0;
  for (const engine::json::Member& member : doc["frames"].members()) {
    const engine::json::Value& entry = member.value;
    const engine::json::Value& f = entry["frame"];
    sum += f["x"].number(-1) + f["y"].number(-1) + f["w"].number(-1) + f["h"].number(-1);
    sum += entry["rotated"].boolean() + entry["trimmed"].boolean();
    sum += entry["spriteSourceSize"]["x"].number(-1) + entry["sourceSize"]["w"].number(-1);
    sum += double(member.name.size());
  }
  return sum;
}

void BM_SheetRead(benchmark::State& state) {
  for (auto _ : state) {
    // Declared inside the loop, so building and freeing the tree are both part of the measured
    // time.
    engine::json::Value doc;
    std::string error;
    if (!engine::json::parse(sheet(), &doc, &error)) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(walkSheet(doc));
  }
  state.SetBytesProcessed(int64_t(state.iterations() * sheet().size()));
}
BENCHMARK(BM_SheetRead)->Unit(benchmark::kMicrosecond);

// Times the parser alone on the skeleton text, in lenient syntax; BM_SkeletonLoad takes the same
// text all the way to skeleton data.
void BM_SkeletonParse(benchmark::State& state) {
  for (auto _ : state) {
    engine::json::Value root;
    std::string error;
    if (!engine::json::parse(skeleton(), &root, &error, engine::json::Syntax::Lenient))
      state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * skeleton().size()));
}
BENCHMARK(BM_SkeletonParse)->Unit(benchmark::kMicrosecond);

void BM_SkeletonLoad(benchmark::State& state) {
  for (auto _ : state) {
    // A new reader each time, so no state carries over from one load to the next and its setup is
    // counted.
    engine::spine::SkeletonJson reader(nullptr);
    auto data = reader.readSkeletonData(skeleton(), "bench.json");
    if (!data) state.SkipWithError(reader.getError().c_str());
    benchmark::DoNotOptimize(data);
  }
  state.SetBytesProcessed(int64_t(state.iterations() * skeleton().size()));
}
BENCHMARK(BM_SkeletonLoad)->Unit(benchmark::kMicrosecond);

// The peer: cjson.decode of the same text into Lua tables.
void cjsonDecode(benchmark::State& state, const std::string& text) {
  // The Lua state, its libraries and the lookup of decode are set up before the loop and stay out
  // of the timing.
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  // Calls the module's opener directly instead of through require; its one result, the module
  // table, is left on the stack.
  lua_pushcfunction(L, luaopen_cjson);
  lua_call(L, 0, 1);
  lua_getfield(L, -1, "decode");
  const int decode = lua_gettop(L);
  for (auto _ : state) {
    // lua_pcall consumes the function and its argument, so a copy is pushed and the original stays
    // at its index for the next round.
    lua_pushvalue(L, decode);
    lua_pushlstring(L, text.data(), text.size());
    // Success leaves the decoded table and failure the error message, one value either way, so the
    // single pop below keeps the stack level in both cases.
    if (lua_pcall(L, 1, 1, 0) != 0) state.SkipWithError(lua_tostring(L, -1));
    lua_pop(L, 1);
    lua_gc(L, LUA_GCCOLLECT, 0);  // each run frees its tree, as the reader's does
  }
  state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
  lua_close(L);
}
void BM_CjsonSheet(benchmark::State& state) { cjsonDecode(state, sheet()); }
BENCHMARK(BM_CjsonSheet)->Unit(benchmark::kMicrosecond);
void BM_CjsonSkeleton(benchmark::State& state) { cjsonDecode(state, skeleton()); }
BENCHMARK(BM_CjsonSkeleton)->Unit(benchmark::kMicrosecond);

// Collects one time per benchmark while still printing the usual console table. The key is the
// bare function name without option suffixes, so ratio() finds a benchmark even when it is run
// with repetitions. The times are in the unit each benchmark was registered with; all here use
// microseconds, and a ratio is only meaningful while the two sides agree.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // One figure a benchmark: the median when repeated.
    for (const Run& run : runs)
      if (!run.error_occurred && (run.aggregate_name.empty() || run.aggregate_name == "median"))
        m_seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // Gives our time over the peer's: 300 against 200 is 1.50, and below 1 the engine is faster. The
  // result is 0 when either benchmark has no figure, for example because a filter left it out.
  double ratio(const std::string& ours, const std::string& peer) const {
    auto a = m_seconds.find(ours), b = m_seconds.find(peer);
    return a == m_seconds.end() || b == m_seconds.end() || b->second <= 0 ? 0 : a->second / b->second;
  }

 private:
  std::map<std::string, double> m_seconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("sheet read / cjson decode: %.2f\n", reporter.ratio("BM_SheetRead", "BM_CjsonSheet"));
  std::printf("skeleton parse / cjson decode: %.2f\n", reporter.ratio("BM_SkeletonParse", "BM_CjsonSkeleton"));
  // The load also builds skeleton data, while cjson stops at plain tables, so this ratio covers
  // more work on our side than the one before.
  std::printf("skeleton load / cjson decode: %.2f\n", reporter.ratio("BM_SkeletonLoad", "BM_CjsonSkeleton"));
  return 0;
}
