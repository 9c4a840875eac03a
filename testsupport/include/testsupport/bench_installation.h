// For benchmarks: one machine root per process with an installation, a repository "src" holding
// the given files, and a dynamic view "dev" (M:\dev\src\...). Header-only; users link vdstore.
#pragma once

#include <memory>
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

}  // namespace testsupport
