// A batch of 1,000 files checked out and checked in again: through the SCC exports of
// libvdscc.so as an IDE calls them, and through CFileOperationList directly. The ratio of the
// two is what the provider adds around the product's own operation.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "sccclient/SccClient.h"
#include "testsupport/bench_installation.h"
#include "testsupport/machine_root.h"
#include "vdcmndlg/fileoplist.h"
#include "vdstore/installation.h"
#include "vdstore/store.h"

namespace {

const int kFiles = 1000;
std::vector<std::string> g_Paths;

bool SetUpInstallation() {
  if (!g_Paths.empty()) return testsupport::bench_installation({});
  std::vector<vdstore::NewFile> files;
  for (int i = 0; i < kFiles; ++i) {
    const std::string leaf = "dir\\f" + std::to_string(i) + ".c";
    files.push_back({leaf, "int f" + std::to_string(i) + ";\n"});
    g_Paths.push_back("M:\\dev\\src\\" + leaf);
  }
  return testsupport::bench_installation(files);
}

void BM_ThroughSccExports(benchmark::State& state) {
  if (!SetUpInstallation()) return state.SkipWithError("setup failed");
  scchost::SccClient client(testsupport::build_lib_dir() + "/libvdscc.so");
  if (client.Initialize("Microsoft Visual Studio") != SCC_OK || client.OpenProject("M:\\dev\\src\\dir") != SCC_OK)
    return state.SkipWithError("the provider did not open the project");
  LONG identical = 0x400 | 0x2000 | 0x8;  // nothing changes between check-out and check-in
  for (auto _ : state) {
    if (client.Checkout(g_Paths, "bench") != SCC_OK) return state.SkipWithError("check-out failed");
    if (client.Checkin(g_Paths, "bench", 0, &identical) != SCC_OK) return state.SkipWithError("check-in failed");
    client.clear_lines();
  }
  state.counters["files"] = kFiles;
}

void BM_ThroughFileOperationList(benchmark::State& state) {
  if (!SetUpInstallation()) return state.SkipWithError("setup failed");
  for (auto _ : state) {
    CFileOperationList out;
    for (const std::string& p : g_Paths) out.AddFile(p.c_str(), 0);
    out.SetCOComment("bench");
    out.m_CoReserved = 1;
    if (!out.CheckoutWithOptions(nullptr)) return state.SkipWithError("check-out failed");
    CFileOperationList in;
    for (const std::string& p : g_Paths) in.AddFile(p.c_str(), 0);
    in.SetCIComment("bench");
    in.m_CiNoComment = 0;
    in.m_CiIdentical = 1;
    if (!in.CheckinWithOptions(nullptr)) return state.SkipWithError("check-in failed");
  }
  state.counters["files"] = kFiles;
}

BENCHMARK(BM_ThroughSccExports)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ThroughFileOperationList)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
