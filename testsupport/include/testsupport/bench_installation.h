// For benchmarks: one machine root per process with an installation, a repository "src" holding
// the given files, and a dynamic view "dev" (M:\dev\src\...). Header-only; users link vdstore.
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "testsupport/machine_root.h"
#include "vdstore/installation.h"
#include "vdstore/store.h"

namespace testsupport {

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
  }
  return tag;
}

}  // namespace testsupport
