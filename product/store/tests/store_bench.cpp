// A check-out and check-in cycle in a repository of 10,000 files seen by a dynamic view.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "testsupport/machine_root.h"
#include "vdstore/installation.h"
#include "vdstore/store.h"
#include "win/winfile.h"

namespace {

void BM_CheckoutCheckinIn10000Files(benchmark::State& state) {
  testsupport::TempMachineRoot root;
  auto inst = vdstore::Installation::create();
  auto store = vdstore::Store::open(inst->home());
  if (!inst || !store || !store->make_vob("src") || !store->make_view("dev")) {
    state.SkipWithError("setup failed");
    return;
  }
  std::vector<vdstore::NewFile> files;
  for (int d = 0; d < 100; ++d)
    for (int f = 0; f < 100; ++f)
      files.push_back({"d" + std::to_string(d) + "\\f" + std::to_string(f) + ".c", "int x;\n"});
  if (!store->add_files("src", files)) {
    state.SkipWithError("add failed");
    return;
  }
  const std::string path = "M:\\dev\\src\\d50\\f50.c";
  int n = 0;
  for (auto _ : state) {
    bool ok = store->checkout(path, {}).ok() && win::write_file(path.c_str(), std::to_string(++n)) &&
              store->checkin(path, {}).ok();
    if (!ok) {
      state.SkipWithError("cycle failed");
      break;
    }
  }
}
BENCHMARK(BM_CheckoutCheckinIn10000Files)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
