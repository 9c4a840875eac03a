// The machine root and its drive folders, case folding and text encodings.
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "machine_internal.h"
#include "win/hostfile.h"
#include "win/machine.h"

namespace win {
namespace fs = std::filesystem;

std::string default_machine_root() {
  const char* home = std::getenv("HOME");
  std::string base = (home && *home) ? home : "/tmp";
  return base + "/.vandrel-machine";
}

namespace {

struct ThreadMachine;

// A thread's call scopes and its look at the machine, in one thread-local of a plain type: each
// call finds it by one look-up, with no first-use guard.
struct ThreadHere {
  int scope_depth = 0;
  uint64_t scope_serial = 0;
  uint64_t scope_counter = 0;
  ThreadMachine* machine = nullptr;  // made at its first use, owned below
};
thread_local ThreadHere here;

}  // namespace

CallScope::CallScope() {
  ThreadHere& h = here;
  if (h.scope_depth++ == 0) h.scope_serial = ++h.scope_counter;
}

CallScope::~CallScope() {
  ThreadHere& h = here;
  if (--h.scope_depth == 0) h.scope_serial = 0;
}

uint64_t CallScope::current() { return here.scope_serial; }

namespace {

// What this thread read of the machine: the root once per outermost call scope, and the
// change counter of that root.
struct ThreadMachine {
  uint64_t root_scope = 0;
  std::string root;
  uint64_t root_serial = 0;  // moves with the root's text
  std::string made;  // the root whose layout was made
  // Where the root's variable was found last: while its entry is the same, the environment is
  // not searched again (setenv and unsetenv replace or move entries; putenv's text is read anew).
  char** environment = nullptr;
  size_t index = 0;
  const char* entry = nullptr;
  uint64_t counter_scope = 0;
  std::string counter_root;
  host::ChangeCounter* counter = nullptr;
};

// Owns the thread's look at the machine; at the thread's end it goes, and is not found again.
struct MachineOwner {
  ThreadMachine* machine = nullptr;
  ~MachineOwner() {
    here.machine = nullptr;
    delete std::exchange(machine, nullptr);
  }
};

[[gnu::noinline]] ThreadMachine& make_thread_machine(ThreadHere& h) {
  thread_local MachineOwner owner;
  if (!owner.machine) owner.machine = new ThreadMachine;
  h.machine = owner.machine;
  return *owner.machine;
}

ThreadMachine& thread_machine(ThreadHere& h) { return h.machine ? *h.machine : make_thread_machine(h); }

const char* machine_root_variable(ThreadMachine& t) {
  static constexpr std::string_view kPrefix = "VD_MACHINE_ROOT=";
  static_assert(kPrefix.substr(0, kPrefix.size() - 1) == kMachineRootVariable);
  char** env = environ;
  if (env && env == t.environment && t.entry) {
    size_t i = 0;
    while (i < t.index && env[i]) ++i;  // the array may have been made shorter
    if (i == t.index && env[i] == t.entry && std::strncmp(t.entry, kPrefix.data(), kPrefix.size()) == 0)
      return t.entry + kPrefix.size();
  }
  t.environment = env;
  t.entry = nullptr;
  for (size_t i = 0; env && env[i]; ++i) {
    if (std::strncmp(env[i], kPrefix.data(), kPrefix.size()) == 0) {
      t.index = i;
      t.entry = env[i];
      return t.entry + kPrefix.size();
    }
  }
  return nullptr;
}

// Whether `root` is the per-user default root, without building its text.
bool is_default_root(std::string_view root) {
  static constexpr std::string_view kLeaf = "/.vandrel-machine";
  const char* home = std::getenv("HOME");
  const std::string_view base = (home && *home) ? std::string_view(home) : std::string_view("/tmp");
  return root.size() == base.size() + kLeaf.size() && root.starts_with(base) && root.ends_with(kLeaf);
}

// Moved, in every thread, whenever a thread's root text changes: a number stands for the text.
std::atomic<uint64_t> root_serials{0};

// Not cloned for the one thread's object: a clone finds the thread-local again at each use.
[[gnu::noclone]] const std::string& machine_root(ThreadMachine& t, uint64_t scope) {
  if (scope != 0 && t.root_scope == scope) return t.root;
  t.root_scope = scope;
  const char* value = machine_root_variable(t);
  std::string_view now = (value && *value) ? std::string_view(value) : std::string_view();
  while (now.size() > 1 && now.back() == '/') now.remove_suffix(1);
  if (now.empty() ? (t.root_serial == 0 || !is_default_root(t.root)) : now != t.root) {
    t.root = now.empty() ? default_machine_root() : std::string(now);
    while (t.root.size() > 1 && t.root.back() == '/') t.root.pop_back();
    t.root_serial = ++root_serials;
    // The layout is made once per root and thread.
    if (t.made != t.root) {
      std::error_code ec;
      fs::create_directories(t.root + "/drives/c", ec);
      fs::create_directories(t.root + "/registry", ec);
      t.made = t.root;
    }
  }
  return t.root;
}

}  // namespace

const std::string& machine_root() {
  ThreadHere& h = here;
  return machine_root(thread_machine(h), h.scope_serial);
}

std::string machine_root_problem() {
  const char* value = std::getenv(kMachineRootVariable);
  const std::string root = machine_root();
  const std::string named = (value && *value) ? std::string(kMachineRootVariable) + " names " + root
                                              : "the default machine root " + root;
  struct stat st;
  if (::stat(root.c_str(), &st) != 0) return named + ", which cannot be made: " + std::strerror(errno);
  if (S_ISREG(st.st_mode)) return named + ", which is a regular file, not a folder";
  if (!S_ISDIR(st.st_mode)) return named + ", which is not a folder";
  if (::access((root + "/registry").c_str(), W_OK) != 0)
    return named + ", whose registry folder cannot be written: " + std::strerror(errno);
  return {};
}

std::string drive_folder(char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter == 'Z') return "/";
  if (letter < 'A' || letter > 'Z') return {};
  const std::string& root = machine_root();
  std::string folder;
  folder.reserve(root.size() + 9);
  folder += root;
  folder += "/drives/";
  folder += static_cast<char>(letter - 'A' + 'a');
  return folder;
}

std::string registry_folder() { return machine_root() + "/registry"; }

namespace {

// One mapping per machine root, kept for the process's life: other threads may hold it.
[[gnu::noclone]] host::ChangeCounter* machine_counter(ThreadMachine& t, uint64_t scope, const std::string& root) {
  if (t.counter && scope != 0 && t.counter_scope == scope) return t.counter;
  t.counter_scope = scope;
  if (t.counter && root == t.counter_root) return t.counter;
  static std::mutex mutex;
  static auto* counters = new std::map<std::string, std::unique_ptr<host::ChangeCounter>>;
  std::lock_guard<std::mutex> guard(mutex);
  auto& counter = (*counters)[root];
  if (!counter) {
    counter = std::make_unique<host::ChangeCounter>();
    // Only whole bumps move it: an odd value is damage, mended here.
    if (counter->open(root + "/changes") && counter->read() == host::ChangeCounter::kUnknown) counter->bump();
  }
  t.counter_root = root;
  t.counter = counter.get();
  return t.counter;
}

}  // namespace

MachineLook look_at_machine() {
  ThreadHere& h = here;
  ThreadMachine& t = thread_machine(h);
  const uint64_t scope = h.scope_serial;
  const std::string& root = machine_root(t, scope);
  return {scope, root, machine_counter(t, scope, root)->read(), t.root_serial};
}

uint64_t machine_changes() { return look_at_machine().changes; }

void note_machine_change() {
  ThreadHere& h = here;
  ThreadMachine& t = thread_machine(h);
  machine_counter(t, h.scope_serial, machine_root(t, h.scope_serial))->bump();
}

// ---- UTF-8 helpers ----
namespace {

// Decodes one code point; malformed input yields U+FFFD and advances one byte.
char32_t decode(std::string_view s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  auto cont = [&](size_t k) -> int {
    if (i + k >= s.size()) return -1;
    unsigned char d = static_cast<unsigned char>(s[i + k]);
    return (d & 0xC0) == 0x80 ? (d & 0x3F) : -1;
  };
  if (c < 0x80) { i += 1; return c; }
  if ((c & 0xE0) == 0xC0) {
    int a = cont(1);
    char32_t cp = ((c & 0x1F) << 6) | a;
    if (a >= 0 && cp >= 0x80) { i += 2; return cp; }
  } else if ((c & 0xF0) == 0xE0) {
    int a = cont(1), b = a >= 0 ? cont(2) : -1;
    char32_t cp = ((c & 0x0F) << 12) | (a << 6) | b;
    if (a >= 0 && b >= 0 && cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) { i += 3; return cp; }
  } else if ((c & 0xF8) == 0xF0) {
    int a = cont(1), b = a >= 0 ? cont(2) : -1, d = b >= 0 ? cont(3) : -1;
    char32_t cp = ((c & 0x07) << 18) | (a << 12) | (b << 6) | d;
    if (a >= 0 && b >= 0 && d >= 0 && cp >= 0x10000 && cp <= 0x10FFFF) { i += 4; return cp; }
  }
  i += 1;
  return 0xFFFD;
}

void encode(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char32_t upper(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;            // Latin-1
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x137 && (c & 1)) return c - 1;                // Latin Extended-A
  if (c >= 0x139 && c <= 0x148 && !(c & 1)) return c - 1;
  if (c >= 0x14A && c <= 0x177 && (c & 1)) return c - 1;
  if (c == 0x17A || c == 0x17C || c == 0x17E) return c - 1;
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;           // Greek
  if (c == 0x3C2) return 0x3A3;
  if (c >= 0x430 && c <= 0x44F) return c - 32;                          // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return c - 80;
  return c;
}

}  // namespace

std::string fold_case(std::string_view text) {
  // Nearly every name is ASCII: it is folded in place, and only from the first other byte on
  // built up character by character.
  std::string out(text);
  size_t i = 0;
  for (; i < out.size() && static_cast<unsigned char>(out[i]) < 0x80; ++i)
    if (out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 32);
  if (i == out.size()) return out;
  out.resize(i);
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {  // the common case, byte for byte
      out += static_cast<char>((c >= 'a' && c <= 'z') ? c - 32 : c);
      ++i;
      continue;
    }
    size_t start = i;
    char32_t cp = decode(text, i);
    if (cp == 0xFFFD && i == start + 1) {
      out += text[start];  // keep bytes that are not UTF-8 as they are
    } else {
      encode(upper(cp), out);
    }
  }
  return out;
}

int icompare(std::string_view a, std::string_view b) {
  // Fast path for ASCII, which is nearly every name the system compares.
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x == y && x < 0x80) continue;
    if (x >= 0x80 || y >= 0x80) {
      std::string fa = fold_case(a.substr(i)), fb = fold_case(b.substr(i));
      return fa.compare(fb) < 0 ? -1 : (fa == fb ? 0 : 1);
    }
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool iequals(std::string_view a, std::string_view b) { return icompare(a, b) == 0; }

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    char32_t cp = decode(text, i);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;  // a lone surrogate
    }
    encode(cp, out);
  }
  return out;
}

bool is_valid_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    size_t start = i;
    if (decode(text, i) == 0xFFFD && !(i == start + 3 && text.substr(start, 3) == "\xEF\xBF\xBD")) return false;
  }
  return true;
}

bool is_valid_utf16(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

}  // namespace win
