#include "tooljournal/journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "vdstore/installation.h"
#include "win/machine.h"

namespace tooljournal {

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

class FileLock {
 public:
  explicit FileLock(int fd) : fd_(fd) {
    int rc;
    do {
      rc = ::flock(fd_, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    locked_ = rc == 0;
  }
  ~FileLock() {
    if (locked_) ::flock(fd_, LOCK_UN);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool locked() const { return locked_; }

 private:
  int fd_;
  bool locked_ = false;
};

std::string escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '%') out += "%25";
    else if (c == '\n') out += "%0A";
    else if (c == '\r') out += "%0D";
    else out += c;
  }
  return out;
}

std::string unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      std::string code = text.substr(i + 1, 2);
      if (code == "25") out += '%';
      else if (code == "0A") out += '\n';
      else if (code == "0D") out += '\r';
      else {
        out += text[i];
        continue;
      }
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::string journal_path(const std::string& home) { return home + "\\" + vdstore::kToolJournalFile; }

bool append_journal(const std::string& home, const std::string& tool, const std::vector<std::string>& args,
                    std::string& error) {
  std::vector<std::string> words{tool};
  words.insert(words.end(), args.begin(), args.end());
  const std::string line = escape(win::build_command_line(words)) + "\n";
  const std::string windows = journal_path(home);
  const std::string host = win::to_host_path(windows);
  if (host.empty()) {
    error = "no folder of this machine holds the tool journal " + windows;
    return false;
  }
  Fd fd(::open(host.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (fd.get() < 0) {
    error = "cannot open the tool journal " + windows + ": " + std::strerror(errno);
    return false;
  }
  FileLock lock(fd.get());
  if (!lock.locked()) {
    error = "cannot lock the tool journal " + windows + ": " + std::strerror(errno);
    return false;
  }
  ssize_t n;
  do {
    n = ::write(fd.get(), line.data(), line.size());
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(line.size())) {
    error = "cannot write the tool journal " + windows + ": " + (n < 0 ? std::strerror(errno) : "short write");
    return false;
  }
  return true;
}

std::vector<JournalEntry> read_journal(const std::string& home) {
  std::vector<JournalEntry> entries;
  const std::string host = win::to_host_path(journal_path(home));
  std::ifstream in(host, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    JournalEntry e;
    e.command_line = unescape(line);
    std::vector<std::string> words = win::split_command_line(line);
    if (words.empty()) continue;
    e.tool = words[0];
    for (size_t i = 1; i < words.size(); ++i) e.args.push_back(unescape(words[i]));
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace tooljournal
