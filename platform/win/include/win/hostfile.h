// Host files written whole or not at all, and locks shared by the processes of a machine root.
// For the stand-ins' own stores (registry hives, clipboard, fault list, the product's repository).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

#include <functional>
#include <string>
#include <string_view>

namespace win::host {

// Writes every byte, retrying interrupted writes; false with errno set.
bool write_all(int fd, const void* data, size_t size);
// Reads a whole file; 0 or an errno value.
int read_all(const std::string& path, std::string& content);

struct AtomicWrite {
  mode_t mode = 0644;
  // fsync the file and its folder, so the new content survives the machine too.
  bool durable = true;
  // A copy that can be made again from elsewhere, written without `durable`: it takes the old
  // file's place by an exchange, then the old one is removed. A rename over a file makes the file
  // system start writing the new one out at once, which holds up the machine's other processes
  // for a moment; a copy that need not survive the machine has no use for that write.
  bool rebuildable = false;
  // Runs on the written temporary file just before it replaces the old one; false (with errno
  // set) abandons the write and leaves the old file.
  std::function<bool(int fd)> before_commit;
};

// The temporary file that write_atomic uses for `path` on this thread.
std::string temp_path_for(const std::string& path);

// Names a machine root that need not survive the machine (a test's, in a temporary folder):
// when set to 1, durable writes skip their fsync. Children inherit it with the root.
inline constexpr const char* kVolatileMachineVariable = "VD_MACHINE_VOLATILE";

// Writes beside the file, then renames over it: readers see the old file or the new one, never
// a part. Returns 0 or an errno value; on failure the old file is untouched.
int write_atomic(const std::string& path, std::string_view content, const AtomicWrite& how = {});

// What a file was when it was looked at; a file replaced by a rename or written since differs.
struct FileId {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t mtime_ns = 0;
  bool operator==(const FileId&) const = default;
};
int64_t mtime_of(const struct stat& st);
FileId id_of(const struct stat& st);
// Through a link; not `exists` when the file cannot be looked at.
FileId id_of(const std::string& path);

// An flock on a lock file (created when missing), held for the object's life.
class FileLock {
 public:
  enum Mode { Shared, Exclusive };
  // `wait` false: give up at once when another process holds it (error() is EWOULDBLOCK).
  FileLock(const std::string& path, Mode mode, bool wait = true);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool locked() const { return fd_ >= 0; }
  int error() const { return error_; }

 private:
  int fd_ = -1;
  int error_ = 0;
};

// A word in a mapped file that writers move at each change: a process that read the same value
// before knows that nothing changed, without a system call. The file is made when missing and
// lengthened when short; one that cannot be mapped leaves every question to look at the files.
class ChangeCounter {
 public:
  static constexpr uint64_t kUnknown = ~uint64_t(0);
  ChangeCounter() = default;
  ChangeCounter(const ChangeCounter&) = delete;
  ChangeCounter& operator=(const ChangeCounter&) = delete;
  ~ChangeCounter();
  // With `words` words after the counter, each moved on its own by writers of one kind of file.
  bool open(const std::string& path, size_t words = 0);
  // kUnknown when not mapped, and while a change is written (odd: begun and not ended).
  uint64_t read() const;
  // The word `i` after the counter; kUnknown when not mapped.
  uint64_t word(size_t i) const;
  void move_word(size_t i);
  // For writers that hold a lock of their own across the change: odd while they write.
  void begin();
  void end();
  // One change done, for writers that share no lock (it also ends a change that died).
  void bump();

 private:
  uint64_t* word_ = nullptr;  // the counter, then the words after it
  size_t mapped_ = 0;         // words mapped, the counter included
};

}  // namespace win::host
