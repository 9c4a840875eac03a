#include "win/hostfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace win::host {

bool write_all(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  for (size_t done = 0; done < size;) {
    ssize_t w = ::write(fd, p + done, size - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(w);
  }
  return true;
}

int64_t mtime_of(const struct stat& st) {
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

FileId id_of(const struct stat& st) { return FileId{true, st.st_dev, st.st_ino, st.st_size, mtime_of(st)}; }

FileId id_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? id_of(st) : FileId{};
}

int read_all(const std::string& path, std::string& content) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  content.clear();
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return err;
    }
    content.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return 0;
}

namespace {
std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}
}  // namespace

std::string temp_path_for(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
  // One temporary name per file and thread: writers that are not serialised never share one.
  // Its length is fixed, so that every name the file can have also fits its temporary copy.
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : leaf) h = (h ^ c) * 1099511628211ull;
  char name[80];
  std::snprintf(name, sizeof name, "/.%016llx.tmp-%ld-%ld", static_cast<unsigned long long>(h),
                static_cast<long>(::getpid()), static_cast<long>(::syscall(SYS_gettid)));
  return folder_of(path) + name;
}

namespace {
bool volatile_machine() {
  const char* v = std::getenv(kVolatileMachineVariable);
  return v && std::string_view(v) == "1";
}
}  // namespace

namespace {
// Puts the written temporary file in the place of `path`; 0 or an errno value, the old file kept
// on failure.
int put_in_place(const std::string& tmp, const std::string& path, bool exchange) {
  if (exchange && ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
    if (::unlink(tmp.c_str()) == 0) return 0;
    // A folder was there (a rename would have refused it), or the old file cannot go: both back.
    int err = errno;
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) return errno;
    return err;
  }
  // Nothing there yet, or a file system without exchanges.
  return ::rename(tmp.c_str(), path.c_str()) == 0 ? 0 : errno;
}
}  // namespace

int write_atomic(const std::string& path, std::string_view content, const AtomicWrite& given) {
  AtomicWrite how = given;
  if (volatile_machine()) how.durable = false;
  std::string folder = folder_of(path);
  std::string tmp = temp_path_for(path);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  bool ok = write_all(fd, content.data(), content.size()) && ::fchmod(fd, how.mode) == 0;
  if (ok && how.before_commit) ok = how.before_commit(fd);
  if (ok && how.durable) ok = ::fsync(fd) == 0;
  int err = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && (err = put_in_place(tmp, path, how.rebuildable && !how.durable)) != 0) ok = false;
  if (!ok) {
    ::unlink(tmp.c_str());
    return err ? err : EIO;
  }
  if (how.durable) {
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  return 0;
}

FileLock::FileLock(const std::string& path, Mode mode, bool wait) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error_ = errno;
    return;
  }
  int op = (mode == Exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
  int rc;
  while ((rc = ::flock(fd, op)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    error_ = errno;
    ::close(fd);
    return;
  }
  fd_ = fd;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the lock
}

// ---- ChangeCounter ----

ChangeCounter::~ChangeCounter() {
  if (word_) ::munmap(word_, mapped_ * sizeof(uint64_t));
}

bool ChangeCounter::open(const std::string& path, size_t words) {
  if (word_) return mapped_ > words;
  const size_t bytes = (words + 1) * sizeof(uint64_t);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // Lengthening keeps the counter and shows zeros after it to every process that maps the file,
  // also to one that mapped it shorter; two that lengthen it at once agree.
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            (st.st_size >= static_cast<off_t>(bytes) || ::ftruncate(fd, static_cast<off_t>(bytes)) == 0);
  void* p = ok ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  ::close(fd);
  if (p == MAP_FAILED) return false;
  word_ = static_cast<uint64_t*>(p);
  mapped_ = words + 1;
  return true;
}

uint64_t ChangeCounter::word(size_t i) const {
  return word_ && i + 1 < mapped_ ? __atomic_load_n(&word_[i + 1], __ATOMIC_SEQ_CST) : kUnknown;
}

void ChangeCounter::move_word(size_t i) {
  if (word_ && i + 1 < mapped_) __atomic_fetch_add(&word_[i + 1], 1, __ATOMIC_SEQ_CST);
}

uint64_t ChangeCounter::read() const {
  if (!word_) return kUnknown;
  uint64_t v = __atomic_load_n(word_, __ATOMIC_SEQ_CST);
  return (v & 1) ? kUnknown : v;
}

void ChangeCounter::begin() {
  if (!word_) return;
  uint64_t v = __atomic_load_n(word_, __ATOMIC_SEQ_CST);
  if (!(v & 1)) __atomic_store_n(word_, v + 1, __ATOMIC_SEQ_CST);
}

void ChangeCounter::end() {
  if (!word_) return;
  uint64_t v = __atomic_load_n(word_, __ATOMIC_SEQ_CST);
  __atomic_store_n(word_, (v | 1) + 1, __ATOMIC_SEQ_CST);
}

void ChangeCounter::bump() {
  if (!word_) return;
  uint64_t v = __atomic_load_n(word_, __ATOMIC_SEQ_CST);
  while (!__atomic_compare_exchange_n(word_, &v, (v | 1) + 1, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
  }
}

}  // namespace win::host
