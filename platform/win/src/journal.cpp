// The journal of recorded calls (in process) and the fault switch (per machine root, in a file
// that child processes read too).
#include <atomic>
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

// A host runs for days: only the newest calls are kept.
constexpr size_t kKeptCalls = 10000;

// A ring: once full, each call takes the oldest call's room, which keeps the largest text it
// held, so a long run records without allocating.
struct Journal {
  std::mutex mutex;
  std::vector<std::string> calls;
  size_t oldest = 0;  // where the ring starts once full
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
  if (j.calls.size() < kKeptCalls) {
    j.calls.emplace_back(text);
    return;
  }
  j.calls[j.oldest].assign(text);
  j.oldest = (j.oldest + 1) % kKeptCalls;
}

std::vector<std::string> recorded_calls() {
  auto& j = journal();
  std::lock_guard<std::mutex> guard(j.mutex);
  std::vector<std::string> out;
  out.reserve(j.calls.size());
  const auto start = j.calls.begin() + static_cast<std::ptrdiff_t>(j.oldest);
  out.insert(out.end(), start, j.calls.end());
  out.insert(out.end(), j.calls.begin(), start);
  return out;
}

void clear_recorded_calls() {
  auto& j = journal();
  std::lock_guard<std::mutex> guard(j.mutex);
  j.calls.clear();
  j.oldest = 0;
}

namespace {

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

// Moved by every switch this process makes: its threads see it at once, even inside a call.
std::atomic<uint64_t> local_switches{0};

// What a thread took from the list, at the start of its last outermost call that looked.
struct ThreadFaults {
  uint64_t looked_in = 0;
  uint64_t changes = host::ChangeCounter::kUnknown;
  uint64_t local = ~uint64_t(0);
  uint64_t root_serial = 0;
  std::vector<std::string> names;
};
ThreadFaults& thread_faults() {
  thread_local ThreadFaults t;
  return t;
}

// The outermost call in which this thread found no fault switched on, and this process's
// switches then: a plain thread-local, so the usual answer needs no first-use guard.
struct NoFaults {
  uint64_t scope = 0;
  uint64_t local = ~uint64_t(0);
};
thread_local NoFaults no_faults;

bool named(const std::vector<std::string>& names, std::string_view call_name) {
  for (const auto& name : names)
    if (name == call_name) return true;
  return false;
}


// Takes the switched-on names of the machine root, reading its file again only when it changed.
void take_fault_names(ThreadFaults& t, const std::string& root, uint64_t changes, uint64_t local,
                      uint64_t root_serial) {
  FaultNames& f = fault_names();
  std::lock_guard<std::mutex> guard(f.mutex);
  if (!f.known || changes == host::ChangeCounter::kUnknown || changes != f.changes || root != f.root) {
    const std::string path = faults_file(root);
    const host::FileId now = host::id_of(path);
    if (!f.known || root != f.root || !(now == f.stamp)) {
      f.names = now.exists ? read_fault_names(path) : std::vector<std::string>();
      f.root = root;
      f.stamp = now;
      f.known = true;
    }
    f.changes = changes;
  }
  t.names = f.names;
  t.changes = changes;
  t.local = local;
  t.root_serial = root_serial;
}

}  // namespace

bool fault_active(std::string_view call_name) {
  // A test may switch a fault on from another process while this one runs: it is looked for at
  // every exported call, in the machine's change counter, and the file is read again only when
  // it changed.
  const uint64_t local = local_switches.load();
  const uint64_t now_scope = CallScope::current();
  NoFaults& quiet = no_faults;
  if (now_scope != 0 && quiet.scope == now_scope && quiet.local == local) return false;
  ThreadFaults& t = thread_faults();
  if (now_scope != 0 && t.looked_in == now_scope && t.local == local) return named(t.names, call_name);
  const auto [scope, root, changes, root_serial] = look_at_machine();
  t.looked_in = scope;
  if (changes == host::ChangeCounter::kUnknown || changes != t.changes || local != t.local ||
      root_serial != t.root_serial)
    take_fault_names(t, root, changes, local, root_serial);
  if (scope != 0 && t.names.empty()) quiet = {scope, local};
  return named(t.names, call_name);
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
  {
    std::lock_guard<std::mutex> guard(f.mutex);
    f.known = false;
  }
  ++local_switches;
}

}  // namespace win
