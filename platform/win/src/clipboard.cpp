// Global memory, and the clipboard of the machine: one file per format under the machine root,
// written while the writer holds the clipboard's lock file, so that every process of the machine
// sees one clipboard and only one of them has it open at a time.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "win/hostfile.h"
#include "win/machine.h"
#include "win/winuser.h"

namespace win {
namespace {

// ---- Global memory ----

enum class Owner { App, ClipboardSet, ClipboardGot };

struct Block {
  std::vector<unsigned char> bytes;  // never empty, so that data() is a real pointer
  size_t size = 0;
  bool moveable = false;
  int locks = 0;
  Owner owner = Owner::App;
  UINT format = 0;
};

// A fixed block's handle is its data pointer, as on Windows; a moveable one's is the block's own
// address, which no data pointer can equal.
struct Heap {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::unique_ptr<Block>> blocks;

  Block* find(HGLOBAL h) {
    auto it = blocks.find(reinterpret_cast<uintptr_t>(h));
    return it == blocks.end() ? nullptr : it->second.get();
  }
  HGLOBAL add(std::unique_ptr<Block> b) {
    uintptr_t key = b->moveable ? reinterpret_cast<uintptr_t>(b.get()) : reinterpret_cast<uintptr_t>(b->bytes.data());
    blocks.emplace(key, std::move(b));
    return reinterpret_cast<HGLOBAL>(key);
  }
};

Heap& heap() {
  static Heap h;
  return h;
}

HGLOBAL allocate(UINT flags, const void* data, size_t size, Owner owner, UINT format) {
  try {
    auto b = std::make_unique<Block>();
    b->bytes.assign(std::max<size_t>(size, 1), 0);
    if (data && size) std::memcpy(b->bytes.data(), data, size);
    b->size = size;
    b->moveable = (flags & GMEM_MOVEABLE) != 0;
    b->owner = owner;
    b->format = format;
    auto& h = heap();
    std::lock_guard<std::mutex> guard(h.mutex);
    return h.add(std::move(b));
  } catch (const std::exception&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// Frees the blocks that the clipboard holds in this process: those read from it, and with
// `also_set` those given to it.
void free_clipboard_blocks(bool also_set) {
  auto& h = heap();
  std::lock_guard<std::mutex> guard(h.mutex);
  std::erase_if(h.blocks, [&](const auto& kv) {
    Owner o = kv.second->owner;
    return o == Owner::ClipboardGot || (also_set && o == Owner::ClipboardSet);
  });
}

// ---- The clipboard ----

std::string clipboard_folder() { return machine_root() + "/clipboard"; }
std::string format_file(UINT format) { return clipboard_folder() + "/" + std::to_string(format); }

struct Clipboard {
  std::mutex mutex;
  pid_t open_thread = 0;
  std::unique_ptr<host::FileLock> lock;  // held while this process has the clipboard open
};

Clipboard& clipboard() {
  static Clipboard c;
  return c;
}

bool open_here(const Clipboard& c) { return c.open_thread != 0 && c.open_thread == gettid(); }

BOOL fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

// Runs `f` on the block under the heap lock; the failure of a call on a handle that is no block.
template <class R, class F>
R with_block(HGLOBAL memory, R failure, F f) {
  auto& h = heap();
  std::lock_guard<std::mutex> guard(h.mutex);
  Block* b = h.find(memory);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return failure;
  }
  return f(*b);
}

std::vector<UINT> formats_on_clipboard() {
  std::vector<UINT> formats;
  if (DIR* d = opendir(clipboard_folder().c_str())) {
    while (dirent* e = readdir(d)) {
      const char* n = e->d_name;
      if (!*n || std::strlen(n) > 9 || std::strspn(n, "0123456789") != std::strlen(n)) continue;
      formats.push_back(static_cast<UINT>(std::stoul(n)));
    }
    closedir(d);
  }
  std::sort(formats.begin(), formats.end());
  return formats;
}

// Written whole or not at all: a reader never sees half a format.
DWORD store_format(UINT format, const std::vector<unsigned char>& data) {
  host::AtomicWrite how;
  how.durable = false;
  int err = host::write_atomic(format_file(format),
                               std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), how);
  return err ? error_from_errno(err) : ERROR_SUCCESS;
}

bool load_format(UINT format, std::vector<unsigned char>& data, DWORD& error) {
  int fd = ::open(format_file(format).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = errno == ENOENT ? ERROR_FILE_NOT_FOUND : error_from_errno(errno);
    return false;
  }
  data.clear();
  unsigned char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = error_from_errno(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    data.insert(data.end(), buf, buf + n);
  }
  ::close(fd);
  return true;
}

}  // namespace
}  // namespace win

using namespace win;

extern "C" {

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) { return allocate(flags, nullptr, bytes, Owner::App, 0); }

LPVOID GlobalLock(HGLOBAL memory) {
  return with_block<LPVOID>(memory, nullptr, [](Block& b) -> LPVOID {
    if (b.moveable) ++b.locks;
    return b.bytes.data();
  });
}

BOOL GlobalUnlock(HGLOBAL memory) {
  return with_block<BOOL>(memory, FALSE, [](Block& b) -> BOOL {
    if (b.locks == 0) return fail(b.moveable ? ERROR_NOT_LOCKED : NO_ERROR);
    if (--b.locks == 0) return fail(NO_ERROR);
    return TRUE;
  });
}

SIZE_T GlobalSize(HGLOBAL memory) {
  return with_block<SIZE_T>(memory, 0, [](Block& b) -> SIZE_T { return b.size; });
}

HGLOBAL GlobalFree(HGLOBAL memory) {
  if (!memory) return nullptr;
  auto& h = heap();
  std::lock_guard<std::mutex> guard(h.mutex);
  Block* b = h.find(memory);
  // Memory that the clipboard holds is freed by the clipboard, never twice.
  if (!b || b->owner != Owner::App) {
    SetLastError(ERROR_INVALID_HANDLE);
    return memory;
  }
  h.blocks.erase(reinterpret_cast<uintptr_t>(memory));
  return nullptr;
}

BOOL OpenClipboard(HWND owner) {
  if (owner && !IsWindow(owner)) return fail(ERROR_INVALID_WINDOW_HANDLE);
  auto& c = clipboard();
  std::lock_guard<std::mutex> guard(c.mutex);
  if (open_here(c)) return TRUE;
  if (c.open_thread != 0) return fail(ERROR_ACCESS_DENIED);
  std::string root = machine_root();
  if (::mkdir(clipboard_folder().c_str(), 0755) != 0 && errno != EEXIST) return fail(error_from_errno(errno));
  auto lock = std::make_unique<host::FileLock>(root + "/clipboard.lock", host::FileLock::Exclusive, false);
  if (!lock->locked()) {
    // Another process has it open.
    return fail(lock->error() == EWOULDBLOCK ? ERROR_ACCESS_DENIED : error_from_errno(lock->error()));
  }
  c.lock = std::move(lock);
  c.open_thread = gettid();
  return TRUE;
}

BOOL CloseClipboard(void) {
  auto& c = clipboard();
  std::lock_guard<std::mutex> guard(c.mutex);
  if (!open_here(c)) return fail(ERROR_CLIPBOARD_NOT_OPEN);
  free_clipboard_blocks(false);
  c.lock.reset();
  c.open_thread = 0;
  return TRUE;
}

BOOL EmptyClipboard(void) {
  auto& c = clipboard();
  std::lock_guard<std::mutex> guard(c.mutex);
  if (!open_here(c)) return fail(ERROR_CLIPBOARD_NOT_OPEN);
  for (UINT f : formats_on_clipboard()) {
    if (::unlink(format_file(f).c_str()) != 0 && errno != ENOENT) return fail(error_from_errno(errno));
  }
  free_clipboard_blocks(true);
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE memory) {
  auto& c = clipboard();
  std::lock_guard<std::mutex> guard(c.mutex);
  if (!open_here(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  // No window here renders data later, so the data must come now.
  if (format == 0 || !memory) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<unsigned char> data;
  {
    auto& h = heap();
    std::lock_guard<std::mutex> g(h.mutex);
    Block* b = h.find(memory);
    if (!b || b->owner == Owner::ClipboardGot) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    data.assign(b->bytes.begin(), b->bytes.begin() + static_cast<std::ptrdiff_t>(b->size));
  }
  if (DWORD e = store_format(format, data); e != ERROR_SUCCESS) {
    SetLastError(e);  // the memory stays the caller's
    return nullptr;
  }
  auto& h = heap();
  std::lock_guard<std::mutex> g(h.mutex);
  // The data that this one replaces goes; the new one is the clipboard's until it is emptied.
  std::erase_if(h.blocks, [&](const auto& kv) {
    return kv.first != reinterpret_cast<uintptr_t>(memory) && kv.second->owner == Owner::ClipboardSet &&
           kv.second->format == format;
  });
  if (Block* b = h.find(memory)) {
    b->owner = Owner::ClipboardSet;
    b->format = format;
  }
  return memory;
}

HANDLE GetClipboardData(UINT format) {
  auto& c = clipboard();
  std::lock_guard<std::mutex> guard(c.mutex);
  if (!open_here(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  {
    auto& h = heap();
    std::lock_guard<std::mutex> g(h.mutex);
    for (const auto& [key, b] : h.blocks)
      if (b->owner == Owner::ClipboardGot && b->format == format) return reinterpret_cast<HANDLE>(key);
  }
  std::vector<unsigned char> data;
  DWORD error = 0;
  if (!load_format(format, data, error)) {
    SetLastError(error);
    return nullptr;
  }
  return allocate(GMEM_MOVEABLE, data.data(), data.size(), Owner::ClipboardGot, format);
}

BOOL IsClipboardFormatAvailable(UINT format) {
  struct stat st;
  return format != 0 && ::stat(format_file(format).c_str(), &st) == 0 ? TRUE : FALSE;
}

UINT EnumClipboardFormats(UINT format) {
  auto& c = clipboard();
  std::lock_guard<std::mutex> guard(c.mutex);
  if (!open_here(c)) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return 0;
  }
  for (UINT f : formats_on_clipboard())
    if (f > format) return f;
  SetLastError(ERROR_SUCCESS);
  return 0;
}

int CountClipboardFormats(void) { return static_cast<int>(formats_on_clipboard().size()); }

}  // extern "C"
