// The resolution behind VdFileSystem.getFileStatus called from C++, for a checked-in file; the same
// call from Java is the vdf4j_java_bench target (GetFileStatusBench). The ratio is the cost of the
// Java boundary (the call and the path's conversion).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "FileStatusNative.h"
#include "fake_jni.h"
#include "testsupport/bench_installation.h"
#include "testsupport/machine_root.h"
#include "vdstore/installation.h"
#include "vdstore/store.h"

namespace {

const char* kPath = "M:\\dev\\src\\dir\\a.c";

bool set_up() {
  std::vector<vdstore::NewFile> files;
  for (const char* f : {"a.c", "b.c", "c.c", "d.c", "e.c", "f.c"}) files.push_back({std::string("dir\\") + f, f});
  return testsupport::bench_installation(files);
}

void BM_ResolveFileStatusFromCpp(benchmark::State& state) {
  if (!set_up()) return state.SkipWithError("setup failed");
  fakejni::Env jni;
  for (auto _ : state) {
    if (ResolveFileStatus(jni.get(), kPath) != 1) return state.SkipWithError("unexpected status");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResolveFileStatusFromCpp)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
