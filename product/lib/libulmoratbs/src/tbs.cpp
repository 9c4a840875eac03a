#include "tbs/tbs.h"

#include <sys/stat.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "ks/imsg.h"
#include "tbs/product.h"
#include "vdstore/installation.h"
#include "win/hostfile.h"
#include "win/machine.h"
#include "win/winfile.h"
#include "win/winreg.h"

extern "C" const tbs_uuid_t TBS_UUID_NULL = {};

namespace ulmoratbs {

namespace {

// The product home, looked for once per exported call, and asked of the registry again only
// when the machine changed.
struct Home {
  uint64_t asked_in = 0;
  uint64_t changes = win::host::ChangeCounter::kUnknown;
  uint64_t root_serial = 0;
  std::string home;
  uint64_t serial = 0;  // moves with the home's text
};

const std::string& product_home(Home& h) {
  const uint64_t now_scope = win::CallScope::current();
  if (now_scope != 0 && now_scope == h.asked_in) return h.home;
  const auto [scope, root, changes, root_serial] = win::look_at_machine();
  h.asked_in = scope;
  if (changes != win::host::ChangeCounter::kUnknown && changes == h.changes && root_serial == h.root_serial)
    return h.home;
  std::string home = vdstore::installed_product_home();
  if (h.serial == 0 || home != h.home) {
    h.home = std::move(home);
    ++h.serial;
  }
  h.changes = changes;
  h.root_serial = root_serial;
  return h.home;
}

// What lstat says of a file, down to a change of its attributes (ctime).
struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  mode_t mode = 0;
  off_t size = 0;
  int64_t mtime_ns = 0, ctime_ns = 0;
  bool operator==(const Identity&) const = default;
};

// A link is not kept: what it points at may change under the same link.
bool identity_from(const struct stat& st, Identity& id) {
  if (S_ISLNK(st.st_mode)) return false;
  id.dev = st.st_dev;
  id.ino = st.st_ino;
  id.mode = st.st_mode;
  id.size = st.st_size;
  id.mtime_ns = win::host::mtime_of(st);
  id.ctime_ns = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return true;
}

bool identity_of(const std::string& host, Identity& id) {
  struct stat st;
  return !host.empty() && ::lstat(host.c_str(), &st) == 0 && identity_from(st, id);
}

// The paths a status asks about in a row mostly differ in their last characters (a file's
// number, its extension), and are of one length: those characters are compared first.
bool same_path(std::string_view a, std::string_view b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  if (n < sizeof(uint64_t)) return a == b;
  uint64_t x, y;
  std::memcpy(&x, a.data() + n - sizeof x, sizeof x);
  std::memcpy(&y, b.data() + n - sizeof y, sizeof y);
  return x == y && std::memcmp(a.data(), b.data(), n - sizeof x) == 0;
}

// A description this thread made: a status asks for the same path several times in a row. It
// holds while nothing it was read from changed in the store (at once when the store did
// not change at all: its generation) and the file on disk is the same (its identity); a path that
// does not exist on disk is never kept, nor a relative one.
struct Memo {
  bool valid = false;
  std::string home, root, path, host;
  uint64_t generation = 0;
  vdstore::DescribeBasis basis;
  Identity id;
  std::optional<Described> d;
  bool elsewhere = false;  // whether other views' check-outs were looked up
  bool other = false;      // and found
  uint64_t checked_in = 0;  // the exported call that last found it still true
  bool has_fstat = false;   // the file's status, taken after the identity
  tbs_fstat_t fstat{};
  struct stat entry {};     // the lstat the identity was made from

  uint64_t used = 0;        // for replacing the least recently used
};

// A few descriptions: a node's status asks in turn for its file and for the folder holding it.
struct Memos {
  std::array<Memo, 4> entries;
  uint64_t uses = 0;
  // The entry for `path`, or the one to replace for it.
  Memo& for_path(std::string_view path) {
    Memo* victim = &entries[0];
    for (Memo& m : entries) {
      if (m.valid && same_path(m.path, path)) return m;
      // An unused entry first, then the least recently used one.
      if (victim->valid && (!m.valid || m.used < victim->used)) victim = &m;
      else if (!victim->valid && !m.valid && m.used < victim->used) victim = &m;
    }
    return *victim;
  }
};

// Where full paths lie on the host, as their last resolution found them spelt. A path's host
// text follows from its own text and the machine root alone: while the file is still there as
// spelt, resolving the path again gives the same host path and the same look at it.
struct KeptHosts {
  static constexpr size_t kMost = 2048;
  std::string root;
  std::unordered_map<std::string, std::string> hosts;
};

// As win::to_host_path(path, host, entry).
bool locate_on_host(KeptHosts& k, const std::string& path, const std::string& root, std::string& host,
                    struct stat& entry) {
  if (k.root != root) {
    k.hosts.clear();
    k.root = root;
  }
  if (auto it = k.hosts.find(path); it != k.hosts.end()) {
    if (::lstat(it->second.c_str(), &entry) == 0) {
      host = it->second;
      return true;
    }
    k.hosts.erase(it);
  }
  const bool looked = win::to_host_path(path, host, entry);
  if (looked) {
    if (k.hosts.size() >= KeptHosts::kMost) k.hosts.clear();
    k.hosts.emplace(path, host);
  }
  return looked;
}

bool absolute(std::string_view path) {
  return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
         (path[2] == '\\' || path[2] == '/');
}

// This thread's store while its product home is the same, without the process-wide lock.
struct KeptStore {
  uint64_t home_serial = 0;
  std::optional<vdstore::Store> store;
};

// What this thread keeps, in one place: each call finds it once.
struct ThreadState {
  Home home;
  KeptStore kept;
  Memos memos;
  KeptHosts hosts;
  std::string host_room;  // a described path's host text, made again at each describe
  std::string path_room;  // the path asked, when the store is asked about it
};

// This thread's store, kept while its product home is the same; null, with why in `why`, when
// there is none. It stays where it is for the rest of the call.
vdstore::Store* kept_store(ThreadState& t, vdstore::Status& why) {
  static std::mutex mu;
  static std::optional<vdstore::Store> cached;
  static std::string cached_home;
  KeptStore& kept = t.kept;
  const std::string& home = product_home(t.home);
  if (home.empty()) {
    why = vdstore::Status::failure(vdstore::ErrorKind::NotFound, "the product is not installed");
    return nullptr;
  }
  if (kept.store && kept.home_serial == t.home.serial) return &*kept.store;
  std::lock_guard lock(mu);
  if (!cached || (cached_home != home && !win::iequals(cached_home, home))) {
    vdstore::Result<vdstore::Store> s = vdstore::Store::open(home);
    if (!s) {
      why = s.status();
      return nullptr;
    }
    cached = *s;
    cached_home = home;
  }
  kept.store = *cached;
  kept.home_serial = t.home.serial;
  return &*kept.store;
}

}  // namespace

vdstore::Result<vdstore::Store> store() {
  vdstore::Status why;
  vdstore::Store* s = kept_store(per_thread<ThreadState>(), why);
  if (!s) return why;
  return *s;
}

namespace {

// Whether another view has the element checked out (an extra read of the store).
vdstore::Result<bool> checked_out_elsewhere(vdstore::Store& s, const vdstore::PathInfo& info) {
  // A whited-out name is not found in its view: there is nothing to ask about it.
  if (info.element && !info.checked_out && !info.whited_out) return s.checked_out_elsewhere(info);
  return false;
}

void classify(Described& d, bool other) {
  d.state = ulmora::classify(d.info, other);
  d.row = &ulmora::state_row(d.state);
}

}  // namespace

vdstore::Result<Described> describe(std::string_view asked, bool elsewhere) {
  ThreadState& t = per_thread<ThreadState>();
  Memos& memos = t.memos;
  vdstore::Status why;
  vdstore::Store* s = kept_store(t, why);
  if (!s) return why;
  // Taken before the store and the disk are read: a change made meanwhile misses next time.
  const uint64_t generation = s->generation();
  const std::string& root = win::machine_root();
  const bool keepable = generation != vdstore::Store::kUnknownGeneration && absolute(asked);
  Identity id;
  Memo& memo = memos.for_path(asked);
  memo.used = ++memos.uses;
  // The disk is looked at once per outermost call: a status asks for its file, then for the
  // folder and the file again, and nothing in between changes either.
  const uint64_t scope = win::CallScope::current();
  if (keepable && memo.valid && same_path(memo.path, asked) && memo.root == root && memo.home == s->home() &&
      (memo.generation == generation || s->unchanged_since(memo.basis)) &&
      ((scope != 0 && memo.checked_in == scope) || (identity_of(memo.host, id) && id == memo.id))) {
    memo.generation = generation;
    if (elsewhere && !memo.elsewhere) {
      vdstore::Result<bool> other = checked_out_elsewhere(*s, memo.d->info);
      if (!other) return other.status();
      memo.other = *other;
      memo.elsewhere = true;
    }
    memo.checked_in = scope;
    Described d = *memo.d;
    classify(d, elsewhere && memo.other);
    return d;
  }
  const std::string& path = t.path_room.assign(asked);
  // The file's status stays right while the file is the same (its attributes move its ctime).
  const bool same_file = memo.valid && memo.has_fstat && same_path(memo.path, path) && memo.root == root;
  memo.valid = false;
  std::string& host = t.host_room;
  host.clear();
  struct stat entry, seen{};
  bool looked = false, kept = false;
  if (keepable) {
    looked = locate_on_host(t.hosts, path, root, host, entry);
    if (looked) seen = entry;
    kept = (looked || (!host.empty() && ::lstat(host.c_str(), &seen) == 0)) && identity_from(seen, id);
  }
  const bool fstat_holds = kept && same_file && memo.host == host && memo.id == id;
  // The store takes the resolution just made instead of making its own.
  vdstore::DescribeBasis basis;
  vdstore::Result<std::shared_ptr<const vdstore::PathInfo>> info =
      host.empty() ? s->describe_shared(path, {}, nullptr)
                   : s->describe_shared(path, host, looked ? &entry : nullptr, &basis);
  if (!info) return info.status();
  Described d(std::move(*info));
  bool other = false;
  if (elsewhere) {
    vdstore::Result<bool> o = checked_out_elsewhere(*s, d.info);
    if (!o) return o.status();
    other = *o;
  }
  classify(d, other);
  d.column = ulmora::view_column(d.info);
  bool on_disk_dir = false;
  if (d.info.exists && !d.info.element) {
    const DWORD a = GetFileAttributesA(d.info.path.c_str());
    on_disk_dir = a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
  }
  d.directory = ulmora::is_directory(d.info, on_disk_dir);
  // Kept only when the file looked at is the one the store described.
  if (kept && d.info.exists && (d.info.path == path || win::to_host_path(d.info.path) == host)) {
    memo.home = s->home();
    memo.root = root;
    memo.path = path;
    memo.host = host;
    memo.generation = generation;
    memo.basis = std::move(basis);
    memo.id = id;
    memo.entry = seen;
    memo.d.emplace(d);
    memo.elsewhere = elsewhere;
    memo.other = other;
    memo.checked_in = win::CallScope::current();
    memo.has_fstat = fstat_holds;
    memo.valid = true;
  }
  return d;
}

bool kept_store_part(std::string_view path, std::shared_ptr<const vdstore::PathInfo>& out) {
  ThreadState& t = per_thread<ThreadState>();
  Memos& memos = t.memos;
  vdstore::Status why;
  vdstore::Store* s = kept_store(t, why);
  if (!s) return false;
  const uint64_t generation = s->generation();
  if (generation == vdstore::Store::kUnknownGeneration) return false;
  const std::string& root = win::machine_root();
  for (Memo& m : memos.entries) {
    if (!m.valid || !same_path(m.path, path) || m.root != root || m.home != s->home()) continue;
    if (m.generation != generation) {
      if (!s->unchanged_since(m.basis)) return false;
      m.generation = generation;
    }
    m.used = ++memos.uses;
    out = m.d->shared();
    return true;
  }
  return false;
}

namespace {
// Each status reads several uuids: a digit's value is looked up, -1 for any other character.
constexpr std::array<signed char, 256> kHexDigits = [] {
  std::array<signed char, 256> t{};
  t.fill(-1);
  for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<signed char>(i);
  for (int i = 0; i < 6; ++i) t['a' + i] = t['A' + i] = static_cast<signed char>(10 + i);
  return t;
}();
int hex_digit(char c) { return kHexDigits[static_cast<unsigned char>(c)]; }
}  // namespace

// Only the 8-4-4-4-12 form is a uuid.
bool uuid_from_text(std::string_view text, tbs_uuid_t* out) {
  if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return false;
  tbs_uuid_t u{};
  size_t at = 0;
  for (unsigned char& byte : u.bytes) {
    if (at == 8 || at == 13 || at == 18 || at == 23) ++at;
    const int high = hex_digit(text[at]), low = hex_digit(text[at + 1]);
    if (high < 0 || low < 0) return false;
    byte = static_cast<unsigned char>(high << 4 | low);
    at += 2;
  }
  *out = u;
  return true;
}

std::string uuid_text(const tbs_uuid_t& uuid) {
  static const char digits[] = "0123456789abcdef";
  std::string s(36, '-');
  size_t at = 0;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) ++at;
    s[at++] = digits[uuid.bytes[i] >> 4];
    s[at++] = digits[uuid.bytes[i] & 0xf];
  }
  return s;
}

int fail(int code, const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  imsg_error("%s", text);
  return code;
}

int error_code(const vdstore::Status& status) {
  using vdstore::ErrorKind;
  switch (status.kind()) {
    case ErrorKind::None: return ERROR_SUCCESS;
    case ErrorKind::NotFound: return ERROR_FILE_NOT_FOUND;
    case ErrorKind::AlreadyExists: return ERROR_ALREADY_EXISTS;
    case ErrorKind::NotInView: return ERROR_BAD_PATHNAME;
    case ErrorKind::NotElement: return ERROR_FILE_NOT_FOUND;
    case ErrorKind::Invalid: return ERROR_INVALID_PARAMETER;
    case ErrorKind::Io: return ERROR_CANTREAD;
    case ErrorKind::Corrupt: return ERROR_INVALID_DATA;
    default: return ERROR_ACCESS_DENIED;
  }
}

int fail_store(const vdstore::Status& status) {
  return fail(error_code(status), "%s", status.message().c_str());
}

bool faulted(const char* call) {
  if (!win::fault_active(call)) return false;
  fail(ERROR_INVALID_FUNCTION, "%s: the operation failed", call);
  return true;
}

}  // namespace ulmoratbs

using namespace ulmoratbs;

extern "C" {

int tbs_uuid_eq(const tbs_uuid_t* a, const tbs_uuid_t* b) {
  if (!a) a = &TBS_UUID_NULL;
  if (!b) b = &TBS_UUID_NULL;
  return std::memcmp(a->bytes, b->bytes, sizeof a->bytes) == 0;
}

int tbs_product_log_dir(const char* name, char* buffer, size_t size) {
  if (buffer && size) buffer[0] = '\0';
  if (!buffer || size == 0) return ERROR_INVALID_PARAMETER;
  if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ||
      std::strpbrk(name, "\\/:"))
    return ERROR_INVALID_NAME;
  const std::string home = vdstore::installed_product_home();
  if (home.empty()) return ERROR_FILE_NOT_FOUND;
  const std::string path = home + "\\" + vdstore::kLogFolder + "\\" + name;
  if (path.size() >= size) return ERROR_INSUFFICIENT_BUFFER;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return 0;
}

int tbs_get_fstat_db(const char* path, int /*flags*/, tbs_fstat_t* fstat, uint32_t* type) {
  if (!path || !fstat) return ERROR_INVALID_PARAMETER;
  if (faulted("tbs_get_fstat_db")) return ERROR_INVALID_FUNCTION;
  // The file that this exported call has just described: its identity was looked at then.
  const uint64_t scope = win::CallScope::current();
  const std::string_view asked = path;
  Memo* found = nullptr;
  for (Memo& m : per_thread<ThreadState>().memos.entries)
    if (scope != 0 && m.valid && m.checked_in == scope &&
        (same_path(m.d->info.path, asked) || same_path(m.path, asked)) && (!found || m.used > found->used))
      found = &m;
  if (found && found->has_fstat) {
    *fstat = found->fstat;
    if (type) *type = found->fstat.type;
    return 0;
  }
  struct stat st;
  DWORD attributes = 0;
  if (found) {
    // Its identity was the lstat of the file, checked again in this call: that answers.
    st = found->entry;
    attributes = win::host_file_attributes(found->host, st);
  } else if (!win::file_status(path, st, attributes)) {
    return static_cast<int>(GetLastError());
  }
  tbs_fstat_t f{};
  f.type = S_ISDIR(st.st_mode) ? TBS_FTYPE_DIRECTORY : TBS_FTYPE_FILE;
  f.attributes = attributes;
  f.size = static_cast<uint64_t>(st.st_size);
  f.mtime = st.st_mtim.tv_sec;
  f.mtime_ns = st.st_mtim.tv_nsec;
  *fstat = f;
  if (type) *type = f.type;
  if (found) {
    found->fstat = f;
    found->has_fstat = true;
  }
  return 0;
}

uint32_t tbs_zelk_ws_flags(void) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, vdstore::kProductKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD value = 0, type = 0, bytes = sizeof value;
  const LSTATUS rc =
      RegQueryValueExA(key, kZelkWsFlagsValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &bytes);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_DWORD || bytes != sizeof value) return 0;
  return value;
}

}  // extern "C"
