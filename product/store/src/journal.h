// A record file kept as a snapshot plus an append-only journal of framed, checksummed records,
// and the words beside the change counter. The record texts themselves are in records.cpp. Internal.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "fileio.h"
#include "vdstore/result.h"
#include "win/hostfile.h"

namespace vdstore::journal {

// "vandrel-journal 1 <epoch>\n": the journal continues the snapshot of that epoch.
std::string header(uint64_t epoch);
// The header of `bytes`: its epoch and length, or why it is not one this program reads.
Status read_header(const std::string& where, std::string_view bytes, uint64_t& epoch, size_t& length);
// One frame: payload length (4 bytes), FNV-1a of length and payload (8 bytes), payload; little-endian.
std::string frame(std::string_view payload);
inline constexpr size_t kFrameHead = 12;
inline constexpr size_t kMaxFrame = size_t(1) << 30;
// Calls `each` for every whole frame of `bytes` from `from` with a good checksum and stops at
// the first that is not; returns the end of the last frame passed. A bad frame is a torn tail
// (an append that died) unless a good frame follows it: that is damage, set in `error` naming
// `where`. Stops at the first error `each` returns.
size_t scan(std::string_view bytes, size_t from, const std::function<Status(std::string_view, size_t)>& each,
            Status& error, const std::string& where = "the journal");
// Where the run of zeros that ends `bytes` starts, not before `from`: a journal's free end.
size_t zeros_from(std::string_view bytes, size_t from);
// A repository's journal keeps this many zeros, written and flushed, after its last frame: a
// commit then overwrites bytes the file already has, and its flush need not record a new length.
inline constexpr uint64_t kTail = 64 * 1024;

// A descriptor that closes itself; moves, never copies.
class KeptFile {
 public:
  KeptFile() = default;
  explicit KeptFile(int fd) : fd_(fd) {}
  KeptFile(KeptFile&& o) noexcept : fd_(o.release()) {}
  KeptFile& operator=(KeptFile&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  KeptFile(const KeptFile&) = delete;
  KeptFile& operator=(const KeptFile&) = delete;
  ~KeptFile() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset(int fd = -1);

 private:
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  int fd_ = -1;
};

// What a process has read of one snapshot and its journal.
struct State {
  io::Stamp snapshot;  // the snapshot file read
  uint64_t snapshot_size = 0;
  uint64_t epoch = 0;  // the snapshot's; 0: a former revision, which has no journal
  dev_t dev = 0;       // the journal file read; ino 0: none
  ino_t ino = 0;
  uint64_t end = 0;    // frames applied up to here
  uint64_t size = 0;   // bytes of the journal seen
  bool torn = false;   // bytes after `end` that are no whole frame
  uint64_t dirty = 0;  // where the bytes after `end` that are not zero end (`end` when none)
  bool stale = false;  // the journal of an older epoch: its frames are in the snapshot
  // The journal read, kept open: while it is still the one in place (a compaction replaces it,
  // which leaves this one without a name), what is new is read from it without looking up
  // either file.
  KeptFile file;
  // The last frame appended, written but not yet flushed: `size` bytes from `at` (0: none).
  struct Unflushed {
    uint64_t at = 0;
    size_t size = 0;
  } unflushed;
};

struct Files {
  std::string snapshot, journal;
  uint64_t tail = 0;  // the zeros kept after the last frame (0: the journal just grows)
};

// Brings `st` up to what is on disk. `load` parses a snapshot text and gives its epoch (the
// caller's data starts again from it); `apply` applies one frame's payload. `valid`: the data
// holds what `st` says. A missing snapshot sets `missing`. `locked`: the caller holds the store's
// lock to append; it then looks at both files, since it must write after exactly what is there
// (a snapshot renamed in by a compaction that died before replacing the journal). A reader
// without it may take the kept journal while it is in place: until it is replaced, any newer
// snapshot holds only the frames in it.
Status refresh(const Files& f, State& st, bool& valid,
               const std::function<Status(const std::string& text, uint64_t& epoch)>& load,
               const std::function<Status(std::string_view payload, const std::string& where)>& apply,
               bool& missing, bool locked = true);

// Reads what was appended to the kept journal of `st` past byte `from` without applying it: calls
// `each` for every whole frame and sets `next` after the last. False, having called nothing, when
// the kept journal is no longer the one in place, cannot be read or is damaged: the caller then
// refreshes, which says why.
// `in_place`: the caller knows the kept journal is still in place, and it is not looked at.
bool peek(const State& st, uint64_t from, const std::function<void(std::string_view payload)>& each,
          uint64_t& next, bool in_place = false);

// The journal file kept open by its writer between commits; it follows the file that `State`
// names, and is opened again when that is another one.
class Handle {
 public:
  Handle() = default;
  Handle(Handle&& o) noexcept : fd_(o.fd_), dev_(o.dev_), ino_(o.ino_) { o.fd_ = -1; }
  Handle& operator=(Handle&& o) noexcept;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { close(); }
  // An fd open for writing on the journal `st` read; -1 with errno set.
  int open(const std::string& path, const State& st);
  void close();

 private:
  int fd_ = -1;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

// Writes one frame at the end of the frames, over a torn end if there is one (and zeros over the
// rest of it). Needs a `st` refreshed under the store's lock and an epoch above 0. `durable`:
// flushed before it returns; with `later`, only started to the disk, and flushed by settle(),
// which the writer must call before it lets go of the lock or reports the change.
Status append(const Files& f, State& st, Handle& h, std::string_view payload, bool durable, bool later = false);
// Flushes the frame that append() left to flush, if any. When that fails, the frame is no commit:
// it is zeroed (or cut) and `st` ends before it again.
Status settle(const Files& f, State& st, Handle& h);

// Writes `text` (the snapshot of epoch st.epoch + 1) by write-then-rename, then an empty journal
// of that epoch (with its free end).
Status compact(const Files& f, State& st, const std::string& text, bool durable);

// Past this, the journal is folded into a new snapshot.
uint64_t limit(const State& st);
uint64_t set_limit(uint64_t bytes);

// The store's change counter is the platform's (see ChangeCounter), with words after it in the
// same file, one for each kind of store file that is rewritten whole by a rename: a change that
// rewrites one moves its word, so a reader that finds the word where it was when it last read such
// a file knows that none was rewritten since, without looking. A file of the counter alone (the
// former layout) is lengthened, never cut.
using Counter = win::host::ChangeCounter;
struct Moves {
  // Journals: moved before any repository's journal is replaced, so that a reader that finds it
  // where it was knows the journal it keeps open is still the one in place.
  enum Kind : size_t { Catalog = 0, Journals = 1 };
  static constexpr size_t kKinds = 2;
  static constexpr size_t kWords = 7;  // room for seven kinds: a file of 64 bytes
  static constexpr uint64_t kUnknown = Counter::kUnknown;
};

}  // namespace vdstore::journal
