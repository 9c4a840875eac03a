// File nodes for many paths: creating a node per path, looking up an existing one and asking a
// status question, with 1,000, 10,000 and 100,000 live nodes. "per_node" is the time per path.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "FileNode.h"
#include "IdleTimer.h"
#include "testsupport/bench_installation.h"
#include "testsupport/machine_root.h"
#include "vdstore/installation.h"
#include "vdstore/store.h"
#include "win/machine.h"

namespace {

bool SetUpInstallation() { return testsupport::bench_installation({{"dir\\a.c", "int a;\n"}}); }

// prefix: where the paths lie; every path is new to the node list.
void RunNodes(benchmark::State& state, const std::string& prefix) {
  if (!SetUpInstallation()) return state.SkipWithError("setup failed");
  const size_t count = static_cast<size_t>(state.range(0));
  std::vector<std::string> paths, folded;
  paths.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    paths.push_back(prefix + "\\d" + std::to_string(i / 100) + "\\f" + std::to_string(i) + ".c");
    folded.push_back(win::fold_case(paths.back()));
  }
  for (auto _ : state) {
    std::vector<CVDFnode> nodes;
    nodes.reserve(count);
    int controlled = 0;
    for (size_t i = 0; i < count; ++i) {
      nodes.emplace_back(paths[i].c_str());
      CVDFnode again(folded[i / 2].c_str());  // an existing node, in another case
      controlled += again.IsControlled() ? 1 : 0;
    }
    benchmark::DoNotOptimize(controlled);
    state.PauseTiming();
    nodes.clear();
    win::clear_recorded_calls();
    state.ResumeTiming();
  }
  state.counters["per_node"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_NodesOutsideViews(benchmark::State& state) { RunNodes(state, "C:\\work"); }
void BM_NodesInDynamicView(benchmark::State& state) { RunNodes(state, "M:\\dev\\src\\dir"); }

BENCHMARK(BM_NodesOutsideViews)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_NodesInDynamicView)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The timer thread that the uses started ends before the platform's statics go.
  g_IdleTimer.Stop();
  return 0;
}
