#include "fileio.h"

#include "win/hostfile.h"

#include <array>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

namespace vdstore::io {

std::string describe_errno(const std::string& what, const std::string& host_path, int err) {
  return what + " " + host_path + ": " + std::strerror(err);
}

bool read_file(const std::string& host_path, std::string& content, std::string& error, bool* missing) {
  int err = win::host::read_all(host_path, content);
  if (missing) *missing = err == ENOENT;
  if (err) error = describe_errno("cannot read", host_path, err);
  return err == 0;
}

int open_to_read(const std::string& host_path) {
  const int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOATIME);
  if (fd >= 0 || errno != EPERM) return fd;
  return ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
}

bool read_file_stamped(const std::string& host_path, std::string& content, std::string& error, bool& missing,
                       win::host::FileId& id, const struct stat* known, int* kept) {
  missing = false;
  int fd = open_to_read(host_path);
  struct stat st;
  const bool trusted = known && S_ISREG(known->st_mode);
  if (trusted) st = *known;
  if (fd < 0 || (!trusted && ::fstat(fd, &st) != 0)) {
    missing = errno == ENOENT;
    error = describe_errno("cannot read", host_path, errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  content.clear();
  content.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = describe_errno("cannot read", host_path, errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    content.append(buf, static_cast<size_t>(n));
    // A short read of a regular file is its end.
    if (static_cast<size_t>(n) < sizeof buf && S_ISREG(st.st_mode) && content.size() >= static_cast<size_t>(st.st_size))
      break;
  }
  if (kept)
    *kept = fd;
  else
    ::close(fd);
  id = win::host::id_of(st);
  return true;
}

bool read_range(const std::string& host_path, uint64_t offset, uint64_t size, std::string& content, std::string& error) {
  int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = describe_errno("cannot read", host_path, errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) < offset ||
      static_cast<uint64_t>(st.st_size) - offset < size) {
    error = "cannot read " + host_path + ": it ends early";
    ::close(fd);
    return false;
  }
  content.assign(size, '\0');
  uint64_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, content.data() + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? describe_errno("cannot read", host_path, errno) : "cannot read " + host_path + ": it ends early";
      ::close(fd);
      return false;
    }
    done += static_cast<uint64_t>(n);
  }
  ::close(fd);
  return true;
}

namespace {
bool write_as(const std::string& host_path, std::string_view content, const win::host::AtomicWrite& how,
              std::string& error) {
  int err = win::host::write_atomic(host_path, content, how);
  if (err) error = describe_errno("cannot write", host_path, err);
  return err == 0;
}
}  // namespace

bool write_file_atomic(const std::string& host_path, std::string_view content, mode_t mode, std::string& error,
                       bool durable, const char* fault) {
  win::host::AtomicWrite how;
  how.mode = mode;
  how.durable = durable;
  if (fault) how.before_commit = [fault](int) {
    fault_point(fault);
    return true;
  };
  return write_as(host_path, content, how, error);
}

bool write_view_copy(const std::string& host_path, std::string_view content, mode_t mode, std::string& error) {
  win::host::AtomicWrite how;
  how.mode = mode;
  how.durable = false;
  how.rebuildable = true;
  return write_as(host_path, content, how, error);
}

bool durable_machine() {
  const char* v = std::getenv(win::host::kVolatileMachineVariable);
  return !(v && std::string_view(v) == "1");
}

bool sync_folder_fs(const std::string& host_path) {
  int fd = ::open(host_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::syncfs(fd) == 0;
  ::close(fd);
  return ok;
}

bool make_dirs(const std::string& host_path, std::string& error) {
  struct stat there;
  if (::stat(host_path.c_str(), &there) == 0 && S_ISDIR(there.st_mode)) return true;
  std::string p;
  size_t i = 0;
  while (i <= host_path.size()) {
    size_t j = host_path.find('/', i);
    if (j == std::string::npos) j = host_path.size();
    p = host_path.substr(0, j);
    if (!p.empty() && ::mkdir(p.c_str(), 0755) != 0 && errno != EEXIST) {
      error = describe_errno("cannot create folder", p, errno);
      return false;
    }
    i = j + 1;
  }
  struct stat st;
  if (::stat(host_path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = "cannot create folder " + host_path + ": a file is in the way";
    return false;
  }
  return true;
}

bool set_writable(const std::string& host_path, bool writable, std::string& error, const struct stat* known, int fd) {
  struct stat st;
  if (known && S_ISREG(known->st_mode)) {
    st = *known;
  } else if (::stat(host_path.c_str(), &st) != 0) {
    error = describe_errno("cannot read attributes of", host_path, errno);
    return false;
  }
  mode_t mode = st.st_mode & 07777;
  mode = writable ? (mode | S_IWUSR) : (mode & ~mode_t(0222));
  if (mode != (st.st_mode & 07777) && (fd >= 0 ? ::fchmod(fd, mode) : ::chmod(host_path.c_str(), mode)) != 0) {
    error = describe_errno("cannot change attributes of", host_path, errno);
    return false;
  }
  return true;
}

bool set_mtime(const std::string& host_path, int64_t seconds, std::string& error, int fd) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = 0;
  if ((fd >= 0 ? ::futimens(fd, times) : ::utimensat(AT_FDCWD, host_path.c_str(), times, 0)) != 0) {
    error = describe_errno("cannot set the time of", host_path, errno);
    return false;
  }
  return true;
}

bool stamp_of(const std::string& host_path, Stamp& stamp) {
  struct stat st;
  if (::stat(host_path.c_str(), &st) != 0) return false;
  stamp = win::host::id_of(st);
  return true;
}

LockFile::~LockFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool LockFile::lock(const std::string& host_path, std::string& error) {
  if (fd_ < 0) fd_ = ::open(host_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    error = describe_errno("cannot lock the store", host_path, errno);
    return false;
  }
  int rc;
  while ((rc = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    error = describe_errno("cannot lock the store", host_path, errno);
    return false;
  }
  return true;
}

void LockFile::unlock() {
  if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

std::string new_uuid() {
  unsigned char b[16];
  bool got = false;
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    got = ::read(fd, b, sizeof b) == static_cast<ssize_t>(sizeof b);
    ::close(fd);
  }
  if (!got) {
    std::random_device rd;
    for (auto& c : b) c = static_cast<unsigned char>(rd());
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += hex[b[i] >> 4];
    out += hex[b[i] & 15];
  }
  return out;
}

uint64_t fnv1a(std::string_view data, uint64_t from) {
  uint64_t h = from;
#pragma GCC unroll 8
  for (unsigned char c : data) h = (h ^ c) * 1099511628211ull;
  return h;
}

void append_hex64(std::string& out, uint64_t value) {
  static const char* hex = "0123456789abcdef";
  char digits[16];
  for (int i = 15; i >= 0; --i, value >>= 4) digits[i] = hex[value & 15];
  out.append(digits, sizeof digits);
}

std::string hex64(uint64_t value) {
  std::string out;
  append_hex64(out, value);
  return out;
}

std::string escape(std::string_view field) {
  std::string out;
  escape_to(out, field);
  return out;
}

void escape_to(std::string& out, std::string_view field) {
  if (field.empty()) {
    out += "%-";
    return;
  }
  static const char* hex = "0123456789ABCDEF";
  // A record is mostly plain names and numbers: one look per character.
  static constexpr auto kSpecial = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {'%', ' ', '\t', '\r', '\n'}) t[c] = true;
    return t;
  }();
  auto special = [](unsigned char c) { return kSpecial[c]; };
  size_t from = 0;
  for (size_t i = 0; i < field.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(field[i]);
    if (!special(c)) continue;
    out.append(field.data() + from, i - from);
    out += '%';
    out += hex[c >> 4];
    out += hex[c & 15];
    from = i + 1;
  }
  out.append(field.data() + from, field.size() - from);
}

void unescape_to(std::string& out, std::string_view field) {
  if (field == "%-") return out.clear();
  size_t esc = field.find('%');
  out.assign(field.substr(0, esc));
  if (esc == std::string_view::npos) return;
  auto val = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (size_t i = esc; i < field.size(); ++i) {
    if (field[i] == '%' && i + 2 < field.size()) {
      int a = val(field[i + 1]), b = val(field[i + 2]);
      if (a >= 0 && b >= 0) {
        out += static_cast<char>(a * 16 + b);
        i += 2;
        continue;
      }
    }
    out += field[i];
  }
}

std::string unescape(std::string_view field) {
  std::string out;
  unescape_to(out, field);
  return out;
}

void split_record(std::string_view line, std::vector<std::string>& out) {
  size_t n = 0, i = 0;
  while (i < line.size()) {
    size_t j = line.find(' ', i);
    if (j == std::string_view::npos) j = line.size();
    if (n == out.size()) out.emplace_back();
    unescape_to(out[n++], line.substr(i, j - i));
    i = j + 1;
  }
  out.resize(n);
}

std::vector<std::string> split_record(std::string_view line) {
  std::vector<std::string> out;
  split_record(line, out);
  return out;
}

}  // namespace vdstore::io
