// A check-out and check-in of one file in repositories of 1,000, 10,000 (and 100,000) files,
// each seen by a dynamic view and a snapshot view, against a durable append (a small record
// written and flushed), the least that a commit can cost; the commits are flushed as on a real
// machine. And a question about one file of such a repository, unchanged and right after another
// process committed one change to it.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testsupport/bench_installation.h"
#include "testsupport/machine_root.h"
#include "win/hostfile.h"
#include "vdstore/installation.h"
#include "vdstore/store.h"
#include "win/machine.h"
#include "win/winfile.h"

namespace {

// One repository per size, "s<size>", seen by the dynamic view "dev" and by a snapshot view of
// its own; the path of one file in it.
std::string set_up(int64_t size) {
  const std::string tag = testsupport::bench_vob(size, [](vdstore::Store& store, const std::string& tag) {
    vdstore::MakeViewOptions snap;
    snap.kind = vdstore::ViewKind::Snapshot;
    snap.root = "C:\\snap\\" + tag;
    snap.vobs = {tag};
    return store.make_view("sv_" + tag, snap).ok();
  });
  return tag.empty() ? std::string() : "M:\\dev\\" + tag + "\\d5\\f50.c";
}

// The test machine root skips flushes; the commits measured here make them.
struct Durable {
  Durable() { ::unsetenv(win::host::kVolatileMachineVariable); }
  ~Durable() { ::setenv(win::host::kVolatileMachineVariable, "1", 1); }
};

void BM_CheckoutCheckin(benchmark::State& state) {
  const std::string path = set_up(state.range(0));
  auto store = vdstore::Store::open_installed();
  if (path.empty() || !store) return state.SkipWithError("setup failed");
  Durable durable;
  static int n = 0;  // across the runs of the benchmark: every check-in changes the file
  for (auto _ : state) {
    vdstore::Status s = store->checkout(path, {});
    // The user's edit (a flushed write of its own) is not the store's cost.
    state.PauseTiming();
    if (s && !win::write_file(path.c_str(), std::to_string(++n)))
      s = vdstore::Status::failure(vdstore::ErrorKind::Io, "cannot write " + path);
    state.ResumeTiming();
    if (s) s = store->checkin(path, {});
    if (!s) return state.SkipWithError(s.message().c_str());
  }
}
void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t size : testsupport::bench_sizes()) b->Arg(size);
}

BENCHMARK(BM_CheckoutCheckin)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void BM_DescribeUnchanged(benchmark::State& state) {
  const std::string path = set_up(state.range(0));
  auto store = vdstore::Store::open_installed();
  if (path.empty() || !store || !store->describe(path)) return state.SkipWithError("setup failed");
  for (auto _ : state) {
    auto info = store->describe(path);
    if (!info) return state.SkipWithError(info.message().c_str());
    benchmark::DoNotOptimize(info->version);
  }
}
BENCHMARK(BM_DescribeUnchanged)
    ->Apply(Sizes)
    ->Unit(benchmark::kMicrosecond);

// The question right after another process (started once) committed one change to the
// repository, right after it only asked a question of its own, and right after it did a
// commit's work on files of its own.
void describe_after_another_process(benchmark::State& state, testsupport::OtherDoes does) {
  const std::string path = set_up(state.range(0));
  auto store = vdstore::Store::open_installed();
  if (path.empty() || !store) return state.SkipWithError("setup failed");
  testsupport::time_after_another_process(state, does, "s" + std::to_string(state.range(0)) + "\\d0\\f0.c",
                                          [&] { return store->describe(path).ok(); });
}

void BM_DescribeAfterACommit(benchmark::State& state) {
  describe_after_another_process(state, testsupport::OtherDoes::Commit);
}
void BM_DescribeAfterAQuestion(benchmark::State& state) {
  describe_after_another_process(state, testsupport::OtherDoes::Question);
}
void BM_DescribeAfterWritesElsewhere(benchmark::State& state) {
  describe_after_another_process(state, testsupport::OtherDoes::WriteElsewhere);
}
BENCHMARK(BM_DescribeAfterACommit)
    ->Apply(Sizes)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(200);
BENCHMARK(BM_DescribeAfterAQuestion)
    ->Apply(Sizes)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(200);
BENCHMARK(BM_DescribeAfterWritesElsewhere)
    ->Apply(Sizes)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(200);

void BM_DurableAppend(benchmark::State& state) {
  if (!testsupport::bench_installation({})) return state.SkipWithError("setup failed");
  const std::string host = win::machine_root() + "/append.bench";
  int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return state.SkipWithError("cannot open");
  const std::string record(64, 'r');
  for (auto _ : state) {
    if (::write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size()) || ::fdatasync(fd) != 0) {
      state.SkipWithError("append failed");
      break;
    }
  }
  ::close(fd);
}
BENCHMARK(BM_DurableAppend)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
