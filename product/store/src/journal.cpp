// Snapshots and their journals on disk: reading what is new, appending a frame, compaction, and
// the words beside the change counter. The layout of the files is described in records.cpp.
#include "journal.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "common.h"

namespace vdstore::journal {

namespace {

constexpr const char* kKind = "vandrel-journal";
constexpr const char* kRevision = "1";

uint64_t frame_sum(std::string_view head_len, std::string_view payload) {
  return io::fnv1a(payload, io::fnv1a(head_len));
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
    const ssize_t n = pread_some(fd, out.data() + done, out.size() - done, from + done);
    if (n < 0) return errno;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  out.resize(done);
  return 0;
}

constexpr uint64_t kToTheEnd = ~uint64_t(0);

// What a commit or two appends fits the first read of what is new; the free end after it ends
// the reading. Small: a reader wakes with cold caches after the writer's flush, and every byte
// read is a line fetched twice, from the file's page and into the reader's room.
constexpr size_t kFirstRead = 512;

// Walks the frames of `bytes` from `at` by their lengths alone, as far as they lie whole in it:
// stops at a frame head of zeros (the free end; `free_end` is set) or where the next head or frame
// runs past `bytes`, whose end that would be is `need` (0: a length no frame has).
size_t walk(std::string_view bytes, size_t at, bool& free_end, size_t& need) {
  free_end = false;
  need = 0;
  while (bytes.size() - at >= kFrameHead) {
    if (bytes.substr(at, kFrameHead).find_first_not_of('\0') == std::string_view::npos) {
      free_end = true;
      return at;
    }
    const uint64_t len = get_le(bytes.data() + at, 4);
    if (len > kMaxFrame) return at;
    if (bytes.size() - at - kFrameHead < len) {
      need = at + kFrameHead + static_cast<size_t>(len);
      return at;
    }
    at += kFrameHead + static_cast<size_t>(len);
  }
  need = at + kFrameHead;
  return at;
}

// Reads an open journal from `from` (and before `to`) as far as its frames' lengths lead: up to a
// frame head of zeros, the free end (`free_end`: `out` stops there and the rest is taken to be
// zeros), or else to the file's end. Most commits leave a few hundred bytes before a free end of
// many KiB: only what the frames need is read.
int read_frames(int fd, uint64_t from, uint64_t to, std::string& out, bool& free_end) {
  constexpr size_t kChunk = kFirstRead;
  out.clear();
  free_end = false;
  bool eof = false;
  auto fill = [&](size_t want) -> int {
    while (!eof && out.size() < want) {
      // At most doubling what was read: a damaged length never asks for more than the file has.
      size_t ask = std::min(std::max(want - out.size(), kChunk), std::max(out.size(), kChunk));
      if (to != kToTheEnd) ask = static_cast<size_t>(std::min<uint64_t>(ask, to - from - out.size()));
      if (ask == 0) break;
      const size_t had = out.size();
      out.resize(had + ask);
      const ssize_t n = pread_some(fd, out.data() + had, ask, from + had);
      out.resize(had + static_cast<size_t>(std::max<ssize_t>(n, 0)));
      if (n < 0) return errno;
      if (n == 0) eof = true;
    }
    return 0;
  };
  for (size_t at = 0;;) {
    size_t need = 0;
    at = walk(out, at, free_end, need);
    if (free_end) {
      out.resize(at);
      return 0;
    }
    if (need == 0) break;
    if (int err = fill(need)) return err;
    if (out.size() < need) break;
  }
  // No free end: what follows is judged whole, up to the file's end.
  return fill(to == kToTheEnd ? SIZE_MAX : static_cast<size_t>(to - from));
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
// make a frame look as if it ran past the end). A head of zeros is no good frame (an empty
// frame's checksum is not 0), so none starts in the zeros that end `bytes`: a journal's free end
// is not searched.
bool good_frame_after(std::string_view bytes, size_t at) {
  const size_t last = zeros_from(bytes, at + 1);
  for (size_t q = at + 1; q < last && q + kFrameHead <= bytes.size(); ++q)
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

namespace {
// scan(), for a caller whose `each` is known here.
template <class Each>
size_t scan_frames(std::string_view bytes, size_t from, Each&& each, Status& error, std::string_view where) {
  size_t at = from;
  while (bytes.size() - at >= kFrameHead) {
    if (!good_frame(bytes, at)) {
      // Cutting anything but a torn append would throw away commits that were made.
      if (good_frame_after(bytes, at))
        error = corrupt(std::string(where), "a damaged frame is followed by later commits");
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
}  // namespace

size_t scan(std::string_view bytes, size_t from, const std::function<Status(std::string_view, size_t)>& each,
            Status& error, const std::string& where) {
  return scan_frames(bytes, from, each, error, where);
}

size_t zeros_from(std::string_view bytes, size_t from) {
  size_t n = bytes.size();
  // Eight bytes at a time: the free end is tens of KiB.
  while (n >= from + 8) {
    uint64_t w;
    std::memcpy(&w, bytes.data() + n - 8, 8);
    if (w != 0) break;
    n -= 8;
  }
  while (n > from && bytes[n - 1] == 0) --n;
  return n;
}

void KeptFile::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

namespace {
// Applies the frames of `bytes`, read from byte `from` of the journal, starting at `pos`. `size`:
// the journal's length; when `bytes` end before it, they end at its free end.
Status apply_frames(const Files& f, State& st, bool& valid, const std::string& bytes, uint64_t from, size_t pos,
                    uint64_t size,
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
  st.size = size;
  // Past the bytes read, the rest is zeros; a bad frame before them may reach into it, and all of
  // it is overwritten by the next writer.
  const bool whole = from + bytes.size() >= size;
  st.dirty = whole ? from + zeros_from(bytes, end) : end < bytes.size() ? size : st.end;
  // Bytes after the last whole frame are read again next time: a writer may have written a frame
  // of the same length over them.
  st.torn = st.dirty > st.end;
  return {};
}
}  // namespace

bool peek(const State& st, uint64_t from, const std::function<void(std::string_view payload)>& each,
          uint64_t& next, bool in_place) {
  if (st.epoch == 0 || !st.file || st.stale || st.torn || from < st.end) return false;
  // The first read takes no memory.
  constexpr size_t kChunk = kFirstRead;
  char first[kChunk];
  uint64_t size = kToTheEnd;  // in place: to its end, whatever that is now
  if (!in_place) {
    struct stat js;
    if (::fstat(st.file.get(), &js) != 0 || js.st_nlink == 0 || js.st_ino != st.ino || js.st_dev != st.dev)
      return false;
    size = static_cast<uint64_t>(js.st_size);
    if (size < from) return false;
  }
  const size_t ask = static_cast<size_t>(std::min<uint64_t>(kChunk, size - from));
  const ssize_t n = ask ? pread_some(st.file.get(), first, ask, from) : 0;
  if (n < 0) return false;
  std::string_view bytes(first, static_cast<size_t>(n));
  std::string more;
  bool free_end = false;
  size_t need = 0;
  const size_t stop = walk(bytes, 0, free_end, need);
  if (free_end) {
    bytes = bytes.substr(0, stop);
  } else if (static_cast<size_t>(n) == kChunk && size - from > kChunk) {
    if (read_frames(st.file.get(), from, size, more, free_end) != 0) return false;
    bytes = more;
  }
  next = from;
  if (bytes.empty()) return true;
  // Checked whole first: nothing is marked from a journal damaged further on.
  Status error;
  const size_t end = scan_frames(bytes, 0, [](std::string_view, size_t) { return Status(); }, error, "the journal");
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
      // A free end after the frames may hold new ones: its length says nothing.
      if (size == st.size && size == st.end) return {};
      std::string bytes;
      bool free_end = false;
      if (size >= st.end && read_frames(st.file.get(), st.end, size, bytes, free_end) == 0)
        return apply_frames(f, st, valid, bytes, st.end, 0, size, apply);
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
    if (same && (st.stale || (size == st.size && size == st.end))) return {};
    if ((same && size < st.end) || (!same && st.ino != 0 && !st.stale && st.end > 0)) {
      valid = false;  // frames that were applied were cut or replaced: read everything again
      continue;
    }
    KeptFile file;
    if (same && st.file) {
      file = std::move(st.file);
    } else {
      file = KeptFile(io::open_to_read(f.journal));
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
        st.end = st.size = st.dirty = bytes.size();
        st.file.reset();
        return {};
      }
      st.stale = false;
      pos = length;
      st.end = length;
    }
    // A writer must know exactly what it overwrites: everything after the frames is read.
    Status s = apply_frames(f, st, valid, bytes, from, pos, from + bytes.size(), apply);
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

namespace {
// A journal of `epoch` with no frame yet.
std::string empty_journal(const Files& f, uint64_t epoch) {
  std::string text = header(epoch);
  text.resize(text.size() + f.tail, '\0');
  return text;
}

// Writes `data` at `at`, in two writes only where a test stops between them.
bool write_stopping(int fd, std::string_view data, uint64_t at, const char* point) {
  const size_t half = fault_points_armed() ? data.size() / 2 : data.size();
  bool ok = pwrite_all(fd, data.substr(0, half), static_cast<off_t>(at));
  if (ok && half < data.size()) {
    fault_point(point);
    ok = pwrite_all(fd, data.substr(half), static_cast<off_t>(at + half));
  }
  return ok;
}
}  // namespace

namespace {
// `size` bytes written at st.end that are no commit after all: some of them may be there, and are
// zeroed (cut, without a free end), else the next writer overwrites them.
Status undo_write(const Files& f, State& st, int fd, size_t size, const char* what) {
  Status s = io_error(what, f.journal);
  const bool undone = f.tail ? pwrite_all(fd, std::string(size, '\0'), static_cast<off_t>(st.end))
                             : ::ftruncate(fd, static_cast<off_t>(st.end)) == 0;
  if (undone) {
    st.dirty = st.end;
    if (!f.tail) st.size = st.end;
  } else {
    st.dirty = std::max(st.dirty, st.end + size);
    st.size = std::max(st.size, st.dirty);
  }
  st.torn = st.dirty > st.end;
  return s;
}
}  // namespace

Status append(const Files& f, State& st, Handle& h, std::string_view payload, bool durable, bool later) {
  // One frame at a time is left to flush.
  if (Status s = settle(f, st, h); !s) return s;
  if (st.ino == 0 || st.stale) {
    std::string error;
    const std::string text = empty_journal(f, st.epoch);
    if (!io::write_file_atomic(f.journal, text, 0644, error, durable)) return Status::failure(ErrorKind::Io, error);
    struct stat js;
    if (::stat(f.journal.c_str(), &js) != 0) return io_error("cannot read", f.journal);
    st.dev = js.st_dev;
    st.ino = js.st_ino;
    st.size = static_cast<uint64_t>(js.st_size);
    st.end = st.dirty = text.size() - f.tail;
    st.torn = st.stale = false;
    st.file.reset();
  }
  // The lock is held since `st` was read: the file and its length are the ones it gives.
  const int fd = h.open(f.journal, st);
  if (fd < 0) return io_error("cannot write", f.journal);
  // What a writer that died left half-written is never a commit: the frame goes over it, and
  // zeros over what the frame does not cover, in the same write, so that no later reader can take
  // what is left of it for a frame.
  std::string data = frame(payload);
  const size_t length = data.size();
  if (st.dirty > st.end + length) data.resize(static_cast<size_t>(st.dirty - st.end), '\0');
  if (f.tail && st.end + data.size() > st.size) {
    // A new free end, flushed once: the commits after it overwrite its zeros.
    const uint64_t size = st.end + data.size() + f.tail;
    const std::string zeros(size - st.size, '\0');
    if (!write_stopping(fd, zeros, st.size, "journal.growing") || (durable && ::fdatasync(fd) != 0))
      return io_error("cannot lengthen", f.journal);
    st.size = size;
  }
  bool ok = write_stopping(fd, data, st.end, "journal.half_written");
  if (ok && durable && later) {
    // The disk starts writing it now; settle() waits for it and flushes.
    (void)::sync_file_range(fd, static_cast<off64_t>(st.end), static_cast<off64_t>(data.size()), SYNC_FILE_RANGE_WRITE);
    st.unflushed = {st.end, data.size()};
  } else if (ok && durable) {
    ok = ::fdatasync(fd) == 0;
  }
  if (!ok) return undo_write(f, st, fd, data.size(), "cannot append to");
  st.size = std::max(st.size, st.end + data.size());
  st.end += length;
  st.dirty = st.end;
  st.torn = false;
  fault_point("journal.appended");
  return {};
}

Status settle(const Files& f, State& st, Handle& h) {
  if (st.unflushed.size == 0) return {};
  const State::Unflushed u = st.unflushed;
  st.unflushed = {};
  const int fd = h.open(f.journal, st);
  if (fd >= 0 && ::fdatasync(fd) == 0) return {};
  // Never a commit that failed.
  st.end = u.at;
  if (fd < 0) {
    st.dirty = std::max(st.dirty, u.at + u.size);
    st.torn = true;
    return io_error("cannot append to", f.journal);
  }
  return undo_write(f, st, fd, u.size, "cannot append to");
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
  const std::string empty = empty_journal(f, epoch);
  if (!io::write_file_atomic(f.journal, empty, 0644, error, durable)) {
    next.stale = true;
    next.ino = 1;
    st = std::move(next);
    return {};
  }
  struct stat js;
  if (::stat(f.journal.c_str(), &js) == 0) {
    next.dev = js.st_dev;
    next.ino = js.st_ino;
    next.size = static_cast<uint64_t>(js.st_size);
    next.end = next.dirty = empty.size() - f.tail;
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
