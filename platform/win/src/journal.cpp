// The journal of recorded calls (in process) and the fault switch (per machine root, in a file
// that child processes read too).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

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

std::vector<std::string> read_fault_names() {
  std::vector<std::string> names;
  std::ifstream in(faults_file());
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) names.push_back(line);
  }
  return names;
}

// Holds an exclusive lock on a host file for its lifetime.
class LockFile {
 public:
  explicit LockFile(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + path);
    while (flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        int e = errno;
        ::close(fd_);
        throw std::system_error(e, std::generic_category(), "cannot lock " + path);
      }
    }
  }
  ~LockFile() { ::close(fd_); }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

 private:
  int fd_;
};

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
  // Read on every call: a test may switch a fault on while this process runs.
  for (const auto& name : read_fault_names())
    if (name == call_name) return true;
  return false;
}

void set_fault(std::string_view call_name, bool on) {
  if (call_name.empty() || call_name.find_first_of("\r\n") != std::string_view::npos)
    throw std::invalid_argument("a fault name is one non-empty line");
  std::string path = faults_file();
  LockFile lock(path + ".lock");
  std::vector<std::string> names = read_fault_names();
  std::vector<std::string> kept;
  for (auto& n : names)
    if (n != call_name) kept.push_back(std::move(n));
  if (on) kept.emplace_back(call_name);

  std::string tmp = path + ".XXXXXX";
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot write " + path);
  std::string text;
  for (const auto& n : kept) text += n + "\n";
  bool ok = true;
  for (size_t done = 0; ok && done < text.size();) {
    ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) ok = false;
    else done += static_cast<size_t>(w);
  }
  int err = ok ? 0 : errno;
  ::close(fd);
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    throw std::system_error(err, std::generic_category(), "cannot write " + path);
  }
}

}  // namespace win
