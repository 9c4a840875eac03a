// For benchmarks: one machine root per process with an installation, a repository "src" holding
// the given files, and a dynamic view "dev" (M:\dev\src\...). Header-only; users link vdstore.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "testsupport/machine_root.h"
#include "testsupport/programs.h"
#include "vdstore/installation.h"
#include "vdstore/store.h"

namespace testsupport {

// Making a repository frees many small blocks, which the allocator sorts at its next larger
// requests, ten thousand a request: it is done here, so that the calls timed next do not pay
// for the setup.
inline void settle_allocator() {
  for (int i = 0; i < 64; ++i) {
    void* volatile block = std::malloc(4096);
    std::free(block);
  }
}

// Made at the first call of the process; later calls give the first call's result.
inline bool bench_installation(const std::vector<vdstore::NewFile>& files) {
  static std::unique_ptr<TempMachineRoot> root;
  static bool ok = false;
  if (root) return ok;
  root = std::make_unique<TempMachineRoot>();
  auto inst = vdstore::Installation::create();
  if (!inst) return false;
  auto store = vdstore::Store::open(inst->home());
  if (!store || !store->make_vob("src") || !store->make_view("dev")) return false;
  ok = store->add_files("src", files).ok();
  settle_allocator();
  return ok;
}

// Repository sizes for the benchmarks that show a cost the same at every size: 1,000 and
// 10,000 files, and 100,000 when VD_BENCH_LARGE is set (a long setup, left out of CI's short run).
inline std::vector<int64_t> bench_sizes() {
  std::vector<int64_t> sizes = {1000, 10000};
  if (const char* v = std::getenv("VD_BENCH_LARGE"); v && *v && *v != '0') sizes.push_back(100000);
  return sizes;
}

// `count` files in folders of 100: "d<i>\\f<j>.c".
inline std::vector<vdstore::NewFile> bench_files(int64_t count) {
  std::vector<vdstore::NewFile> files;
  files.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i)
    files.push_back({"d" + std::to_string(i / 100) + "\\f" + std::to_string(i % 100) + ".c", "int x;\n"});
  return files;
}

// The repository "s<count>" of bench_files(count) in the bench installation, seen by the view
// "dev", made once per process; `also` runs once after it is made. Its tag, or "" on a failure.
inline std::string bench_vob(int64_t count, const std::function<bool(vdstore::Store&, const std::string&)>& also = {}) {
  static std::set<int64_t> made;
  const std::string tag = "s" + std::to_string(count);
  if (!bench_installation({})) return {};
  if (!made.count(count)) {
    auto store = vdstore::Store::open_installed();
    if (!store || !store->make_vob(tag) || !store->add_files(tag, bench_files(count))) return {};
    if (also && !also(*store, tag)) return {};
    made.insert(count);
    settle_allocator();
  }
  return tag;
}

// Another process that stays, as the neighbours of a long-running IDE do: vdstore_worker serving
// one request a line through a pipe, each answered before the next is sent. Start it after
// bench_installation.
class OtherProcess {
 public:
  OtherProcess() {
    static int serial = 0;
    const std::string folder = machine_root().scratch("other-process-" + std::to_string(++serial));
    const std::string in = folder + "/in", out = folder + "/out";
    if (::mkfifo(in.c_str(), 0600) != 0 || ::mkfifo(out.c_str(), 0600) != 0) return;
    // Both ends of its input held: its open does not wait, and its input ends when this closes.
    to_ = ::open(in.c_str(), O_RDWR | O_CLOEXEC);
    // A reader there before it starts, so that its open of the output does not wait either.
    from_ = ::open(out.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (to_ < 0 || from_ < 0) return;
    pid_ = start_build_program_fed("vdstore_worker", {"serve"}, in, out);
    if (pid_ > 0) ::fcntl(from_, F_SETFL, 0);
  }
  ~OtherProcess() {
    if (to_ >= 0) ::close(to_);
    if (pid_ > 0) wait_program(pid_);
    if (from_ >= 0) ::close(from_);
  }
  OtherProcess(const OtherProcess&) = delete;
  OtherProcess& operator=(const OtherProcess&) = delete;

  // Commits one version of <vob>\<path> with this content (one line).
  bool add(const std::string& vob_path, const std::string& content) { return ask("add " + vob_path + " " + content); }
  // Asks about a path and commits nothing: the same round trip.
  bool describe(const std::string& path) { return ask("describe " + path); }
  // Does what a commit does to the host's files, on files of its own in `folder`: the same
  // round trip and file-system work, the store unchanged.
  bool write_elsewhere(const std::string& folder) { return ask("elsewhere " + folder); }

 private:
  bool ask(const std::string& request) {
    if (pid_ <= 0) return false;
    const std::string line = request + "\n";
    if (::write(to_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return false;
    std::string answer;
    char c;
    while (::read(from_, &c, 1) == 1) {
      if (c == '\n') return answer == "ok";
      answer += c;
    }
    return false;
  }

  int to_ = -1, from_ = -1;
  pid_t pid_ = -1;
};

// What the other process does before each question.
enum class OtherDoes {
  Commit,          // commits a version of the file
  Question,        // asks about it in the view "dev": the same round trip, the store unchanged
  WriteElsewhere,  // a commit's file work on files of its own: the same wait, the store unchanged
};

// Times `question` (true when answered) alone, right after a process started once answered one
// request about `vob_path` (<vob>\<path>). For a benchmark with manual time.
template <class State, class Question>
void time_after_another_process(State& state, OtherDoes does, const std::string& vob_path, Question question) {
  OtherProcess other;
  if (!question()) return state.SkipWithError("setup failed");
  static int n = 0;  // across runs: every commit changes the file
  const std::string elsewhere = machine_root().scratch("elsewhere-" + std::to_string(++n));
  for (auto _ : state) {
    bool done = false;
    switch (does) {
      case OtherDoes::Commit: done = other.add(vob_path, std::to_string(++n)); break;
      case OtherDoes::Question: done = other.describe("M:\\dev\\" + vob_path); break;
      case OtherDoes::WriteElsewhere: done = other.write_elsewhere(elsewhere); break;
    }
    if (!done) return state.SkipWithError("the other process failed");
    const auto start = std::chrono::steady_clock::now();
    const bool answered = question();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!answered) return state.SkipWithError("the question failed");
  }
}

}  // namespace testsupport
