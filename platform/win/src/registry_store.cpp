// Hive files, their locks and the process's cache of them.
//
// A hive file (registry/<hive>.hive: hkcr, hkcu, hklm) is UTF-8 text, one item per line:
//
//   vdreg-hive 2
//   value "" sz "root's default value%00"
//   key "Software"
//   key "Software\Ulmora\Vandrel"
//   value "ProductHome" sz "C:\Ulmora%00"
//   value "Flags" dword "%01%00%00%00"
//   end
//
// The first line is the header, the last the line "end" with its line feed: a file cut short at
// any byte lacks it and is damaged. Files of version 1 (no end line) are still read, and written
// as version 2 at their next change. A `key` line names a key by its full path below the hive's root
// (names joined by backslashes) and the `value` lines after it belong to that key; value lines before
// the first key line belong to the root. A value line has the name, the type (none, sz, expand_sz,
// binary, dword, multi_sz, or a decimal number for other types) and the data bytes exactly as stored.
// Names and data are in double quotes, with %XX (two hex digits) for a byte below 0x20, from 0x7F up,
// '"' and '%', so any bytes round-trip. Blank lines and lines starting with '#' are skipped.
// Keys are written parents first, keys and values in case-insensitive name order.
//
// Every operation holds <hive>.lock with flock() (shared to read, exclusive to write) and the hive's
// mutex in this process. The tree is read again only when the file's identity (device, inode, size,
// modification time in nanoseconds) changed. A change is written to <hive>.hive.new, synced, and
// renamed over the file. Each new file gets a modification time above the one before it, so an
// identity never repeats even when the file system hands out a freed inode again within one tick
// of its clock. A file that does not parse makes the hive unusable (ERROR_BADDB) and is never written.
#include "registry_store.h"
#include "machine_internal.h"

#include "win/hostfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>
#include <string_view>
#include <tuple>
#include <vector>

namespace win::reg {
namespace {

constexpr std::string_view kHeader = "vdreg-hive 2";
constexpr std::string_view kHeaderVersion1 = "vdreg-hive 1";
constexpr std::string_view kEnd = "end";

const char* hive_name(Hive hive) {
  switch (hive) {
    case Hive::ClassesRoot: return "hkcr";
    case Hive::CurrentUser: return "hkcu";
    case Hive::LocalMachine: return "hklm";
  }
  return "unknown";
}

// ---- Text format ----

void append_quoted(std::string& out, std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  out += '"';
  for (char ch : bytes) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '%') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  out += '"';
}

const char* type_name(DWORD type) {
  switch (type) {
    case 0: return "none";
    case 1: return "sz";
    case 2: return "expand_sz";
    case 3: return "binary";
    case 4: return "dword";
    case 7: return "multi_sz";
    default: return nullptr;
  }
}

void format_values(std::string& out, const Key& key) {
  for (const auto& [name, value] : key.values) {
    out += "value ";
    append_quoted(out, name);
    out += ' ';
    const char* t = type_name(value.type);
    out += t ? std::string(t) : std::to_string(value.type);
    out += ' ';
    append_quoted(out, value.data);
    out += '\n';
  }
}

// Parents first, each key's subkeys in name order, walked with a stack of its own.
void format_keys(std::string& out, const Key& root) {
  struct Level {
    Key::SubkeyMap::const_iterator next, end;
    size_t path_length;  // of `path` up to this level's parent
  };
  std::string path;
  std::vector<Level> stack{{root.subkeys.begin(), root.subkeys.end(), 0}};
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.end) {
      stack.pop_back();
      continue;
    }
    const auto& [name, sub] = *level.next++;
    path.resize(level.path_length);
    if (!path.empty()) path += '\\';
    path += name;
    out += "key ";
    append_quoted(out, path);
    out += '\n';
    format_values(out, *sub);
    stack.push_back({sub->subkeys.begin(), sub->subkeys.end(), path.size()});
  }
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads one quoted item at `pos` (skipping one blank before it); false when malformed.
bool read_quoted(std::string_view line, size_t& pos, std::string& out) {
  if (pos < line.size() && line[pos] == ' ') ++pos;
  if (pos >= line.size() || line[pos] != '"') return false;
  out.clear();
  for (++pos; pos < line.size(); ++pos) {
    char c = line[pos];
    if (c == '"') {
      ++pos;
      return true;
    }
    if (c == '%') {
      if (pos + 2 >= line.size()) return false;
      int hi = hex_digit(line[pos + 1]), lo = hex_digit(line[pos + 2]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      pos += 2;
    } else {
      out += c;
    }
  }
  return false;
}

bool read_word(std::string_view line, size_t& pos, std::string& out) {
  if (pos < line.size() && line[pos] == ' ') ++pos;
  size_t end = line.find(' ', pos);
  if (end == std::string_view::npos) end = line.size();
  out.assign(line.substr(pos, end - pos));
  pos = end;
  return !out.empty();
}

bool parse_type(const std::string& word, DWORD& type) {
  for (DWORD t : {0u, 1u, 2u, 3u, 4u, 7u}) {
    if (word == type_name(t)) {
      type = t;
      return true;
    }
  }
  if (word.empty() || word.size() > 10 || !std::all_of(word.begin(), word.end(), [](char c) {
        return c >= '0' && c <= '9';
      }))
    return false;
  unsigned long long v = std::stoull(word);
  if (v > 0xFFFFFFFFull) return false;
  type = static_cast<DWORD>(v);
  return true;
}

// ---- Files ----

using host::FileId;
using host::id_of;
using host::mtime_of;

// A file descriptor that closes itself.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    close();
    fd_ = fd;
  }
  // Closes now, reporting the close's own failure.
  bool close() {
    int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

LONG write_error(int err) {
  switch (err) {
    case ENOSPC: case EDQUOT: return ERROR_DISK_FULL;
    case EACCES: case EPERM: case EROFS: return ERROR_ACCESS_DENIED;
    default: return ERROR_CANTWRITE;
  }
}

// The one line on stderr for a damaged hive file, once per process for each damaged version of it.
void report_damaged(const std::string& file, const FileId& id, size_t line, const std::string& reason) {
  static std::mutex* mutex = new std::mutex;
  static auto* reported = new std::set<std::tuple<std::string, dev_t, ino_t, off_t, int64_t>>;
  std::lock_guard<std::mutex> guard(*mutex);
  if (!reported->emplace(file, id.dev, id.ino, id.size, id.mtime_ns).second) return;
  std::fprintf(stderr, "registry: %s:%zu: %s; the hive is unusable and left as it is\n", file.c_str(), line,
               reason.c_str());
}

}  // namespace

// ---- Cache ----

struct HiveState {
  std::mutex mutex;
  std::string folder;  // the registry folder that the rest belongs to
  Fd lock;
  bool valid = false;
  FileId id;
  LONG damaged = ERROR_SUCCESS;
  std::unique_ptr<Key> root;

  void drop() {
    valid = false;
    root.reset();
  }
};

std::string hive_file(Hive hive) { return registry_folder() + "/" + hive_name(hive) + ".hive"; }

namespace {
size_t utf16_length(std::string_view name) { return utf8_to_utf16(name).size(); }
}  // namespace

bool key_name_fits(std::string_view name) {
  return !name.empty() && name.size() <= 4 * kMaxKeyNameChars && name.find('\\') == std::string_view::npos &&
         utf16_length(name) <= kMaxKeyNameChars;
}

bool value_name_fits(std::string_view name) {
  return name.size() <= 4 * kMaxValueNameChars && utf16_length(name) <= kMaxValueNameChars;
}

Key::~Key() {
  std::vector<std::unique_ptr<Key>> pending;
  auto take_subkeys = [&pending](Key& key) {
    for (auto& entry : key.subkeys) pending.push_back(std::move(entry.second));
    key.subkeys.clear();
  };
  take_subkeys(*this);
  while (!pending.empty()) {
    std::unique_ptr<Key> key = std::move(pending.back());
    pending.pop_back();
    take_subkeys(*key);
  }
}

std::string format_hive(const Key& root) {
  std::string out(kHeader);
  out += '\n';
  format_values(out, root);
  format_keys(out, root);
  out += kEnd;
  out += '\n';
  return out;
}

bool parse_hive(const std::string& text, Key& root, size_t& error_line, std::string& error) {
  size_t line_no = 0, pos = 0;
  Key* current = &root;
  bool header = false, version1 = false, ended = false;
  std::string name, word, data;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    const bool has_feed = end != std::string::npos;
    if (!has_feed) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    ++line_no;
    error_line = line_no;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!header) {
      version1 = line == kHeaderVersion1;
      if (line != kHeader && !version1) {
        error = "not a hive file (the first line is not \"" + std::string(kHeader) + "\")";
        return false;
      }
      header = true;
      continue;
    }
    if (ended) {
      error = "text after the end line";
      return false;
    }
    if (!version1 && line == kEnd) {
      if (!has_feed) {
        error = "cut short (the end line has no line feed)";
        return false;
      }
      ended = true;
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    size_t at = 0;
    read_word(line, at, word);
    if (word == "key") {
      if (!read_quoted(line, at, name) || at != line.size()) {
        error = "malformed key line";
        return false;
      }
      current = &root;
      size_t start = 0, depth = 0;
      while (true) {
        size_t sep = name.find('\\', start);
        std::string part = name.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
        if (part.empty()) {
          error = "empty key name in a key path";
          return false;
        }
        if (!key_name_fits(part)) {
          error = "key name longer than " + std::to_string(kMaxKeyNameChars) + " characters";
          return false;
        }
        if (++depth > kMaxKeyDepth) {
          error = "key nested deeper than " + std::to_string(kMaxKeyDepth) + " levels";
          return false;
        }
        auto& slot = current->subkeys[part];
        if (!slot) slot = std::make_unique<Key>();
        current = slot.get();
        if (sep == std::string::npos) break;
        start = sep + 1;
      }
    } else if (word == "value") {
      DWORD type = 0;
      if (!read_quoted(line, at, name) || !read_word(line, at, word) || !parse_type(word, type) ||
          !read_quoted(line, at, data) || at != line.size()) {
        error = "malformed value line";
        return false;
      }
      if (!value_name_fits(name)) {
        error = "value name longer than " + std::to_string(kMaxValueNameChars) + " characters";
        return false;
      }
      if (!current->values.emplace(name, Value{type, data}).second) {
        error = "value \"" + name + "\" listed twice in one key";
        return false;
      }
    } else {
      error = "unknown line";
      return false;
    }
  }
  if (!header) {
    error_line = std::max<size_t>(line_no, 1);
    error = "empty file (no header line)";
    return false;
  }
  if (!version1 && !ended) {
    error_line = line_no + 1;
    error = "cut short (no end line)";
    return false;
  }
  return true;
}

namespace {
HiveState& state_of(Hive hive) {
  // Lives until exit, also for calls made while the process ends.
  static HiveState* states = new HiveState[3];
  return states[static_cast<int>(hive)];
}

// Brings the cached tree up to date with the file; the file lock is held.
LONG refresh(HiveState& s, const std::string& file) {
  struct stat st;
  FileId now;
  if (::stat(file.c_str(), &st) == 0) {
    now = id_of(st);
  } else if (errno != ENOENT) {
    return ERROR_CANTREAD;
  }
  if (s.valid && s.id == now) return s.damaged;
  s.drop();
  auto root = std::make_unique<Key>();
  LONG damaged = ERROR_SUCCESS;
  if (now.exists) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
      if (errno != ENOENT) return ERROR_CANTREAD;
      now = FileId{};  // removed by hand between the two looks
    } else {
      if (::fstat(fd.get(), &st) != 0) return ERROR_CANTREAD;
      now = id_of(st);
      std::string text;
      char buf[65536];
      for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
          if (errno == EINTR) continue;
          return ERROR_CANTREAD;
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
      }
      size_t line = 0;
      std::string reason;
      if (!parse_hive(text, *root, line, reason)) {
        report_damaged(file, now, line, reason);
        damaged = ERROR_BADDB;
        root = std::make_unique<Key>();
      }
    }
  }
  s.root = std::move(root);
  s.id = now;
  s.damaged = damaged;
  s.valid = true;
  return damaged;
}

}  // namespace

HiveOperation::FileLock::~FileLock() {
  if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

bool HiveOperation::FileLock::lock(int fd, bool exclusive) {
  int rc;
  do {
    rc = ::flock(fd, exclusive ? LOCK_EX : LOCK_SH);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) fd_ = fd;
  return rc == 0;
}

HiveOperation::HiveOperation(Hive hive, Mode mode)
    : state_(state_of(hive)), guard_(state_.mutex), mode_(mode) {
  HiveState& s = state_;
  std::string folder = registry_folder();
  file_ = folder + "/" + hive_name(hive) + ".hive";
  if (folder != s.folder) {  // another machine root: nothing cached belongs to it
    s.drop();
    s.lock.close();
    s.folder = folder;
  }
  // A hive is replaced whole by a rename, so a reader sees it before or after any write: only a
  // write, which reads, changes and replaces it, holds the file lock.
  if (mode == Write) {
    if (s.lock.get() < 0) {
      std::string lock_path = folder + "/" + hive_name(hive) + ".lock";
      int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
      if (fd < 0) {
        status_ = ERROR_CANTOPEN;
        return;
      }
      s.lock.reset(fd);
    }
    if (!file_lock_.lock(s.lock.get(), true)) {
      status_ = ERROR_CANTREAD;
      return;
    }
  }
  status_ = refresh(s, file_);
}

HiveOperation::~HiveOperation() {
  // A write that did not finish may have left the tree half changed.
  if (mode_ == Write && !committed_ && status_ == ERROR_SUCCESS) state_.drop();
}

Key& HiveOperation::root() { return *state_.root; }

LONG HiveOperation::commit(bool changed) {
  HiveState& s = state_;
  if (mode_ != Write || status_ != ERROR_SUCCESS) return ERROR_INVALID_FUNCTION;
  if (!changed) {
    committed_ = true;
    return ERROR_SUCCESS;
  }
  std::string text = format_hive(*s.root);
  struct stat st;
  host::AtomicWrite how;
  how.mode = 0666;
  // A modification time above the last one keeps every version's identity distinct.
  how.before_commit = [&](int fd) {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    int64_t want = std::max<int64_t>(static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec,
                                     s.id.exists ? s.id.mtime_ns + 1 : 0);
    for (int64_t step : {int64_t{0}, int64_t{1000000000}}) {  // the second try for coarse file systems
      int64_t t = want + step;
      struct timespec times[2] = {{UTIME_OMIT, UTIME_OMIT}, {static_cast<time_t>(t / 1000000000), t % 1000000000}};
      if (::futimens(fd, times) != 0 || ::fstat(fd, &st) != 0) return false;
      if (!s.id.exists || mtime_of(st) > s.id.mtime_ns) break;
    }
    return true;
  };
  if (int err = host::write_atomic(file_, text, how)) return write_error(err);
  note_machine_change();
  s.id = id_of(st);
  committed_ = true;
  return ERROR_SUCCESS;
}

}  // namespace win::reg
