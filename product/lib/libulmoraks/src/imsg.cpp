// The message facility: eleven output procedures, redirections and the log file.
#include "ks/imsg.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <array>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win/machine.h"
#include "win/winfile.h"

namespace {

constexpr int kCount = IMSG_NUM_PROCS;

bool is_normal_kind(int k) { return k == IMSG_OUTPUT || k == IMSG_NOTE || k == IMSG_VERBOSE; }
bool is_error_kind(int k) { return k == IMSG_ERROR || k == IMSG_WARNING || k == IMSG_FATAL; }
bool writes_to_stderr(int k) { return is_error_kind(k) || k == IMSG_DEBUG; }

// ---- Default procedures: the console, "<app>: " at the start of every line. ----

struct Console {
  std::mutex m;
  std::string app_name;
  bool suppress_prefix = false;
  bool at_line_start[2] = {true, true};
};
Console& console() {
  static Console c;
  return c;
}

void write_console(int kind, const char* text) {
  std::string clean = text ? text : "";
  clean.resize(imsg_strip_style_chars(clean.data()));
  Console& c = console();
  std::lock_guard lk(c.m);
  const int stream = writes_to_stderr(kind) ? 1 : 0;
  FILE* f = stream ? stderr : stdout;
  const bool prefix = !c.suppress_prefix && !c.app_name.empty();
  std::string out;
  for (char ch : clean) {
    if (c.at_line_start[stream] && prefix) out += c.app_name + ": ";
    c.at_line_start[stream] = false;
    out += ch;
    if (ch == '\n') c.at_line_start[stream] = true;
  }
  std::fwrite(out.data(), 1, out.size(), f);
  std::fflush(f);
}

template <int K>
void default_proc(void*, const char* text) {
  write_console(K, text);
}

template <int... K>
constexpr std::array<imsg_proc_t, kCount> make_defaults(std::integer_sequence<int, K...>) {
  return {&default_proc<K>...};
}
constexpr std::array<imsg_proc_t, kCount> kDefaults = make_defaults(std::make_integer_sequence<int, kCount>{});

// ---- The procedures in force. ----

// A redirection's record is the context in force while it is; its two trampolines send each kind
// to the procedure the caller gave. Records are kept for the life of the process so that a stale
// copy of (trampoline, record) never reaches freed memory.
struct Redirection {
  imsg_proc_t normal, error;
  void* normal_context;
  void* error_context;
  std::array<imsg_proc_t, kCount> saved;
  void* saved_context;
  bool live;
};

void normal_trampoline(void* context, const char* text);
void error_trampoline(void* context, const char* text);
bool is_trampoline(imsg_proc_t p) { return p == &normal_trampoline || p == &error_trampoline; }

struct Call {
  unsigned long long epoch;
  std::thread::id thread;
};

struct Facility {
  std::mutex m;
  std::condition_variable cv;
  std::array<imsg_proc_t, kCount> procs = kDefaults;
  void* context = nullptr;
  unsigned long long epoch = 0;
  std::list<Call> in_flight;
  std::vector<std::unique_ptr<Redirection>> records;
};
Facility& facility() {
  static Facility f;
  return f;
}

Redirection* find_record(Facility& f, void* context) {
  for (auto& r : f.records)
    if (r.get() == context) return r.get();
  return nullptr;
}

// The procedure and context that a text of this kind reaches, through any trampolines. Under f.m.
void resolve(Facility& f, int kind, imsg_proc_t& proc, void*& context) {
  for (int guard = 0; is_trampoline(proc); ++guard) {
    Redirection* r = find_record(f, context);
    if (!r || guard > 64) {  // a trampoline handed back with a foreign context
      proc = kDefaults[kind];
      context = nullptr;
      return;
    }
    if (!r->live) {
      proc = r->saved[kind];
      context = r->saved_context;
    } else if (proc == &normal_trampoline) {
      proc = r->normal;
      context = r->normal_context;
    } else {
      proc = r->error;
      context = r->error_context;
    }
  }
}

// Calls one procedure outside the lock but counted as in flight, so that a replacement can wait
// for it to return.
void call_counted(Facility& f, std::unique_lock<std::mutex>& lk, imsg_proc_t proc, void* context,
                  const char* text) {
  auto it = f.in_flight.insert(f.in_flight.end(), Call{f.epoch, std::this_thread::get_id()});
  struct Done {
    Facility& f;
    std::unique_lock<std::mutex>& lk;
    std::list<Call>::iterator it;
    ~Done() {
      lk.lock();
      f.in_flight.erase(it);
      f.cv.notify_all();
    }
  } done{f, lk, it};
  lk.unlock();
  proc(context, text);
}

void deliver_resolved(int kind, imsg_proc_t proc, void* context, const char* text) {
  Facility& f = facility();
  std::unique_lock lk(f.m);
  resolve(f, kind, proc, context);
  if (proc) call_counted(f, lk, proc, context, text);
}

void normal_trampoline(void* context, const char* text) {
  deliver_resolved(IMSG_OUTPUT, &normal_trampoline, context, text);
}
void error_trampoline(void* context, const char* text) {
  deliver_resolved(IMSG_ERROR, &error_trampoline, context, text);
}

void deliver(int kind, const char* text) {
  Facility& f = facility();
  std::unique_lock lk(f.m);
  imsg_proc_t proc = f.procs[kind];
  void* context = f.context;
  resolve(f, kind, proc, context);
  if (proc) call_counted(f, lk, proc, context, text);
}

// Starts a new set of procedures and waits until no call of an older set runs on another thread.
// Under f.m (held by lk).
void replaced(Facility& f, std::unique_lock<std::mutex>& lk) {
  const unsigned long long now = ++f.epoch;
  const auto self = std::this_thread::get_id();
  f.cv.wait(lk, [&] {
    return std::none_of(f.in_flight.begin(), f.in_flight.end(),
                        [&](const Call& c) { return c.epoch < now && c.thread != self; });
  });
}

int vprint(int kind, const char* format, va_list args) {
  if (kind < 0 || kind >= kCount || !format) return -1;
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0) return -1;
  std::string text(static_cast<size_t>(n), '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  deliver(kind, text.c_str());
  return n;
}

// ---- The log file. ----
struct imsg_log_state {
  std::mutex m;
  std::FILE* file = nullptr;
};
imsg_log_state& log_state() {
  static imsg_log_state s;
  return s;
}

}  // namespace

struct imsg_log {};  // the handle is the address of this marker while a log is open
static imsg_log g_log_marker;

extern "C" {

void imsg_set_app_name(const char* name) {
  try {
    Console& c = console();
    std::lock_guard lk(c.m);
    c.app_name = name ? name : "";
  } catch (...) {
  }
}

void imsg_suppress_prefix(int on) {
  Console& c = console();
  std::lock_guard lk(c.m);
  c.suppress_prefix = on != 0;
}

int imsg_print(int kind, const char* format, int msg_id, ...) {  // msg_id: no catalogue here
  va_list args;
  va_start(args, msg_id);
  int n = -1;
  try {
    n = vprint(kind, format, args);
  } catch (...) {
    n = -1;
  }
  va_end(args);
  return n;
}

int imsg_error(const char* format, ...) {
  if (!format) return -1;
  va_list args;
  va_start(args, format);
  int n = -1;
  try {
    char* text = nullptr;
    n = vasprintf(&text, format, args);
    if (n >= 0) {
      std::unique_ptr<char, decltype(&std::free)> owned(text, &std::free);
      std::string line(text, static_cast<size_t>(n));
      if (line.empty() || line.back() != '\n') line += '\n';
      deliver(IMSG_ERROR, line.c_str());
      n = static_cast<int>(line.size());
    }
  } catch (...) {
    n = -1;
  }
  va_end(args);
  return n;
}

void imsg_puts(int kind, const char* text) {
  if (kind < 0 || kind >= kCount || !text) return;
  try {
    deliver(kind, text);
  } catch (...) {
  }
}

int imsg_get_redirect_procs(int count, imsg_proc_t* procs, void** context) {
  if (count != kCount || !procs || !context) return -1;
  Facility& f = facility();
  std::lock_guard lk(f.m);
  std::copy(f.procs.begin(), f.procs.end(), procs);
  *context = f.context;
  return 0;
}

int imsg_set_redirect_procs(const imsg_proc_t* procs, int count, void* context) {
  if (count != kCount || !procs) return -1;
  Facility& f = facility();
  std::unique_lock lk(f.m);
  for (int k = 0; k < kCount; ++k) f.procs[k] = procs[k] ? procs[k] : kDefaults[k];
  f.context = context;
  replaced(f, lk);
  return 0;
}

imsg_redirection_t* imsg_redirect_output(imsg_proc_t normal, void* normal_context, imsg_proc_t error,
                                         void* error_context) {
  try {
    Facility& f = facility();
    std::unique_lock lk(f.m);
    auto r = std::make_unique<Redirection>();
    r->normal = normal;
    r->error = error;
    r->normal_context = normal_context;
    r->error_context = error_context;
    r->saved = f.procs;
    r->saved_context = f.context;
    r->live = true;
    for (int k = 0; k < kCount; ++k) {
      if (is_normal_kind(k)) f.procs[k] = &normal_trampoline;
      if (is_error_kind(k)) f.procs[k] = &error_trampoline;
    }
    f.context = r.get();
    f.records.push_back(std::move(r));
    ++f.epoch;
    return reinterpret_cast<imsg_redirection_t*>(f.records.back().get());
  } catch (...) {
    return nullptr;
  }
}

int imsg_withdraw_redirect(imsg_redirection_t* redirection) {
  Facility& f = facility();
  std::unique_lock lk(f.m);
  Redirection* r = find_record(f, redirection);
  if (!r || !r->live) return -1;
  r->live = false;
  if (f.context == r) {
    f.procs = r->saved;
    f.context = r->saved_context;
  }
  replaced(f, lk);
  return 0;
}

imsg_log_t* imsg_start_log_file(const char* path, int flags) {
  if (!path || !*path || flags != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  imsg_log_state& s = log_state();
  std::lock_guard lk(s.m);
  if (s.file) {
    SetLastError(ERROR_BUSY);
    return nullptr;
  }
  s.file = win::open_file(path, "ab");
  return s.file ? &g_log_marker : nullptr;
}

int imsg_fputs(const char* text, imsg_log_t* log) {
  imsg_log_state& s = log_state();
  std::lock_guard lk(s.m);
  if (!text || log != &g_log_marker || !s.file) return EOF;
  const size_t n = std::strlen(text);
  if (std::fwrite(text, 1, n, s.file) != n || std::fflush(s.file) != 0) {
    SetLastError(win::error_from_errno(errno));
    return EOF;
  }
  return 0;
}

void imsg_end_log_file(void) {
  imsg_log_state& s = log_state();
  std::lock_guard lk(s.m);
  if (s.file) std::fclose(s.file);
  s.file = nullptr;
}

size_t imsg_strip_style_chars(char* text) {
  if (!text) return 0;
  char* out = text;
  for (char* in = text; *in; ++in)
    if (*in != IMSG_STYLE_BOLD && *in != IMSG_STYLE_EMPHASIS && *in != IMSG_STYLE_PLAIN) *out++ = *in;
  *out = '\0';
  return static_cast<size_t>(out - text);
}

}  // extern "C"
