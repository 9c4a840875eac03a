// The journal of recorded calls (in process) and the fault switch (per machine root, in a file
// that child processes read too).
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "machine_internal.h"
#include "win/hostfile.h"
#include "win/machine.h"

namespace win {
namespace {

struct Journal {
  std::mutex mutex;
  std::vector<std::string> calls;
};

Journal& journal() {
  static Journal j;
  return j;
}

std::string faults_file(const std::string& root) { return root + "/faults"; }

std::vector<std::string> read_fault_names(const std::string& path) {
  std::vector<std::string> names;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) names.push_back(line);
  }
  return names;
}

}  // namespace

void record_call(std::string_view text) {
  auto& j = journal();
  std::lock_guard<std::mutex> guard(j.mutex);
  j.calls.emplace_back(text);
}

std::vector<std::string> recorded_calls() {
  auto& j = journal();
  std::lock_guard<std::mutex> guard(j.mutex);
  return j.calls;
}

void clear_recorded_calls() {
  auto& j = journal();
  std::lock_guard<std::mutex> guard(j.mutex);
  j.calls.clear();
}

namespace {

thread_local int scope_depth = 0;
thread_local uint64_t scope_serial = 0;
thread_local uint64_t scope_counter = 0;
thread_local uint64_t looked_in = 0;  // the scope whose start looked at the file

struct FaultNames {
  std::mutex mutex;
  std::string root;
  uint64_t changes = host::ChangeCounter::kUnknown;  // the machine's, when it was last looked at
  host::FileId stamp;
  bool known = false;
  std::vector<std::string> names;
};
FaultNames& fault_names() {
  static FaultNames f;
  return f;
}

bool named(const std::vector<std::string>& names, std::string_view call_name) {
  for (const auto& name : names)
    if (name == call_name) return true;
  return false;
}

}  // namespace

CallScope::CallScope() {
  if (scope_depth++ == 0) scope_serial = ++scope_counter;
}

CallScope::~CallScope() {
  if (--scope_depth == 0) scope_serial = 0;
}

uint64_t CallScope::current() { return scope_serial; }

bool fault_active(std::string_view call_name) {
  // A test may switch a fault on from another process while this one runs: it is looked for at
  // every exported call, in the machine's change counter, and the file is read again only when
  // it changed.
  FaultNames& f = fault_names();
  const uint64_t scope = CallScope::current();
  if (scope != 0 && looked_in == scope) {
    std::lock_guard<std::mutex> guard(f.mutex);
    if (f.known) return named(f.names, call_name);
  }
  const uint64_t changes = machine_changes();
  const std::string& root = machine_root();
  std::lock_guard<std::mutex> guard(f.mutex);
  looked_in = scope;
  if (f.known && changes != host::ChangeCounter::kUnknown && changes == f.changes && root == f.root)
    return named(f.names, call_name);
  const std::string path = faults_file(root);
  const host::FileId now = host::id_of(path);
  if (!f.known || root != f.root || !(now == f.stamp)) {
    f.names = now.exists ? read_fault_names(path) : std::vector<std::string>();
    f.root = root;
    f.stamp = now;
    f.known = true;
  }
  f.changes = changes;
  return named(f.names, call_name);
}

void set_fault(std::string_view call_name, bool on) {
  if (call_name.empty() || call_name.find_first_of("\r\n") != std::string_view::npos)
    throw std::invalid_argument("a fault name is one non-empty line");
  const std::string path = faults_file(machine_root());
  host::FileLock lock(path + ".lock", host::FileLock::Exclusive);
  if (!lock.locked()) throw std::system_error(lock.error(), std::generic_category(), "cannot lock " + path);
  std::vector<std::string> names = read_fault_names(path);
  std::vector<std::string> kept;
  for (auto& n : names)
    if (n != call_name) kept.push_back(std::move(n));
  if (on) kept.emplace_back(call_name);
  std::string text;
  for (const auto& n : kept) text += n + "\n";
  if (int err = host::write_atomic(path, text))
    throw std::system_error(err, std::generic_category(), "cannot write " + path);
  note_machine_change();
  // This process sees its own switch at once, even inside a running call.
  FaultNames& f = fault_names();
  std::lock_guard<std::mutex> guard(f.mutex);
  f.known = false;
}

}  // namespace win
