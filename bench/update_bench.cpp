// The update manager against peers in the same run: a full update of 1000
// files of 10 KiB from a local HTTP server against `curl --parallel` fetching
// the same files, and the longest frame while the integrity check reads a
// 200 MiB cache and the whole run of that check, each against md5sum over the
// same files; and an update of four 100 MiB files, with the peak memory it
// adds against the bytes it fetches and its longest frame; and an update of
// 25,000 tiny files, its longest frame and the memory it leaves. Prints the ratios
// and the longest frames.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/base/AllocatorPolicy.h"
#include "engine/base/MainThreadQueue.h"
#include "engine/base/Scheduler.h"
#include "engine/io/FileUtils.h"
#include "engine/io/HttpClient.h"
#include "engine/scene/Director.h"
#include "src/update/FileDownloader.h"
#include "src/update/Md5.h"
#include "src/update/VersionUpdateMgr.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSmallFiles = 1000;
constexpr size_t kSmallSize = 10 << 10;
constexpr int kBigFiles = 200;
// A large update: many tiny files, so that what grows with the number of
// listed files shows, not the transfer of their bytes.
constexpr int kManyFiles = 25000;
constexpr size_t kBigSize = 1 << 20;
constexpr int kLargeFiles = 4;
constexpr size_t kLargeSize = size_t{100} << 20;

std::string g_dir;
int g_port = 0;
double g_longestUpdateFrame = 0;  // over the full updates
pid_t g_server = -1;
double g_largeFilesPeakGrowth = 0;  // bytes of resident memory the update of large files added at its peak
double g_longestLargeFilesFrame = 0;

std::string randomBytes(std::mt19937_64& random, size_t size) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

std::string digestOf(const std::string& bytes) {
  char out[33];
  CMd5().MDBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), out);
  return out;
}

void writeFile(const std::string& path, const std::string& content) {
  engine::FileUtils::getInstance()->createDirectory(path.substr(0, path.rfind('/')));
  std::ofstream(path, std::ios::binary) << content;
}

// Runs a program (no shell, output dropped) and waits for it; true on exit status 0.
bool runProgram(std::vector<std::string> args) {
  pid_t child = fork();
  if (child == 0) {
    if (FILE* null = std::fopen("/dev/null", "w")) {
      dup2(fileno(null), STDOUT_FILENO);
      dup2(fileno(null), STDERR_FILENO);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One record of a patch list: a file added at version 2.
std::string patchRecord(const std::string& digest, size_t size, const std::string& name) {
  return "+,f," + digest + "," + std::to_string(size) + " " + name + "|";
}

// The operator folder's version file (newest 2, base 1) and version 2's
// patch list of `records`, each with its digest file.
void publishVersion2(const std::string& folder, const std::string& records) {
  const std::string line = records + "\n";
  writeFile(folder + "2/patchlist.ver", line);
  writeFile(folder + "2/patchlist_md5.ver", digestOf(line));
  const std::string version = "2 1 http://127.0.0.1/\n";
  writeFile(folder + "version.ver", version);
  writeFile(folder + "version_md5.ver", digestOf(version));
}

// Server folder with version 2 holding the small files; and the big cache.
bool makeData() {
  std::mt19937_64 random(4242);
  const std::string folder = g_dir + "server/vantor/1/";
  std::string line;
  std::ofstream urls(g_dir + "curl.cfg");
  for (int i = 0; i < kSmallFiles; ++i) {
    std::string name = "res/f" + std::to_string(i) + ".bin";
    std::string data = randomBytes(random, kSmallSize);
    writeFile(folder + "2/" + name, data);
    line += patchRecord(digestOf(data), data.size(), name);
    urls << "url = \"http://127.0.0.1:" << g_port << "/vantor/1/2/" << name << "?ver2\"\n"
         << "output = \"" << g_dir << "curl/" << name << "\"\n";
  }
  publishVersion2(folder, line);

  const std::string large = g_dir + "server/large/vantor/1/";
  line.clear();
  for (int i = 0; i < kManyFiles; ++i) {
    std::string name = "many/f" + std::to_string(i) + ".bin";
    std::string data = randomBytes(random, 64);
    writeFile(large + "2/" + name, data);
    line += patchRecord(digestOf(data), data.size(), name);
  }
  publishVersion2(large, line);

  std::string list = "2\n";
  for (int i = 0; i < kBigFiles; ++i) {
    std::string name = "big/f" + std::to_string(i) + ".bin";
    std::string data = randomBytes(random, kBigSize);
    writeFile(g_dir + "bigcache/" + name, data);
    list += "O\t+\t2\t" + std::to_string(data.size()) + "\t" + digestOf(data) + "\t" + name + "\n";
  }
  writeFile(g_dir + "bigcache/VersionUpdateList.ver", list);
  writeFile(g_dir + "bigcache/VersionUpdateList_md5.ver", digestOf(list));
  return true;
}

bool startServer() {
  char pattern[] = "/tmp/update_bench_XXXXXX";
  if (!mkdtemp(pattern)) return false;
  g_dir = std::string(pattern) + "/";
  engine::FileUtils::getInstance()->createDirectory(g_dir + "server");
  int probe[2];
  if (pipe(probe) != 0) return false;
  g_server = fork();
  if (g_server == 0) {
    std::string root = g_dir + "server";
    dup2(probe[1], STDOUT_FILENO);
    close(probe[0]);
    // Served like a real file server: connections kept open (HTTP/1.1, no
    // Nagle delay on the small header write) and a listen backlog that holds
    // eight connects at once. Python's defaults (HTTP/1.0 closing every
    // connection, backlog 5) drop SYNs of parallel connects into 1 s
    // retransmits; curl's --parallel dodges that only by waiting on one
    // connection at a time, so the defaults measured the server, not the
    // clients.
    execlp("python3", "python3", "-u", "-c",
           "import http.server,functools,sys\n"
           "class H(http.server.SimpleHTTPRequestHandler):\n"
           "  protocol_version='HTTP/1.1'\n"
           "  disable_nagle_algorithm=True\n"
           "  def log_message(self,*a): pass\n"
           "class S(http.server.ThreadingHTTPServer):\n"
           "  request_queue_size=128\n"
           "s=S(('127.0.0.1',0),functools.partial(H,directory=sys.argv[1]))\n"
           "print(s.server_address[1]);s.serve_forever()\n",
           root.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(probe[1]);
  // The whole line: the server prints the number and the line end in two
  // writes, and a pipe closed after the first kills it with EPIPE.
  char text[32] = {0};
  size_t length = 0;
  while (length < sizeof text - 1 && !std::memchr(text, '\n', length)) {
    ssize_t got = read(probe[0], text + length, sizeof text - 1 - length);
    if (got <= 0) break;
    length += static_cast<size_t>(got);
  }
  close(probe[0]);
  g_port = std::atoi(text);
  return g_port > 0;
}

// The server folder of the update of large files, under the operator name
// "largefiles": version 2 holds four 100 MiB files. Made on first use only.
bool makeLargeFiles() {
  static bool made = false;
  if (made) return true;
  std::mt19937_64 random(77);
  const std::string folder = g_dir + "server/vantor/largefiles/1/";
  std::string line;
  std::string chunk(1 << 20, '\0');
  for (int i = 0; i < kLargeFiles; ++i) {
    std::string name = "large/f" + std::to_string(i) + ".bin";
    std::string path = folder + "2/" + name;
    engine::FileUtils::getInstance()->createDirectory(path.substr(0, path.rfind('/')));
    std::ofstream out(path, std::ios::binary);
    for (size_t written = 0; written < kLargeSize; written += chunk.size()) {
      for (size_t at = 0; at + 8 <= chunk.size(); at += 8) {
        uint64_t word = random();
        std::memcpy(&chunk[at], &word, 8);
      }
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    out.close();
    if (!out) return false;
    line += patchRecord(CMd5().MDFile(path.c_str()), kLargeSize, name);
  }
  publishVersion2(folder, line);
  made = true;
  return true;
}

// A figure of this process from /proc/self/status, in bytes.
double statusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field)) * 1024;
  return 0;
}

// Steps a manager run to its end like the engine's frames; returns the
// longest frame in seconds (and the whole run's into *total).
double runManager(const std::string& cache, int* error, double* total = nullptr,
                  std::map<int, double>* longestByState = nullptr, const std::string& op = "") {
  auto* manager = new VersionUpdateMgr();
  VersionUpdateMgr::ms_pInstance = manager;
  manager->LoadPackVerison();
  manager->Initialize(cache, cache);
  manager->SetOperatorName(op);
  bool ended = false;
  manager->SetGameStarter([&ended] { ended = true; });
  const auto begin = Clock::now();
  manager->BeginUpdate();
  double longest = 0;
  while (!ended) {
    auto start = Clock::now();
    const int state = manager->GetCurState();
    engine::MainThreadQueue::getInstance()->drain();
    engine::Director::getInstance()->getScheduler()->update(1.0f / 60);
    const double frame = std::chrono::duration<double>(Clock::now() - start).count();
    longest = std::max(longest, frame);
    if (longestByState) (*longestByState)[state] = std::max((*longestByState)[state], frame);
    if (engine::MainThreadQueue::getInstance()->pending() == 0) usleep(100);
  }
  if (total) *total = std::chrono::duration<double>(Clock::now() - begin).count();
  *error = manager->GetErrorCode();
  manager->release();
  VersionUpdateMgr::ms_pInstance = nullptr;
  return longest;
}

void BM_FullUpdate(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    runProgram({"rm", "-rf", g_dir + "cache"});
    // The game creates its cache folder before the manager starts.
    engine::FileUtils::getInstance()->createDirectory(g_dir + "cache");
    state.ResumeTiming();
    int error = -1;
    g_longestUpdateFrame = std::max(g_longestUpdateFrame, runManager(g_dir + "cache/", &error));
    if (error != 0) state.SkipWithError("the update failed");
  }
}
BENCHMARK(BM_FullUpdate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Peak memory an update adds while it fetches 400 MiB, and its longest frame.
void BM_UpdateOfLargeFiles(benchmark::State& state) {
  if (!makeLargeFiles()) {
    state.SkipWithError("cannot write the large files");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    runProgram({"rm", "-rf", g_dir + "largefilescache"});
    engine::FileUtils::getInstance()->createDirectory(g_dir + "largefilescache");
    const double before = statusBytes("VmRSS:");
    // Resets the peak to the present size, so the peak read after is this run's.
    std::ofstream("/proc/self/clear_refs") << "5";
    state.ResumeTiming();
    int error = -1;
    double longest = runManager(g_dir + "largefilescache/", &error, nullptr, nullptr, "largefiles");
    g_longestLargeFilesFrame = std::max(g_longestLargeFilesFrame, longest);
    g_largeFilesPeakGrowth = std::max(g_largeFilesPeakGrowth, statusBytes("VmHWM:") - before);
    if (error != 0) state.SkipWithError(("the update of large files failed with " + std::to_string(error)).c_str());
  }
}
BENCHMARK(BM_UpdateOfLargeFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_CurlParallel(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    runProgram({"rm", "-rf", g_dir + "curl"});
    state.ResumeTiming();
    if (!runProgram({"curl", "--silent", "--fail", "--create-dirs", "--parallel", "--parallel-max",
                     std::to_string(engine::HttpClient::kMaxConcurrentTransfers), "--config", g_dir + "curl.cfg"}))
      state.SkipWithError("curl failed");
  }
}
BENCHMARK(BM_CurlParallel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The longest frame of a full update of kManyFiles files, and the state it
// fell in, over two runs; the resident memory of the process before the
// second (the first loads the HTTP library and starts its worker), at its
// peak and after it (the manager released).
std::map<int, double> g_longestByState;
double g_longestLargeUpdateFrame = 0;
double g_largeUpdateMemoryBefore = 0, g_largeUpdateMemoryPeak = 0, g_largeUpdateMemoryAfter = 0;
void BM_LongestFrameOfALargeUpdate(benchmark::State& state) {
  const std::string base = OssDownload::BASE_URL;
  OssDownload::BASE_URL = base + "large/";
  for (auto _ : state) {
    runProgram({"rm", "-rf", g_dir + "largecache"});
    engine::FileUtils::getInstance()->createDirectory(g_dir + "largecache");
    int error = -1;
    g_largeUpdateMemoryBefore = statusBytes("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";
    double longest = runManager(g_dir + "largecache/", &error, nullptr, &g_longestByState);
    g_largeUpdateMemoryPeak = statusBytes("VmHWM:");
    g_largeUpdateMemoryAfter = statusBytes("VmRSS:");
    if (error != 0) state.SkipWithError("the large update failed");
    g_longestLargeUpdateFrame = std::max(g_longestLargeUpdateFrame, longest);
    state.SetIterationTime(longest);
  }
  OssDownload::BASE_URL = base;
}
BENCHMARK(BM_LongestFrameOfALargeUpdate)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

void BM_LongestFrameOfTheCheck(benchmark::State& state) {
  for (auto _ : state) {
    int error = -1;
    double longest = runManager(g_dir + "bigcache/", &error);
    if (error != 0) state.SkipWithError("the check run failed");
    state.SetIterationTime(longest);
  }
}
BENCHMARK(BM_LongestFrameOfTheCheck)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The whole run over the 200 MiB cache, its check spread over frames.
void BM_CheckRun(benchmark::State& state) {
  for (auto _ : state) {
    int error = -1;
    double total = 0;
    runManager(g_dir + "bigcache/", &error, &total);
    if (error != 0) state.SkipWithError("the check run failed");
    state.SetIterationTime(total);
  }
}
BENCHMARK(BM_CheckRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_md5sumOfTheCache(benchmark::State& state) {
  std::vector<std::string> args = {"md5sum"};
  for (int i = 0; i < kBigFiles; ++i) args.push_back(g_dir + "bigcache/big/f" + std::to_string(i) + ".bin");
  for (auto _ : state) {
    if (!runProgram(args))
      state.SkipWithError("md5sum failed");
  }
}
BENCHMARK(BM_md5sumOfTheCache)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (!run.error_occurred) m_seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / 1e3;
    ConsoleReporter::ReportRuns(runs);
  }
  double seconds(const std::string& name) const {
    auto it = m_seconds.find(name);
    return it == m_seconds.end() ? 0 : it->second;
  }
  double ratio(const std::string& a, const std::string& b) const {
    auto x = m_seconds.find(a), y = m_seconds.find(b);
    return x == m_seconds.end() || y == m_seconds.end() || y->second == 0 ? 0 : x->second / y->second;
  }

 private:
  std::map<std::string, double> m_seconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  engine::MainThreadQueue::markMainThread();
  // As in the game's process (`vantor run`, the device's library).
  engine::mergeFreedBlocksAsTheyGo();
  engine::trimHeapTopOnlyPastThreshold();
  if (!startServer() || !makeData()) {
    std::fprintf(stderr, "update_bench: cannot start the server or write the data under /tmp\n");
    return 1;
  }
  OssDownload::BASE_URL = "http://127.0.0.1:" + std::to_string(g_port) + "/";
  FileDownloader::ms_pInstance = new FileDownloader();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("full update / curl --parallel: %.2f\n",
              reporter.ratio("BM_FullUpdate/iterations:3/real_time", "BM_CurlParallel/iterations:3/real_time"));
  std::printf("longest check frame / md5sum of the cache: %.3f (longest frame %.1f ms)\n",
              reporter.ratio("BM_LongestFrameOfTheCheck/iterations:3/manual_time",
                             "BM_md5sumOfTheCache/iterations:3/real_time"),
              reporter.seconds("BM_LongestFrameOfTheCheck/iterations:3/manual_time") * 1e3);
  std::printf("longest frame of the full updates: %.1f ms\n", g_longestUpdateFrame * 1e3);
  std::printf("longest frame of a %d-file update: %.1f ms; longest step by state:", kManyFiles,
              g_longestLargeUpdateFrame * 1e3);
  for (const auto& [updateState, seconds] : g_longestByState) std::printf(" %d:%.1f", updateState, seconds * 1e3);
  std::printf(" ms\n");
  if (g_largeUpdateMemoryBefore > 0)
    std::printf("memory after / before a %d-file update: %.3f (%.1f MiB before, %.1f at the peak, %.1f after)\n",
                kManyFiles, g_largeUpdateMemoryAfter / g_largeUpdateMemoryBefore, g_largeUpdateMemoryBefore / (1 << 20),
                g_largeUpdateMemoryPeak / (1 << 20), g_largeUpdateMemoryAfter / (1 << 20));
  std::printf("whole check run / md5sum of the cache: %.2f\n",
              reporter.ratio("BM_CheckRun/iterations:3/manual_time", "BM_md5sumOfTheCache/iterations:3/real_time"));
  if (reporter.seconds("BM_UpdateOfLargeFiles/iterations:1/real_time") > 0) {
    std::printf("update of large files: peak memory added / bytes fetched: %.3f (%.1f MiB for %d MiB)\n",
                g_largeFilesPeakGrowth / (double(kLargeSize) * kLargeFiles), g_largeFilesPeakGrowth / (1 << 20),
                int(kLargeSize * kLargeFiles >> 20));
    std::printf("update of large files: longest frame %.1f ms (%.2f of a 30 fps frame)\n", g_longestLargeFilesFrame * 1e3,
                g_longestLargeFilesFrame * 30);
  }
  FileDownloader::ms_pInstance->release();
  FileDownloader::ms_pInstance = nullptr;
  kill(g_server, SIGTERM);
  waitpid(g_server, nullptr, 0);
  runProgram({"rm", "-rf", g_dir});
  return 0;
}
