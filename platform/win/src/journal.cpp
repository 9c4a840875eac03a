// The journal of recorded calls (in process) and the fault switch (per machine root, in a file
// that child processes read too).
#include <sys/stat.h>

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

// What a file was when it was last read; the file is replaced whole at every change.
struct FileStamp {
  bool present = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t mtime_ns = 0;
  int64_t ctime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

FileStamp stamp_of(const std::string& path) {
  FileStamp s;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return s;
  s.present = true;
  s.dev = st.st_dev;
  s.ino = st.st_ino;
  s.size = st.st_size;
  s.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.ctime_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return s;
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
  static FileStamp stamp;
  static bool known = false;
  static std::vector<std::string> names;
  const std::string now_path = faults_file();
  const FileStamp now = stamp_of(now_path);
  std::lock_guard<std::mutex> guard(mutex);
  if (!known || now_path != path || !(now == stamp)) {
    names = now.present ? read_fault_names(now_path) : std::vector<std::string>();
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
