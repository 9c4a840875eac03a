// Host file helpers of the store: atomic writes, the store lock, record fields.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "win/hostfile.h"

namespace vdstore {
void fault_point(const char* point);
// A test stops the store at its fault points.
bool fault_points_armed();
}

namespace vdstore::io {

// errno as text, with the host path.
std::string describe_errno(const std::string& what, const std::string& host_path, int err);

// Opens a file for reading without moving its access time: the store's reads would otherwise dirty
// the inode of a file just written, and start a file-system write for nothing. A file of another
// owner refuses the flag and is opened plainly.
int open_to_read(const std::string& host_path);
// Whole-file read; false with `error` set on failure. A missing file gives `missing` true.
bool read_file(const std::string& host_path, std::string& content, std::string& error, bool* missing = nullptr);
// read_file, also giving what the file was on disk while it was read; `known`: a look at it just
// taken, used for that when it shows a regular file. `kept`: given the file still open (read only),
// to change its attributes without looking it up again.
bool read_file_stamped(const std::string& host_path, std::string& content, std::string& error, bool& missing,
                       win::host::FileId& id, const struct stat* known = nullptr, int* kept = nullptr);
// `size` bytes from `offset`; a file that ends before them is an error.
bool read_range(const std::string& host_path, uint64_t offset, uint64_t size, std::string& content, std::string& error);
// Write beside, then rename over: the file is old or new, never between. `durable` adds the
// fsyncs that make it survive the machine; `fault` names the fault point between the two steps.
bool write_file_atomic(const std::string& host_path, std::string_view content, mode_t mode, std::string& error,
                       bool durable = true, const char* fault = nullptr);
// write_file_atomic for a view's copy of a stored version, a cache that is made again when lost:
// not flushed, and put in place without starting its write to the disk.
bool write_view_copy(const std::string& host_path, std::string_view content, mode_t mode, std::string& error);
// False on a machine root that need not survive the machine (a test's): no flushes there.
bool durable_machine();
// Flushes the file system that holds the folder.
bool sync_folder_fs(const std::string& host_path);
bool make_dirs(const std::string& host_path, std::string& error);
// Makes the file writable or read-only for everyone (a-w), keeping the other bits; `known`: what
// a look at it just gave (a link's is not used). `fd`: the file open, changed through it.
bool set_writable(const std::string& host_path, bool writable, std::string& error, const struct stat* known = nullptr,
                  int fd = -1);
bool set_mtime(const std::string& host_path, int64_t seconds, std::string& error, int fd = -1);

// Identity of a file's content on disk, to re-read only what changed; a default one matches no file.
using Stamp = win::host::FileId;
// False, with errno set and `stamp` unchanged, when the file cannot be looked at.
bool stamp_of(const std::string& host_path, Stamp& stamp);

// The store's lock file: opened once per process and kept open, locked for each change.
class LockFile {
 public:
  LockFile() = default;
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  ~LockFile();
  // Waits for the exclusive lock; false with `error` set when the file cannot be opened or locked.
  bool lock(const std::string& host_path, std::string& error);
  void unlock();

 private:
  int fd_ = -1;
};

std::string new_uuid();
// FNV-1a of `data`; continued from `from`, the sum of what came before it.
constexpr uint64_t kFnvBasis = 1469598103934665603ull;
uint64_t fnv1a(std::string_view data, uint64_t from = kFnvBasis);
std::string hex64(uint64_t value);
// The same sixteen digits, appended to `out`.
void append_hex64(std::string& out, uint64_t value);

// Records are lines of blank-separated fields; a field escapes '%', blanks, tabs, CR and LF as
// %XX, and the empty text is "%-".
std::string escape(std::string_view field);
void escape_to(std::string& out, std::string_view field);
std::string unescape(std::string_view field);
void unescape_to(std::string& out, std::string_view field);
std::vector<std::string> split_record(std::string_view line);
// The same into `out`, whose strings are used again: a reader of many lines allocates little.
void split_record(std::string_view line, std::vector<std::string>& out);

}  // namespace vdstore::io
