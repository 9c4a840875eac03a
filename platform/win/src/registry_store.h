// The registry's hives: a tree per hive, cached in the process and kept in step with the hive's file
// under the machine root. Internal to the platform library.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "win/machine.h"
#include "win/wintypes.h"

namespace win::reg {

enum class Hive { ClassesRoot = 0, CurrentUser = 1, LocalMachine = 2 };

struct Value {
  DWORD type = 0;
  std::string data;
};

// Windows' limits: a key name of at most 255 characters, a value name of at most 16383, keys at
// most 512 levels below a hive's root (characters as UTF-16 units, as Windows counts them).
inline constexpr size_t kMaxKeyNameChars = 255;
inline constexpr size_t kMaxValueNameChars = 16383;
inline constexpr size_t kMaxKeyDepth = 512;
bool key_name_fits(std::string_view name);
bool value_name_fits(std::string_view name);

// Names are the map keys, in the case they were created with; they compare without regard to case.
struct Key {
  using SubkeyMap = std::map<std::string, std::unique_ptr<Key>, ILess>;
  Key() = default;
  // Takes the tree apart level by level, so that no depth can overflow the stack.
  ~Key();
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;

  std::map<std::string, Value, ILess> values;
  SubkeyMap subkeys;
};

// Host path of a hive's file.
std::string hive_file(Hive hive);

struct HiveState;

// One operation on a hive: holds the process's hive mutex and the hive's file lock (shared for
// reading, exclusive for writing) for its lifetime, with the tree brought up to date from the file.
// A writing operation changes root() and then calls commit(); one that ends without a successful
// commit() drops the cached tree, so a half-made change is never seen.
class HiveOperation {
 public:
  enum Mode { Read, Write };
  HiveOperation(Hive hive, Mode mode);
  ~HiveOperation();
  HiveOperation(const HiveOperation&) = delete;
  HiveOperation& operator=(const HiveOperation&) = delete;

  // ERROR_SUCCESS, or why the hive cannot be used (ERROR_BADDB for a file that does not parse).
  LONG status() const { return status_; }
  Key& root();
  // Writes the tree back to the file when `changed` (write-temp, fsync, rename).
  LONG commit(bool changed);

 private:
  // flock() on a hive's lock file, held until destruction.
  class FileLock {
   public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool lock(int fd, bool exclusive);

   private:
    int fd_ = -1;
  };

  HiveState& state_;
  std::unique_lock<std::mutex> guard_;
  FileLock file_lock_;  // released before guard_
  Mode mode_;
  std::string file_;
  bool committed_ = false;
  LONG status_ = ERROR_SUCCESS;
};

// The text of a hive file for a tree, and back; parse_hive gives false with the line and reason.
std::string format_hive(const Key& root);
bool parse_hive(const std::string& text, Key& root, size_t& error_line, std::string& error);

}  // namespace win::reg
