// The process environment with Windows names (matched without regard to case), and the user's
// locale.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/machine.h"
#include "win/winenv.h"
#include "win/winreg.h"

extern char** environ;

namespace win {
namespace {

constexpr LCID kDefaultLcid = 0x0409;

// Our own reads and writes of environ never overlap.
std::mutex& env_mutex() {
  static std::mutex m;
  return m;
}

struct Entry {
  std::string_view name;
  std::string_view value;
};

std::optional<Entry> split(const char* entry) {
  std::string_view e(entry);
  // A leading '=' belongs to the name (the per-drive current folders of Windows).
  size_t eq = e.find('=', 1);
  if (eq == std::string_view::npos) return std::nullopt;
  return Entry{e.substr(0, eq), e.substr(eq + 1)};
}

// Every entry whose name matches, the exact spelling first.
std::vector<Entry> find_entries(std::string_view name) {
  std::vector<Entry> found;
  for (char** p = environ; p && *p; ++p) {
    auto e = split(*p);
    if (!e || !iequals(e->name, name)) continue;
    if (e->name == name) found.insert(found.begin(), *e);
    else found.push_back(*e);
  }
  return found;
}

std::optional<std::string> lookup(std::string_view name) {
  auto found = find_entries(name);
  if (found.empty()) return std::nullopt;
  return std::string(found.front().value);
}

bool valid_name(LPCSTR name) { return name && *name && std::strchr(name + 1, '=') == nullptr; }

std::string expand(std::string_view text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find('%', i);
    if (open == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, open - i));
    size_t close = text.find('%', open + 1);
    if (close == std::string_view::npos) {
      out.append(text.substr(open));
      break;
    }
    std::string_view name = text.substr(open + 1, close - open - 1);
    std::optional<std::string> value;
    if (!name.empty()) value = lookup(name);
    if (value) out += *value;
    else out.append(text.substr(open, close - open + 1));
    i = close + 1;
  }
  return out;
}

// Hex text such as "00000411"; nothing for text that is not one.
std::optional<LCID> parse_lcid(const char* text) {
  if (!text || !*text || std::strlen(text) > 8) return std::nullopt;
  LCID v = 0;
  for (const char* p = text; *p; ++p) {
    char c = *p;
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0) return std::nullopt;
    v = (v << 4) | static_cast<LCID>(d);
  }
  if (v == 0) return std::nullopt;
  return v;
}

// The user's locale setting, from the registry.
LCID user_locale() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\International", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return kDefaultLcid;
  char text[16] = {};
  DWORD type = 0, size = sizeof text - 1;
  LSTATUS rc = RegQueryValueExA(key, "Locale", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return kDefaultLcid;
  text[std::min<size_t>(size, sizeof text - 1)] = '\0';
  return parse_lcid(text).value_or(kDefaultLcid);
}

}  // namespace
}  // namespace win

using namespace win;

extern "C" {

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
  std::optional<std::string> value;
  if (valid_name(name)) {
    std::lock_guard<std::mutex> guard(env_mutex());
    value = lookup(name);
  }
  if (!value) {
    SetLastError(ERROR_ENVVAR_NOT_FOUND);
    return 0;
  }
  if (!buffer || size <= value->size()) return static_cast<DWORD>(value->size() + 1);
  std::memcpy(buffer, value->c_str(), value->size() + 1);
  // An empty value also gives 0; the error code tells it from a missing one.
  if (value->empty()) SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(value->size());
}

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
  if (!valid_name(name) || *name == '=') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(env_mutex());
  std::vector<std::string> names;
  for (const auto& e : find_entries(name)) names.emplace_back(e.name);
  // An existing variable keeps the spelling of its name; other spellings of it go.
  std::string target = names.empty() ? std::string(name) : names.front();
  for (const auto& n : names)
    if (!value || n != target) unsetenv(n.c_str());
  if (value && setenv(target.c_str(), value, 1) != 0) {
    SetLastError(error_from_errno(errno));
    return FALSE;
  }
  return TRUE;
}

LPCH GetEnvironmentStringsA(void) {
  std::lock_guard<std::mutex> guard(env_mutex());
  size_t bytes = 1;
  for (char** p = environ; p && *p; ++p) bytes += std::strlen(*p) + 1;
  // An empty environment still ends with two NULs, as on Windows.
  if (bytes < 2) bytes = 2;
  char* block = static_cast<char*>(std::malloc(bytes));
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  char* out = block;
  for (char** p = environ; p && *p; ++p) {
    size_t n = std::strlen(*p) + 1;
    std::memcpy(out, *p, n);
    out += n;
  }
  std::memset(out, 0, static_cast<size_t>(block + bytes - out));
  return block;
}

LPCH GetEnvironmentStrings(void) { return GetEnvironmentStringsA(); }

BOOL FreeEnvironmentStringsA(LPCH block) {
  if (!block) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::free(block);
  return TRUE;
}

DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR buffer, DWORD size) {
  if (!source) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string result;
  {
    std::lock_guard<std::mutex> guard(env_mutex());
    result = expand(source);
  }
  DWORD needed = static_cast<DWORD>(result.size() + 1);
  if (buffer && size >= needed) std::memcpy(buffer, result.c_str(), needed);
  return needed;
}

LCID GetUserDefaultLCID(void) { return user_locale(); }
LANGID GetUserDefaultLangID(void) { return LANGIDFROMLCID(user_locale()); }
LCID GetSystemDefaultLCID(void) { return user_locale(); }

}  // extern "C"
