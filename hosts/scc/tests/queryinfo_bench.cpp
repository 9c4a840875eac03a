// SccQueryInfo over the files of a dynamic view, as an IDE asks for its glyphs, against a stat
// of each file in the same run: the ratio is what a status question costs over the file system.
// VD_BENCH_FILES sets the number of files (10,000 when unset).
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sccclient/SccClient.h"
#include "testsupport/bench_installation.h"
#include "testsupport/machine_root.h"
#include "win/machine.h"

namespace {

std::vector<std::string> g_Paths;

bool SetUpInstallation() {
  if (!g_Paths.empty()) return testsupport::bench_installation({});
  const char* count = std::getenv("VD_BENCH_FILES");
  const int files = count && std::atoi(count) > 0 ? std::atoi(count) : 10000;
  std::vector<vdstore::NewFile> added;
  for (int i = 0; i < files; ++i) {
    // A hundred files to a folder, as a project tree holds them.
    const std::string leaf = "dir\\d" + std::to_string(i / 100) + "\\f" + std::to_string(i) + ".c";
    added.push_back({leaf, "int f" + std::to_string(i) + ";\n"});
    g_Paths.push_back("M:\\dev\\src\\" + leaf);
  }
  return testsupport::bench_installation(added);
}

void BM_SccQueryInfo(benchmark::State& state) {
  if (!SetUpInstallation()) return state.SkipWithError("setup failed");
  scchost::SccClient client(testsupport::build_lib_dir() + "/libvdscc.so");
  if (client.Initialize("Microsoft Visual Studio") != SCC_OK || client.OpenProject("M:\\dev\\src\\dir") != SCC_OK)
    return state.SkipWithError("the provider did not open the project");
  std::vector<LONG> status;
  for (auto _ : state) {
    if (client.QueryInfo(g_Paths, status) != SCC_OK || status.back() != SCC_STATUS_CONTROLLED)
      return state.SkipWithError("the query failed");
    client.clear_lines();
  }
  state.counters["files"] = static_cast<double>(g_Paths.size());
}

void BM_StatEachFile(benchmark::State& state) {
  if (!SetUpInstallation()) return state.SkipWithError("setup failed");
  std::vector<std::string> host;
  for (const std::string& p : g_Paths) host.push_back(win::to_host_path(p));
  for (auto _ : state) {
    for (const std::string& h : host) {
      struct stat st;
      if (::stat(h.c_str(), &st) != 0) return state.SkipWithError("a file is missing");
      benchmark::DoNotOptimize(st.st_mtime);
    }
  }
  state.counters["files"] = static_cast<double>(g_Paths.size());
}

BENCHMARK(BM_SccQueryInfo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StatEachFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
