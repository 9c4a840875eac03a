// The status of one file through the product's libraries (extended status and the listing, as
// the IDE provider asks for them) against a plain stat of the same file, in a view of 10,000 files.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "ks/stg.h"
#include "testsupport/bench_installation.h"
#include "testsupport/machine_root.h"
#include "vdstore/installation.h"
#include "vdstore/store.h"
#include "view/view.h"
#include "win/machine.h"

namespace {

const char* kPath = "M:\\dev\\src\\d50\\f50.c";

// One installation for every benchmark of the run.
bool set_up() {
  std::vector<vdstore::NewFile> files;
  for (int d = 0; d < 100; ++d)
    for (int f = 0; f < 100; ++f)
      files.push_back({"d" + std::to_string(d) + "\\f" + std::to_string(f) + ".c", "int x;\n"});
  return testsupport::bench_installation(files);
}

void BM_StatusThroughTheLibraries(benchmark::State& state) {
  if (!set_up()) return state.SkipWithError("setup failed");
  for (auto _ : state) {
    view_xstat_t x;
    tbs_fstat_t f;
    view_version_t v;
    tbs_uuid_t uuid;
    if (view_get_xstat(kPath, 1, &x, &f, &v, &uuid, nullptr) != 0) return state.SkipWithError("xstat failed");
    stg_area* area = stg_create_area(2048);
    cmd_ls_request_t request{1, area, kPath, 1, 0, 1, {}};
    char pname[CMD_PNAME_SIZE];
    vob_handle_t vob;
    cmd_ls_entry_t* entry = nullptr;
    int count = 0;
    const char* line = nullptr;
    const bool ok = cmd_ls_get_list(&request, kPath, pname, &vob, &entry, &count) == 0 &&
                    cmd_ls_get_ent_print_info(entry, nullptr, &line, nullptr, nullptr) == 0;
    benchmark::DoNotOptimize(line);
    stg_delete_area(&area);
    if (!ok) return state.SkipWithError("listing failed");
  }
}
BENCHMARK(BM_StatusThroughTheLibraries)->Unit(benchmark::kMicrosecond);

void BM_PlainStat(benchmark::State& state) {
  if (!set_up()) return state.SkipWithError("setup failed");
  const std::string host = win::to_host_path(kPath);
  for (auto _ : state) {
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return state.SkipWithError("stat failed");
    benchmark::DoNotOptimize(st);
  }
}
BENCHMARK(BM_PlainStat)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
