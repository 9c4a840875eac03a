// Path utilities (object names and rules in fileutl.h).
#include "ks/fileutl.h"

#include <cctype>
#include <cstring>
#include <string>

#include "ks/strutl.h"
#include "win/machine.h"
#include "win/wintypes.h"

namespace {

constexpr char kVersionedDrive = 'M';
constexpr const char* kZelkDevice = "\\Device\\zelk";
constexpr const char* kNetworkDevice = "\\Device\\Mup";

bool drive_style(const char* p) { return p && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':'; }
bool is_sep(char c) { return c == '\\' || c == '/'; }

bool on_versioned_drive(const char* full) {
  return drive_style(full) && std::toupper(static_cast<unsigned char>(full[0])) == kVersionedDrive;
}

// Copies a piece of text with its terminator; false when it does not fit.
bool put_piece(char* buf, size_t size, std::string_view text) {
  if (size == 0 || text.size() >= size) return false;
  if (!text.empty()) std::memcpy(buf, text.data(), text.size());
  buf[text.size()] = '\0';
  return true;
}

int fail(char* buf, size_t size, DWORD code) {
  if (buf && size) buf[0] = '\0';
  SetLastError(code);
  return static_cast<int>(code);
}

}  // namespace

extern "C" {

int fileutl_get_true_pn(char* path) {
  if (!path || !*path) return fail(nullptr, 0, ERROR_INVALID_PARAMETER);
  try {
    const std::string t = win::true_case_path(path);
    if (t.empty()) return fail(nullptr, 0, ERROR_PATH_NOT_FOUND);
    if (t.size() > std::strlen(path)) return fail(nullptr, 0, ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(path, t.c_str(), t.size() + 1);
    return 0;
  } catch (...) {
    return fail(nullptr, 0, ERROR_NOT_ENOUGH_MEMORY);
  }
}

int fileutl_get_true_pname(const char* path, size_t size, char* out) {
  if (!path || !*path || !out) return fail(out, size, ERROR_INVALID_PARAMETER);
  try {
    const std::string t = win::true_case_path(path);
    if (t.empty()) return fail(out, size, ERROR_PATH_NOT_FOUND);
    const int rc = strutl_cpy_buf(out, t.c_str(), size);
    if (rc) SetLastError(static_cast<DWORD>(rc));
    return rc;
  } catch (...) {
    return fail(out, size, ERROR_NOT_ENOUGH_MEMORY);
  }
}

int fileutl_strip_leaf(const char* path, size_t dir_size, char* dir, size_t leaf_size, char* leaf) {
  if (!path || !dir || !leaf) {
    fail(leaf, leaf_size, ERROR_INVALID_PARAMETER);
    return fail(dir, dir_size, ERROR_INVALID_PARAMETER);
  }
  try {
    thread_local std::string copy;  // dir or leaf may be the caller's path buffer; its room is kept
    copy.assign(path);
    const std::string& p = copy;
    size_t i = p.size();
    while (i > 0 && p[i - 1] != '\\' && p[i - 1] != '/') --i;
    std::string_view d, l = p;
    if (i == 0) {
      if (drive_style(path)) {
        d = l.substr(0, 2);
        l = l.substr(2);
      }
    } else {
      --i;  // the last separator
      d = std::string_view(p).substr(0, i);
      l = std::string_view(p).substr(i + 1);
      // Keep the root's separator: "C:\b.c" lies in "C:\", "\b.c" in "\".
      if (i == 0 || (i == 2 && drive_style(path))) d = std::string_view(p).substr(0, i + 1);
    }
    if (!put_piece(dir, dir_size, d) || !put_piece(leaf, leaf_size, l)) {
      fail(leaf, leaf_size, ERROR_INSUFFICIENT_BUFFER);
      return fail(dir, dir_size, ERROR_INSUFFICIENT_BUFFER);
    }
    return 0;
  } catch (...) {
    fail(leaf, leaf_size, ERROR_NOT_ENOUGH_MEMORY);
    return fail(dir, dir_size, ERROR_NOT_ENOUGH_MEMORY);
  }
}

int fileutl_absobjpn(const char* path, char* buf, size_t size) {
  if (!path || !*path || !buf) return fail(buf, size, ERROR_INVALID_PARAMETER);
  // Asked of every node made: a path that is already full is its own full path, copied as it is.
  if (win::is_full_windows_path(path)) {
    if (!on_versioned_drive(path)) return fail(buf, size, ERROR_NOT_SUPPORTED);
    const std::string_view device = kZelkDevice, rest = std::string_view(path).substr(2);
    if (device.size() + rest.size() >= size) return fail(buf, size, ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buf, device.data(), device.size());
    std::memcpy(buf + device.size(), rest.data(), rest.size());
    buf[device.size() + rest.size()] = '\0';
    return 0;
  }
  try {
    std::string full = win::full_windows_path(path);
    std::string name;
    if (full.size() >= 2 && is_sep(full[0]) && is_sep(full[1]) && full.size() > 2) {
      name = std::string(kNetworkDevice) + full.substr(1);
    } else if (on_versioned_drive(full.c_str())) {
      name = std::string(kZelkDevice) + full.substr(2);
      if (name.size() == std::strlen(kZelkDevice)) name += '\\';
    } else {
      return fail(buf, size, full.empty() ? ERROR_INVALID_NAME : ERROR_NOT_SUPPORTED);
    }
    for (char& c : name)
      if (c == '/') c = '\\';
    if (strutl_cpy_buf(buf, name.c_str(), size)) return fail(buf, size, ERROR_INSUFFICIENT_BUFFER);
    return 0;
  } catch (...) {
    return fail(buf, size, ERROR_NOT_ENOUGH_MEMORY);
  }
}

int fileutl_is_zelk_pn(const char* path) {
  if (!path || !*path) return 0;
  if (win::is_full_windows_path(path)) return on_versioned_drive(path) ? 1 : 0;
  try {
    return on_versioned_drive(win::full_windows_path(path).c_str()) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int fileutl_is_abspn(const char* path) {
  if (!path) return 0;
  if (is_sep(path[0])) return 1;
  return drive_style(path) && is_sep(path[2]) ? 1 : 0;
}

int fileutl_is_drive_style(const char* path) { return drive_style(path) ? 1 : 0; }

}  // extern "C"
