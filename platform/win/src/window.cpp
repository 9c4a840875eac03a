// Windows as handles in a tree (no pixels), and sounds and icons as recorded calls.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "win/machine.h"
#include "win/winmodule.h"
#include "win/winuser.h"

namespace win {
namespace {

struct Window {
  HWND parent = nullptr;
  std::string class_name;
  std::string title;
  bool enabled = true;
  std::vector<HWND> children;
};

struct Windows {
  std::mutex mutex;
  std::unordered_map<HWND, Window> all;
  uintptr_t next = 0x10010;
  HWND desktop = nullptr;
  HWND active = nullptr;

  // Called with the mutex held.
  HWND add(Window w) {
    HWND h = reinterpret_cast<HWND>(next);
    next += 4;
    if (w.parent) all.at(w.parent).children.push_back(h);
    all.emplace(h, std::move(w));
    return h;
  }
  HWND desktop_window() {
    if (!desktop) desktop = add(Window{nullptr, "#32769", "", true, {}});
    return desktop;
  }
  Window* find(HWND h) {
    desktop_window();
    auto it = all.find(h);
    return it == all.end() ? nullptr : &it->second;
  }
  void remove_tree(HWND h) {
    auto it = all.find(h);
    if (it == all.end()) return;
    std::vector<HWND> children = std::move(it->second.children);
    all.erase(it);
    if (active == h) active = nullptr;
    for (HWND c : children) remove_tree(c);
  }
};

Windows& windows() {
  static Windows w;
  return w;
}

// Windows' rules for text into a buffer: at most size - 1 characters and a NUL; the count copied.
int copy_text(const std::string& text, LPSTR buffer, int size) {
  if (!buffer || size <= 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

std::string hex(unsigned long v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%lX", v);
  return buf;
}

std::string module_text(HMODULE module) {
  if (!module) return "null";
  char path[MAX_PATH * 4];
  if (!GetModuleFileNameA(module, path, sizeof path)) return hex(reinterpret_cast<uintptr_t>(module));
  const char* leaf = std::strrchr(path, '\\');
  return leaf ? leaf + 1 : path;
}

struct IconName {
  LPCSTR id;
  const char* text;
};
const IconName kStandardIcons[] = {
    {IDI_APPLICATION, "IDI_APPLICATION"}, {IDI_HAND, "IDI_HAND"},       {IDI_QUESTION, "IDI_QUESTION"},
    {IDI_EXCLAMATION, "IDI_EXCLAMATION"}, {IDI_ASTERISK, "IDI_ASTERISK"}, {IDI_WINLOGO, "IDI_WINLOGO"},
};

std::string resource_text(LPCSTR name) {
  if (!name) return "null";
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
  return name;
}

std::string sound_flags_text(DWORD flags) {
  static constexpr struct {
    DWORD bits;
    const char* name;
  } kFlags[] = {{SND_ALIAS_ID, "SND_ALIAS_ID"}, {SND_RESOURCE, "SND_RESOURCE"}, {SND_ALIAS, "SND_ALIAS"},
                {SND_FILENAME, "SND_FILENAME"}, {SND_ASYNC, "SND_ASYNC"},       {SND_NODEFAULT, "SND_NODEFAULT"},
                {SND_MEMORY, "SND_MEMORY"},     {SND_LOOP, "SND_LOOP"},         {SND_NOSTOP, "SND_NOSTOP"},
                {SND_PURGE, "SND_PURGE"},       {SND_APPLICATION, "SND_APPLICATION"}, {SND_NOWAIT, "SND_NOWAIT"}};
  if (flags == 0) return "SND_SYNC";
  std::string text;
  for (const auto& f : kFlags) {
    if ((flags & f.bits) != f.bits) continue;
    flags &= ~f.bits;
    text += (text.empty() ? "" : "|") + std::string(f.name);
  }
  if (flags) text += (text.empty() ? "" : "|") + hex(flags);
  return text;
}

}  // namespace

HWND create_window(const char* class_name, HWND parent, const char* title) {
  auto& w = windows();
  std::lock_guard<std::mutex> guard(w.mutex);
  if (parent && !w.find(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (parent == w.desktop_window()) parent = nullptr;
  return w.add(Window{parent, class_name ? class_name : "", title ? title : "", true, {}});
}

}  // namespace win

using namespace win;

namespace {

// Runs `f` on the window under the lock; the failure of a call on a handle that is no window.
template <class R, class F>
R with_window(HWND h, R failure, F f) {
  auto& w = windows();
  std::lock_guard<std::mutex> guard(w.mutex);
  Window* win = w.find(h);
  if (!win) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return failure;
  }
  return f(*win);
}

}  // namespace

extern "C" {

BOOL DestroyWindow(HWND window) {
  return with_window(window, FALSE, [&](Window& win) -> BOOL {
    auto& w = windows();
    if (window == w.desktop) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (win.parent) {
      auto& siblings = w.all.at(win.parent).children;
      std::erase(siblings, window);
    }
    w.remove_tree(window);
    return TRUE;
  });
}

BOOL IsWindow(HWND window) {
  auto& w = windows();
  std::lock_guard<std::mutex> guard(w.mutex);
  return w.find(window) != nullptr;
}

HWND GetParent(HWND window) {
  return with_window(window, static_cast<HWND>(nullptr), [](Window& w) { return w.parent; });
}

int GetClassNameA(HWND window, LPSTR buffer, int size) {
  return with_window(window, 0, [&](Window& w) { return copy_text(w.class_name, buffer, size); });
}

int GetWindowTextA(HWND window, LPSTR buffer, int size) {
  return with_window(window, 0, [&](Window& w) { return copy_text(w.title, buffer, size); });
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
  return with_window(window, FALSE, [&](Window& w) {
    w.title = text ? text : "";
    return TRUE;
  });
}

HWND GetDesktopWindow(void) {
  auto& w = windows();
  std::lock_guard<std::mutex> guard(w.mutex);
  return w.desktop_window();
}

HWND GetActiveWindow(void) {
  auto& w = windows();
  std::lock_guard<std::mutex> guard(w.mutex);
  return w.active;
}

HWND SetActiveWindow(HWND window) {
  auto& w = windows();
  std::lock_guard<std::mutex> guard(w.mutex);
  if (window && !w.find(window)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND previous = w.active;
  w.active = window;
  return previous;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  return with_window(window, FALSE, [&](Window& w) {
    bool was_disabled = !w.enabled;
    w.enabled = enable != FALSE;
    return was_disabled ? TRUE : FALSE;
  });
}

BOOL IsWindowEnabled(HWND window) {
  return with_window(window, FALSE, [](Window& w) { return w.enabled ? TRUE : FALSE; });
}

BOOL MessageBeep(UINT type) {
  record_call("MessageBeep(" + hex(type) + ")");
  return TRUE;
}

BOOL PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags) {
  std::string name;
  if (!sound) name = "null";
  else if ((flags & SND_MEMORY) && (flags & SND_RESOURCE) != SND_RESOURCE) name = "<memory>";
  else name = resource_text(sound);
  record_call("PlaySoundA(" + name + ", " + module_text(module) + ", " + sound_flags_text(flags) + ")");
  return TRUE;
}

HICON LoadIconA(HINSTANCE instance, LPCSTR name) {
  const IconName* standard = nullptr;
  for (const auto& s : kStandardIcons)
    if (s.id == name) standard = &s;
  record_call("LoadIconA(" + module_text(instance) + ", " + (standard ? standard->text : resource_text(name)) + ")");
  if (instance) return reinterpret_cast<HICON>(FindResourceA(instance, name, RT_GROUP_ICON));
  if (!standard) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // The standard icons' handles are their ids: never null, never a resource's.
  return reinterpret_cast<HICON>(const_cast<char*>(standard->id));
}

}  // extern "C"
