// CMd5::MDFile against coreutils md5sum on the same 256 MiB file, both from
// the page cache, in one run; prints the ratio of their wall times.
#include "src/update/Md5.h"

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// 268435456 bytes, a whole number of the 512 KiB blocks makeFile writes; its loop would overshoot
// a size that is not.
constexpr size_t kFileSize = 256u << 20;

std::string g_dir;
std::string g_file;
std::string g_expected;  // md5sum's digest, so a wrong MDFile fails loudly

bool makeFile() {
  // mkdtemp writes the generated name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/md5_bench_XXXXXX";
  if (!mkdtemp(pattern)) return false;
  g_dir = pattern;
  g_file = g_dir + "/data.bin";
  FILE* file = std::fopen(g_file.c_str(), "wb");
  if (!file) return false;
  // The fixed seed gives the same file contents on every run.
  std::mt19937_64 random(1321);
  // 65536 words of 8 bytes are 512 KiB, so 512 writes fill the file.
  std::vector<uint64_t> block(1 << 16);
  for (size_t written = 0; written < kFileSize; written += block.size() * sizeof(uint64_t)) {
    for (uint64_t& word : block) word = random();
    if (std::fwrite(block.data(), sizeof(uint64_t), block.size(), file) != block.size()) {
      std::fclose(file);
      return false;
    }
  }
  // Buffered data may only reach the disk here, so a failing close counts as a failed write.
  return std::fclose(file) == 0;
}

// Runs md5sum on the bench file (a path this program made, no shell) and
// returns its digest text.
std::string runMd5sum() {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    // The child's standard output becomes the pipe; the two original descriptors are then no
    // longer needed.
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    execlp("md5sum", "md5sum", g_file.c_str(), static_cast<char*>(nullptr));
    // Reached only if execlp fails. _exit skips the exit handlers and stdio buffers inherited from
    // the parent, and the nonzero status makes the parent return an empty string.
    _exit(127);
  }
  // The parent must drop its own write end, or the read loop would never see end of file. If fork
  // failed, no writer is left after this and the loop ends at once.
  close(pipeFds[1]);
  std::string out;
  char chunk[256];
  ssize_t got;
  while ((got = read(pipeFds[0], chunk, sizeof chunk)) > 0) out.append(chunk, static_cast<size_t>(got));
  close(pipeFds[0]);
  int status = 0;
  // The output is drained before waiting, so the child cannot block on a full pipe, and waitpid
  // also reaps it.
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return {};
  }
  // md5sum prints the 32 hex digits first and the file name after them.
  return out.substr(0, 32);
}

void BM_MDFile(benchmark::State& state) {
  for (auto _ : state) {
    std::string digest = CMd5().MDFile(g_file.c_str());
    if (digest != g_expected) state.SkipWithError("MDFile digest differs from md5sum");
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
// Iterations and UseRealTime become part of the benchmark's name,
// "BM_MDFile/iterations:5/real_time", which main looks up literally; change them together.
BENCHMARK(BM_MDFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_md5sum(benchmark::State& state) {
  for (auto _ : state) {
    // A failed run returns an empty string, which never equals the 32-character digest. The time
    // includes starting the process and reading the pipe.
    if (runMd5sum() != g_expected) state.SkipWithError("md5sum failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
// Real time is essential here: the hashing happens in a child process, which this process's own
// CPU time would miss.
BENCHMARK(BM_md5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Keeps each benchmark's mean wall time per iteration for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // The adjusted time is in the registered unit, milliseconds, so 400 is stored as 0.4
      // seconds.
      if (!run.error_occurred) m_seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / 1e3;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Returns 0 for a benchmark that did not run or failed, and main then leaves out the ratio.
  double seconds(const std::string& name) const {
    auto it = m_seconds.find(name);
    return it == m_seconds.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> m_seconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!makeFile()) {
    std::fprintf(stderr, "md5_bench: cannot write the 256 MiB file under /tmp\n");
    return 1;
  }
  g_expected = runMd5sum();  // also brings the file into the page cache
  // Failures from here on set the status instead of returning, so the temporary file is still
  // removed at the end.
  int status = 0;
  if (g_expected.size() != 32) {
    std::fprintf(stderr, "md5_bench: md5sum is not available\n");
    status = 1;
  } else {
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ours = reporter.seconds("BM_MDFile/iterations:5/real_time");
    double peer = reporter.seconds("BM_md5sum/iterations:5/real_time");
    if (ours > 0 && peer > 0) {
      std::printf("MDFile / md5sum wall time on 256 MiB: %.2f (%.0f vs %.0f MiB/s)\n", ours / peer,
                  256 / ours, 256 / peer);
    }
    // The machine may be shared: pairs run back to back, the median of their ratios.
    std::vector<double> ratios;
    // Nine pairs, an odd number, so the median is a real middle element, index 4 after sorting.
    for (int pair = 0; pair < 9; ++pair) {
      using Clock = std::chrono::steady_clock;
      const Clock::time_point t0 = Clock::now();
      const bool same = CMd5().MDFile(g_file.c_str()) == g_expected;
      const Clock::time_point t1 = Clock::now();
      const bool peerOk = runMd5sum() == g_expected;
      const Clock::time_point t2 = Clock::now();
      // A mismatch ends the series and fails the program, though the ratios gathered before it are
      // still printed.
      if (!same || !peerOk) {
        std::fprintf(stderr, "md5_bench: a digest differs from md5sum's\n");
        status = 1;
        break;
      }
      // Our time over md5sum's: 0.6 s against 0.5 s is 1.20, printed below as a throughput of
      // 0.83x.
      ratios.push_back(std::chrono::duration<double>(t1 - t0).count() / std::chrono::duration<double>(t2 - t1).count());
    }
    if (!ratios.empty()) {
      std::sort(ratios.begin(), ratios.end());
      std::printf("MDFile / md5sum wall time, median of %zu alternating pairs: %.2f (throughput %.2fx md5sum's)\n",
                  ratios.size(), ratios[ratios.size() / 2], 1.0 / ratios[ratios.size() / 2]);
    }
  }
  // The file goes first because rmdir only removes an empty directory.
  std::remove(g_file.c_str());
  rmdir(g_dir.c_str());
  return status;
}
