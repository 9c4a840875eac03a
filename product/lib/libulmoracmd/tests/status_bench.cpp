// The status of one file through the product's libraries (extended status and the listing, as
// the IDE provider asks for them) against a plain stat of the same file, in repositories of
// 1,000, 10,000 (and 100,000) files; and the first status after another process committed, against
// the same after it only asked.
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

// One repository per size, all seen by the dynamic view "dev".
std::string set_up(int64_t size) {
  const std::string tag = testsupport::bench_vob(size);
  return tag.empty() ? std::string() : "M:\\dev\\" + tag + "\\d5\\f50.c";
}

bool status_of(const std::string& path) {
  const char* p = path.c_str();
  view_xstat_t x;
  tbs_fstat_t f;
  view_version_t v;
  tbs_uuid_t uuid;
  if (view_get_xstat(p, 1, &x, &f, &v, &uuid, nullptr) != 0) return false;
  stg_area* area = stg_create_area(2048);
  cmd_ls_request_t request{1, area, p, 1, 0, 1, {}};
  char pname[CMD_PNAME_SIZE];
  vob_handle_t vob;
  cmd_ls_entry_t* entry = nullptr;
  int count = 0;
  const char* line = nullptr;
  const bool ok = cmd_ls_get_list(&request, p, pname, &vob, &entry, &count) == 0 &&
                  cmd_ls_get_ent_print_info(entry, nullptr, &line, nullptr, nullptr) == 0;
  benchmark::DoNotOptimize(line);
  stg_delete_area(&area);
  return ok;
}

void BM_StatusThroughTheLibraries(benchmark::State& state) {
  const std::string path = set_up(state.range(0));
  if (path.empty()) return state.SkipWithError("setup failed");
  for (auto _ : state)
    if (!status_of(path)) return state.SkipWithError("status failed");
}

void BM_PlainStat(benchmark::State& state) {
  const std::string path = set_up(state.range(0));
  if (path.empty()) return state.SkipWithError("setup failed");
  const std::string host = win::to_host_path(path);
  for (auto _ : state) {
    struct stat st;
    if (::stat(host.c_str(), &st) != 0) return state.SkipWithError("stat failed");
    benchmark::DoNotOptimize(st);
  }
}

// The first status after another process (started once) committed one change; after it only
// asked a question of its own (the same round trip without a commit); and after it did a commit's
// work on the host's files but on files of its own (the same wait, the store unchanged).
void status_after_another_process(benchmark::State& state, testsupport::OtherDoes does) {
  const std::string path = set_up(state.range(0));
  if (path.empty()) return state.SkipWithError("setup failed");
  testsupport::time_after_another_process(state, does, "s" + std::to_string(state.range(0)) + "\\d0\\f0.c",
                                          [&] { return status_of(path); });
}
void BM_StatusAfterACommit(benchmark::State& state) {
  status_after_another_process(state, testsupport::OtherDoes::Commit);
}
void BM_StatusAfterAQuestion(benchmark::State& state) {
  status_after_another_process(state, testsupport::OtherDoes::Question);
}
void BM_StatusAfterWritesElsewhere(benchmark::State& state) {
  status_after_another_process(state, testsupport::OtherDoes::WriteElsewhere);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t size : testsupport::bench_sizes()) b->Arg(size);
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_StatusThroughTheLibraries)->Apply(Sizes);
BENCHMARK(BM_PlainStat)->Apply(Sizes);
BENCHMARK(BM_StatusAfterACommit)->Apply(Sizes)->UseManualTime()->Iterations(200);
BENCHMARK(BM_StatusAfterAQuestion)->Apply(Sizes)->UseManualTime()->Iterations(200);
BENCHMARK(BM_StatusAfterWritesElsewhere)->Apply(Sizes)->UseManualTime()->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
