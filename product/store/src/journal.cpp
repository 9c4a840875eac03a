// Snapshots and their journals on disk: reading what is new, appending a frame, compaction, and
// the words beside the change counter. The layout of the files is described in records.cpp.
#include "journal.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>

#include "common.h"

namespace vdstore::journal {

namespace {

constexpr const char* kKind = "vandrel-journal";
constexpr const char* kRevision = "1";

uint64_t frame_sum(std::string_view head_len, std::string_view payload) {
  uint64_t h = 1469598103934665603ull;
  for (std::string_view part : {head_len, payload})
    for (unsigned char c : part) h = (h ^ c) * 1099511628211ull;
  return h;
}

uint64_t get_le(const char* p, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

void put_le(std::string& out, uint64_t v, int n) {
  for (int i = 0; i < n; ++i, v >>= 8) out += static_cast<char>(v & 0xFF);
}

Status io_error(const std::string& what, const std::string& host) {
  return Status::failure(ErrorKind::Io, io::describe_errno(what, host, errno));
}

bool pwrite_all(int fd, std::string_view data, off_t at) {
  for (size_t done = 0; done < data.size();) {
    ssize_t w = ::pwrite(fd, data.data() + done, data.size() - done, at + static_cast<off_t>(done));
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(w);
  }
  return true;
}

// For reading only. Without the access time: a journal grows at every commit, so the first read
// after one would dirty its inode and start a file-system transaction. A file of another owner
// refuses the flag.
int open_to_read(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOATIME);
  if (fd >= 0 || errno != EPERM) return fd;
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

// One pread, retried when interrupted.
ssize_t pread_some(int fd, char* to, size_t size, uint64_t at) {
  ssize_t n;
  do {
    n = ::pread(fd, to, size, static_cast<off_t>(at));
  } while (n < 0 && errno == EINTR);
  return n;
}

// Reads [from, to) of an open file; one cut meanwhile gives less.
int read_range(int fd, uint64_t from, uint64_t to, std::string& out) {
  out.resize(to > from ? to - from : 0);
  size_t done = 0;
  while (done < out.size()) {
    ssize_t n = ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(from + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  out.resize(done);
  return 0;
}

std::atomic<uint64_t> g_limit{256 * 1024};

// A whole frame at `at` whose checksum is right.
bool good_frame(std::string_view bytes, size_t at) {
  if (bytes.size() - at < kFrameHead) return false;
  const uint64_t len = get_le(bytes.data() + at, 4);
  if (len > kMaxFrame || bytes.size() - at - kFrameHead < len) return false;
  return frame_sum(bytes.substr(at, 4), bytes.substr(at + kFrameHead, len)) == get_le(bytes.data() + at + 4, 8);
}

// A good frame starting anywhere after `at`: the damage is not a torn end (a damaged length can
// make a frame look as if it ran past the end).
bool good_frame_after(std::string_view bytes, size_t at) {
  for (size_t q = at + 1; q + kFrameHead <= bytes.size(); ++q)
    if (good_frame(bytes, q)) return true;
  return false;
}

}  // namespace

std::string header(uint64_t epoch) { return std::string(kKind) + " " + kRevision + " " + std::to_string(epoch) + "\n"; }

Status read_header(const std::string& where, std::string_view bytes, uint64_t& epoch, size_t& length) {
  size_t nl = bytes.find('\n');
  if (nl == std::string_view::npos || nl > 80) return corrupt(where, "the journal's first line is damaged");
  std::vector<std::string> f = io::split_record(bytes.substr(0, nl));
  if (f.size() != 3 || f[0] != kKind) return corrupt(where, "not a file of kind vandrel-journal");
  if (f[1] != kRevision)
    return corrupt(where, "revision " + f[1] + " of vandrel-journal is not one this program reads; a newer program wrote it");
  if (!to_u64(f[2], epoch) || epoch == 0) return corrupt(where, "bad journal epoch");
  length = nl + 1;
  return {};
}

std::string frame(std::string_view payload) {
  std::string out;
  out.reserve(kFrameHead + payload.size());
  put_le(out, payload.size(), 4);
  put_le(out, frame_sum(std::string_view(out.data(), 4), payload), 8);
  out.append(payload);
  return out;
}

size_t scan(std::string_view bytes, size_t from, const std::function<Status(std::string_view, size_t)>& each,
            Status& error, const std::string& where) {
  size_t at = from;
  while (bytes.size() - at >= kFrameHead) {
    if (!good_frame(bytes, at)) {
      // Cutting anything but a torn append would throw away commits that were made.
      if (good_frame_after(bytes, at)) error = corrupt(where, "a damaged frame is followed by later commits");
      break;
    }
    const size_t len = static_cast<size_t>(get_le(bytes.data() + at, 4));
    std::string_view payload = bytes.substr(at + kFrameHead, len);
    error = each(payload, at);
    if (!error) return at;
    at += kFrameHead + len;
  }
  return at;
}

void KeptFile::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

namespace {
// Applies the frames of `bytes`, read from byte `from` of the journal, starting at `pos`.
Status apply_frames(const Files& f, State& st, bool& valid, const std::string& bytes, uint64_t from, size_t pos,
                    const std::function<Status(std::string_view payload, const std::string& where)>& apply) {
  Status error;
  size_t end = scan(bytes, pos, [&](std::string_view payload, size_t at) {
    return apply(payload, f.journal + " frame at byte " + std::to_string(from + at));
  }, error, f.journal);
  if (!error) {
    valid = false;
    return error;
  }
  st.end = from + end;
  st.size = from + bytes.size();
  // Bytes after the last whole frame are read again next time: a writer may have cut them and
  // appended a frame of the same length.
  st.torn = end < bytes.size();
  return {};
}
}  // namespace

bool peek(const State& st, uint64_t from, const std::function<void(std::string_view payload)>& each,
          uint64_t& next, bool in_place) {
  if (st.epoch == 0 || !st.file || st.stale || st.torn || from < st.end) return false;
  // What a commit or two adds fits the first chunk, read without taking memory.
  constexpr size_t kChunk = 4096;
  char first[kChunk];
  std::string more;
  std::string_view bytes;
  if (in_place) {
    ssize_t n = pread_some(st.file.get(), first, kChunk, from);
    if (n < 0) return false;
    bytes = std::string_view(first, static_cast<size_t>(n));
    // To its end, whatever that is now.
    if (static_cast<size_t>(n) == kChunk) {
      more.assign(first, kChunk);
      do {
        const size_t had = more.size();
        more.resize(had + kChunk);
        n = pread_some(st.file.get(), more.data() + had, kChunk, from + had);
        if (n < 0) return false;
        more.resize(had + static_cast<size_t>(n));
      } while (static_cast<size_t>(n) == kChunk);
      bytes = more;
    }
  } else {
    struct stat js;
    if (::fstat(st.file.get(), &js) != 0 || js.st_nlink == 0 || js.st_ino != st.ino || js.st_dev != st.dev)
      return false;
    const uint64_t size = static_cast<uint64_t>(js.st_size);
    if (size < from) return false;
    if (size > from && read_range(st.file.get(), from, size, more) != 0) return false;
    bytes = more;
  }
  next = from;
  if (bytes.empty()) return true;
  // Checked whole first: nothing is marked from a journal damaged further on.
  Status error;
  const size_t end = scan(bytes, 0, [](std::string_view, size_t) -> Status { return {}; }, error);
  if (!error) return false;
  for (size_t at = 0; at < end;) {
    const size_t len = static_cast<size_t>(get_le(bytes.data() + at, 4));
    each(bytes.substr(at + kFrameHead, len));
    at += kFrameHead + len;
  }
  next = from + end;
  return true;
}

Status refresh(const Files& f, State& st, bool& valid,
               const std::function<Status(const std::string& text, uint64_t& epoch)>& load,
               const std::function<Status(std::string_view payload, const std::string& where)>& apply,
               bool& missing, bool locked) {
  missing = false;
  if (!locked && valid && st.epoch != 0 && st.file && !st.stale) {
    struct stat js;
    if (::fstat(st.file.get(), &js) == 0 && js.st_nlink > 0 && js.st_ino == st.ino && js.st_dev == st.dev) {
      const uint64_t size = static_cast<uint64_t>(js.st_size);
      if (size == st.size && !st.torn) return {};
      std::string bytes;
      if (size >= st.end && read_range(st.file.get(), st.end, size, bytes) == 0)
        return apply_frames(f, st, valid, bytes, st.end, 0, apply);
    }
  }
  bool valid_before_later = true;
  // A compaction between the look at the snapshot and the look at the journal: look again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    io::Stamp now;
    if (!io::stamp_of(f.snapshot, now)) {
      if (errno == ENOENT) {
        missing = true;
        return {};
      }
      return io_error("cannot read", f.snapshot);
    }
    if (!valid || !(now == st.snapshot)) {
      std::string text, error;
      bool gone = false;
      if (!io::read_file(f.snapshot, text, error, &gone)) {
        if (gone) {
          missing = true;
          return {};
        }
        return Status::failure(ErrorKind::Io, error);
      }
      st = State{};
      uint64_t epoch = 0;
      Status s = load(text, epoch);
      if (!s) {
        valid = false;
        return s;
      }
      // A snapshot replaced while it was read is read again at the next look.
      io::Stamp after;
      if (!io::stamp_of(f.snapshot, after) || !(after == now)) now = io::Stamp{};
      st.snapshot = now;
      st.snapshot_size = text.size();
      st.epoch = epoch;
      valid = true;
    }
    if (st.epoch == 0) return {};
    struct stat js;
    if (::stat(f.journal.c_str(), &js) != 0) {
      if (errno != ENOENT) return io_error("cannot read", f.journal);
      if (st.ino != 0) {
        valid = false;  // the journal that was read is gone: start again
        continue;
      }
      // Every snapshot of an epoch is written with its journal, which is only ever replaced.
      return corrupt(f.journal, "the journal is missing");
    }
    const bool same = st.ino == js.st_ino && st.dev == js.st_dev;
    uint64_t size = static_cast<uint64_t>(js.st_size);
    if (same && (st.stale || (size == st.size && !st.torn))) return {};
    if ((same && size < st.end) || (!same && st.ino != 0 && !st.stale && st.end > 0)) {
      valid = false;  // frames that were applied were cut or replaced: read everything again
      continue;
    }
    KeptFile file;
    if (same && st.file) {
      file = std::move(st.file);
    } else {
      file = KeptFile(open_to_read(f.journal));
      if (!file) {
        if (errno == ENOENT) continue;
        return io_error("cannot read", f.journal);
      }
      struct stat os;
      if (::fstat(file.get(), &os) != 0) return io_error("cannot read", f.journal);
      if (os.st_ino != js.st_ino || os.st_dev != js.st_dev) continue;  // replaced between the two looks
      size = static_cast<uint64_t>(os.st_size);
    }
    std::string bytes;
    const uint64_t from = same ? st.end : 0;
    if (int err = read_range(file.get(), from, size, bytes); err) {
      errno = err;
      return io_error("cannot read", f.journal);
    }
    size_t pos = 0;
    if (!same) {
      uint64_t epoch = 0;
      size_t length = 0;
      // A journal is renamed into place whole: one without its first line is damaged.
      if (Status s = read_header(f.journal, bytes, epoch, length); !s) return s;
      if (epoch > st.epoch) {
        // Compacted since the snapshot was read; a snapshot that stays older is damage.
        if (!valid_before_later) return corrupt(f.journal, "the journal continues a later snapshot than " + f.snapshot);
        valid_before_later = false;
        valid = false;
        continue;
      }
      st.dev = js.st_dev;
      st.ino = js.st_ino;
      if (epoch < st.epoch) {
        st.stale = true;
        st.end = st.size = bytes.size();
        st.file.reset();
        return {};
      }
      st.stale = false;
      pos = length;
      st.end = length;
    }
    Status s = apply_frames(f, st, valid, bytes, from, pos, apply);
    if (s) st.file = std::move(file);
    return s;
  }
  return Status::failure(ErrorKind::Io, "the store kept changing while " + f.snapshot + " was read; try again");
}

Handle& Handle::operator=(Handle&& o) noexcept {
  if (this != &o) {
    close();
    fd_ = o.fd_;
    dev_ = o.dev_;
    ino_ = o.ino_;
    o.fd_ = -1;
  }
  return *this;
}

void Handle::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int Handle::open(const std::string& path, const State& st) {
  if (fd_ >= 0 && dev_ == st.dev && ino_ == st.ino) return fd_;
  close();
  fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd_ < 0) return -1;
  struct stat js;
  if (::fstat(fd_, &js) != 0) {
    const int err = errno;
    close();
    errno = err;
    return -1;
  }
  if (js.st_dev != st.dev || js.st_ino != st.ino) {
    // Replaced since it was read: the change must start again from what is there now.
    close();
    errno = ESTALE;
    return -1;
  }
  dev_ = js.st_dev;
  ino_ = js.st_ino;
  return fd_;
}

Status append(const Files& f, State& st, Handle& h, std::string_view payload, bool durable) {
  if (st.ino == 0 || st.stale) {
    std::string error;
    if (!io::write_file_atomic(f.journal, header(st.epoch), 0644, error, durable))
      return Status::failure(ErrorKind::Io, error);
    struct stat js;
    if (::stat(f.journal.c_str(), &js) != 0) return io_error("cannot read", f.journal);
    st.dev = js.st_dev;
    st.ino = js.st_ino;
    st.end = st.size = static_cast<uint64_t>(js.st_size);
    st.torn = st.stale = false;
    st.file.reset();
  }
  // The lock is held since `st` was read: the file and its length are the ones it gives.
  const int fd = h.open(f.journal, st);
  if (fd < 0) return io_error("cannot write", f.journal);
  if (st.size != st.end) {
    // What a writer that died left half-written: never a commit, cut before the next one.
    if (::ftruncate(fd, static_cast<off_t>(st.end)) != 0) return io_error("cannot cut the torn end of", f.journal);
    st.size = st.end;
    fault_point("journal.cut");
  }
  const std::string fr = frame(payload);
  // In two writes only where a test stops between them.
  const size_t half = fault_points_armed() ? fr.size() / 2 : fr.size();
  bool ok = pwrite_all(fd, std::string_view(fr).substr(0, half), static_cast<off_t>(st.end));
  if (ok && half < fr.size()) {
    fault_point("journal.half_written");
    ok = pwrite_all(fd, std::string_view(fr).substr(half), static_cast<off_t>(st.end + half));
  }
  if (ok && durable) ok = ::fdatasync(fd) == 0;
  if (!ok) {
    Status s = io_error("cannot append to", f.journal);
    if (::ftruncate(fd, static_cast<off_t>(st.end)) != 0) {
      st.size = st.end + fr.size();  // some of it may be there: cut by the next append
      st.torn = true;
    }
    return s;
  }
  st.end += fr.size();
  st.size = st.end;
  st.torn = false;
  fault_point("journal.appended");
  return {};
}

Status compact(const Files& f, State& st, const std::string& text, bool durable) {
  std::string error;
  if (!io::write_file_atomic(f.snapshot, text, 0644, error, durable, "compaction.snapshot_written"))
    return Status::failure(ErrorKind::Io, error);
  fault_point("compaction.committed");
  const uint64_t epoch = st.epoch + 1;
  State next;
  next.epoch = epoch;
  next.snapshot_size = text.size();
  io::stamp_of(f.snapshot, next.snapshot);
  // Until this lands, the old journal is of an older epoch and reads as empty.
  if (!io::write_file_atomic(f.journal, header(epoch), 0644, error, durable)) {
    next.stale = true;
    next.ino = 1;
    st = std::move(next);
    return {};
  }
  struct stat js;
  if (::stat(f.journal.c_str(), &js) == 0) {
    next.dev = js.st_dev;
    next.ino = js.st_ino;
    next.end = next.size = static_cast<uint64_t>(js.st_size);
  } else {
    next.stale = true;
    next.ino = 1;
  }
  st = std::move(next);
  return {};
}

uint64_t limit(const State& st) {
  const uint64_t l = g_limit.load();
  return l == 0 ? 0 : std::max<uint64_t>(l, st.snapshot_size);
}
uint64_t set_limit(uint64_t bytes) { return g_limit.exchange(bytes); }

}  // namespace vdstore::journal
