// The workspace file listing of a 100,000-file git repository beside
// `git ls-files --cached --others --exclude-standard` on the same tree.
// The listing's cap of 20,000 entries is lifted so that both walk the whole
// tree; the capped command itself is measured too.
//
//   build-release/bench/workspace_files_bench

#include <benchmark/benchmark.h>

#include "bench/reference_ratio.h"

#include <filesystem>
#include <fstream>

#include "common/process/child_process.h"
#include "desktop/workspaces/workspace_files.h"

namespace {

using namespace zazava;
namespace fs = std::filesystem;

constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 500;  // 100,000 files

// 200 folders of 500 files, a tenth of them ignored by two ignore files.
const fs::path& tree() {
  static const fs::path root = [] {
    fs::path dir = fs::temp_directory_path() / "zazava-bench-workspace-files";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / ".gitignore") << "*.log\nbuild-output/\n";
    for (int folder = 0; folder < kFolders; ++folder) {
      const fs::path sub = dir / ("pkg" + std::to_string(folder)) / "src";
      fs::create_directories(sub);
      if (folder % 10 == 0) std::ofstream(sub / ".gitignore") << "*.tmp\n";
      for (int file = 0; file < kFilesPerFolder; ++file) {
        const char* extension = file % 10 == 0 ? ".log" : file % 10 == 1 ? ".tmp" : ".c";
        std::ofstream(sub / ("file" + std::to_string(file) + extension)) << "x";
      }
    }
    process::SpawnOptions git;
    git.program = "git";
    git.args = {"init", "-q", dir.string()};
    (void)process::run_captured(git);
    return dir;
  }();
  return root;
}

// The reference, run first.
void BM_GitLsFiles(benchmark::State& state) {
  const fs::path& root = tree();
  std::size_t lines = 0;
  const zazava::bench::LoopClock clock;
  for (auto _ : state) {
    process::SpawnOptions git;
    git.program = "git";
    git.args = {"ls-files", "--cached", "--others", "--exclude-standard"};
    git.working_dir = root;
    auto run = process::run_captured(git, 64 * 1024 * 1024);
    if (!run) state.SkipWithError(run.error().c_str());
    lines = static_cast<std::size_t>(std::ranges::count(run->out, '\n'));
  }
  zazava::bench::keep_reference("git_ls_files", zazava::bench::per_iteration(state, clock));
  state.counters["files"] = static_cast<double>(lines);
}
BENCHMARK(BM_GitLsFiles)->Unit(benchmark::kMillisecond);

void BM_WorkspaceFileListingWholeTree(benchmark::State& state) {
  const fs::path& root = tree();
  std::size_t entries = 0;
  const zazava::bench::LoopClock clock;
  for (auto _ : state) {
    std::vector<std::string> out;
    auto scanned = workspaces::scan_workspace_files(root, out, 1'000'000);
    if (!scanned) state.SkipWithError(scanned.error().c_str());
    std::ranges::sort(out);
    entries = out.size();
    benchmark::DoNotOptimize(out);
  }
  zazava::bench::report_ratio(state, "git_ls_files", zazava::bench::per_iteration(state, clock));
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_WorkspaceFileListingWholeTree)->Unit(benchmark::kMillisecond);

void BM_ListWorkspaceFilesCommand(benchmark::State& state) {
  const fs::path& root = tree();
  const zazava::bench::LoopClock clock;
  for (auto _ : state) {
    auto listed = workspaces::list_workspace_files(root);
    if (!listed) state.SkipWithError(listed.error().c_str());
    benchmark::DoNotOptimize(listed);
  }
  zazava::bench::report_ratio(state, "git_ls_files", zazava::bench::per_iteration(state, clock));
}
BENCHMARK(BM_ListWorkspaceFilesCommand)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
