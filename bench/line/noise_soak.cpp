// Many downloads over a noisy line: how often each outcome comes, and above
// all whether a run ever reports success that the modem did not verify (its
// flash wrong, or no verdict 20 of its own after the PC's last byte).
// Usage: bench_noise_soak [DOWNLOADS_PER_LEVEL [PPM...]]
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/line/virtual_download.h"
#include "modem/scenario.h"

namespace {

const int kWorkers = 6;

struct Line {
  uint32_t ppm;
  int seed;
  int status;
  int flash_matches;
  int verified;
  unsigned long long code_bytes;
  int verdict;  // -1: none sent
};

// Each worker takes every kWorkers-th seed and reports one line per download.
void work(int worker, int downloads, const std::vector<uint32_t> &levels, int out) {
  for (uint32_t ppm : levels) {
    // Worker 0 takes 0, 6, 12 and so on, worker 1 takes 1, 7, 13, so no two share a seed and
    // together they cover 0 to downloads - 1. The scenario and the report both use seed + 1, so a
    // reported seed can be put straight back into a scenario.
    for (int seed = worker; seed < downloads; seed += kWorkers) {
      const std::string text = "noise=" + std::to_string(ppm) + ",seed=" + std::to_string(seed + 1);
      const modem::ScenarioParse parse = modem::parse_scenario(text);
      if (!parse.ok()) _exit(2);
      const bench::DownloadResult r = bench::virtual_download(parse.scenario, 57600);
      const int verdict = r.code.verdict ? int(*r.code.verdict) : -1;
      // Seven fields in the order the parent's fscanf reads them; a change to one format needs the
      // same change to the other. dprintf writes to the descriptor itself, so nothing is left in a
      // stdio buffer when _exit ends the worker.
      dprintf(out, "%u %d %d %d %d %llu %d\n", ppm, seed + 1, int(r.status), r.flash_matches ? 1 : 0,
              r.verified ? 1 : 0, (unsigned long long)r.code.image_bytes, verdict);
    }
  }
  // _exit and not exit: the forked child must not flush stdio buffers or run exit handlers it
  // inherited from the parent. It also keeps work() from returning into the parent's loop in main.
  _exit(0);
}

}  // namespace

int main(int argc, char **argv) {
  const int downloads = argc > 1 ? std::atoi(argv[1]) : 1000;
  std::vector<uint32_t> levels;
  for (int i = 2; i < argc; ++i) levels.push_back(uint32_t(std::atoi(argv[i])));
  if (levels.empty()) levels = {1, 3, 10, 30, 100};

  std::vector<FILE *> results;
  std::vector<pid_t> children;
  for (int w = 0; w < kWorkers; ++w) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return 2;
    const pid_t pid = fork();
    if (pid == 0) {
      close(pipe_ends[0]);
      work(w, downloads, levels, pipe_ends[1]);
    }
    // The parent has to give up its copy of the write end, or reading the pipe would never meet
    // end of file. Closing it before the next fork also keeps later workers from inheriting it.
    close(pipe_ends[1]);
    children.push_back(pid);
    results.push_back(fdopen(pipe_ends[0], "r"));
  }

  std::map<uint32_t, std::map<int, int>> by_code;
  std::map<uint32_t, int> unverified_successes;
  std::vector<Line> suspicious;
  // The pipes are read one after another. A worker whose pipe fills up meanwhile just waits in its
  // write until its turn comes.
  for (FILE *f : results) {
    Line l;
    while (std::fscanf(f, "%u %d %d %d %d %llu %d", &l.ppm, &l.seed, &l.status, &l.flash_matches, &l.verified,
                       &l.code_bytes, &l.verdict) == 7) {
      ++by_code[l.ppm][l.status];
      if (l.status == 20 && !l.verified) {
        ++unverified_successes[l.ppm];
        suspicious.push_back(l);
      }
    }
    std::fclose(f);
  }
  // Only after every pipe is drained: a worker blocked on a full pipe could not exit, and waiting
  // for it first would hang both.
  for (pid_t pid : children) waitpid(pid, nullptr, 0);

  std::printf("%d downloads per level at 57600 bit/s, single-bit errors in both directions\n", downloads);
  for (const auto &[ppm, codes] : by_code) {
    std::printf("noise %4u ppm: ", ppm);
    for (const auto &[code, count] : codes) {
      if (code == 20) {
        std::printf("success %d  ", count);
      } else {
        std::printf("%d:%d  ", code, count);
      }
    }
    // The lookup adds a zero for a level that had no such run.
    std::printf("| success not verified %d\n", unverified_successes[ppm]);
  }
  for (const Line &l : suspicious) {
    std::printf("  not verified: noise %u seed %d, flash %s, modem took %llu code bytes, its verdict %d\n", l.ppm,
                l.seed, l.flash_matches ? "right" : "wrong", l.code_bytes, l.verdict);
  }
  return 0;
}
