// The journal of recorded calls (in process) and the fault switch (per machine root, in a file
// that child processes read too).
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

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

std::string faults_file() { return machine_root() + "/faults"; }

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

bool fault_active(std::string_view call_name) {
  // A test may switch a fault on from another process while this one runs: the file is looked at
  // on every call, and read again only when it changed.
  static std::mutex mutex;
  static std::string path;
  static host::FileId stamp;
  static bool known = false;
  static std::vector<std::string> names;
  const std::string now_path = faults_file();
  const host::FileId now = host::id_of(now_path);
  std::lock_guard<std::mutex> guard(mutex);
  if (!known || now_path != path || !(now == stamp)) {
    names = now.exists ? read_fault_names(now_path) : std::vector<std::string>();
    path = now_path;
    stamp = now;
    known = true;
  }
  for (const auto& name : names)
    if (name == call_name) return true;
  return false;
}

void set_fault(std::string_view call_name, bool on) {
  if (call_name.empty() || call_name.find_first_of("\r\n") != std::string_view::npos)
    throw std::invalid_argument("a fault name is one non-empty line");
  std::string path = faults_file();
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
}

}  // namespace win
