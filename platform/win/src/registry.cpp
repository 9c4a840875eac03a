// The registry calls over the hives of registry_store.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "kobject.h"
#include "registry_store.h"
#include "win/winreg.h"

namespace {
using win::reg::Hive;
using win::reg::HiveOperation;
using win::reg::Key;

// An open key: the hive and the path of names below its root, as spelt in the hive.
struct KeyObject : win::KernelObject {
  KeyObject(Hive h, std::vector<std::string> p, REGSAM a) : hive(h), path(std::move(p)), access(a) {}
  Hive hive;
  std::vector<std::string> path;
  REGSAM access;
};

struct Target {
  Hive hive = Hive::LocalMachine;
  std::vector<std::string> path;
  REGSAM access = 0;
  bool predefined = false;
};

LONG target_of(HKEY key, Target& out) {
  if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) {
    out.hive = key == HKEY_CLASSES_ROOT   ? Hive::ClassesRoot
               : key == HKEY_CURRENT_USER ? Hive::CurrentUser
                                          : Hive::LocalMachine;
    out.access = KEY_ALL_ACCESS;
    out.predefined = true;
    return ERROR_SUCCESS;
  }
  auto object = win::find_handle_as<KeyObject>(reinterpret_cast<HANDLE>(key));
  if (!object) return ERROR_INVALID_HANDLE;
  out.hive = object->hive;
  out.path = object->path;
  out.access = object->access;
  return ERROR_SUCCESS;
}

// The rights a request grants; generic rights map as Windows maps them for keys.
REGSAM granted(REGSAM requested) {
  REGSAM r = requested & 0x00FFFFFF;
  if (requested & (MAXIMUM_ALLOWED | 0x10000000u)) r |= KEY_ALL_ACCESS;  // GENERIC_ALL
  if (requested & 0x80000000u) r |= KEY_READ;                           // GENERIC_READ
  if (requested & 0x40000000u) r |= KEY_WRITE;                          // GENERIC_WRITE
  if (requested & 0x20000000u) r |= KEY_EXECUTE;                        // GENERIC_EXECUTE
  return r;
}

// Splits a subkey path into names; a trailing backslash is allowed, an empty name is not.
LONG split_path(const char* text, bool leading_backslash_ok, std::vector<std::string>& out) {
  out.clear();
  if (!text) return ERROR_SUCCESS;
  std::string_view s(text);
  if (!s.empty() && s.front() == '\\') {
    if (!leading_backslash_ok) return ERROR_BAD_PATHNAME;
    s.remove_prefix(1);
  }
  if (!s.empty() && s.back() == '\\') s.remove_suffix(1);
  if (s.empty()) return ERROR_SUCCESS;
  size_t start = 0;
  while (true) {
    size_t sep = s.find('\\', start);
    std::string_view part = s.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start);
    if (part.empty()) return ERROR_BAD_PATHNAME;
    out.emplace_back(part);
    if (sep == std::string_view::npos) break;
    start = sep + 1;
  }
  return ERROR_SUCCESS;
}

Key* find_key(Key& root, const std::vector<std::string>& path) {
  Key* k = &root;
  for (const auto& name : path) {
    auto it = k->subkeys.find(name);
    if (it == k->subkeys.end()) return nullptr;
    k = it->second.get();
  }
  return k;
}

HKEY new_handle(Hive hive, std::vector<std::string> path, REGSAM access) {
  return reinterpret_cast<HKEY>(win::add_handle(std::make_shared<KeyObject>(hive, std::move(path), access)));
}

// Strings are kept with their terminator, so that every reader gets one counted in the size.
std::string stored_data(DWORD type, const BYTE* data, DWORD size) {
  std::string bytes = data ? std::string(reinterpret_cast<const char*>(data), size) : std::string();
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    if (bytes.empty() || bytes.back() != '\0') bytes += '\0';
  } else if (type == REG_MULTI_SZ && !bytes.empty() && bytes != std::string(1, '\0')) {
    if (bytes.back() != '\0') bytes += '\0';
    if (bytes[bytes.size() - 2] != '\0') bytes += '\0';
  }
  return bytes;
}

// Copies data to a caller's buffer by the registry's size rules.
LONG give_data(const std::string& bytes, LPBYTE data, LPDWORD size) {
  if (!size) return ERROR_SUCCESS;
  DWORD have = *size;
  *size = static_cast<DWORD>(bytes.size());
  if (!data) return ERROR_SUCCESS;
  if (have < bytes.size()) return ERROR_MORE_DATA;
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  return ERROR_SUCCESS;
}

// Copies a name with its terminator; `chars` holds the buffer's size in, the name's length out.
LONG give_name(const std::string& name, LPSTR buffer, LPDWORD chars) {
  if (name.size() + 1 > *chars) return ERROR_MORE_DATA;
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *chars = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Runs work(key, operation) on the key behind a handle, after the right is checked and the hive
// is ready under its lock.
template <class F>
LONG on_key(HKEY key, REGSAM right, HiveOperation::Mode mode, F&& work) {
  Target t;
  if (LONG rc = target_of(key, t)) return rc;
  if (!(t.access & right)) return ERROR_ACCESS_DENIED;
  HiveOperation op(t.hive, mode);
  if (op.status()) return op.status();
  Key* k = find_key(op.root(), t.path);
  if (!k) return ERROR_KEY_DELETED;
  return work(*k, op);
}

template <class F>
LONG guarded(F&& work) noexcept {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  } catch (...) {
    return ERROR_INVALID_FUNCTION;
  }
}

LONG open_key(HKEY key, LPCSTR sub_key, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  Target t;
  if (LONG rc = target_of(key, t)) return rc;
  std::vector<std::string> names;
  if (LONG rc = split_path(sub_key, true, names)) return rc;
  HiveOperation op(t.hive, HiveOperation::Read);
  if (op.status()) return op.status();
  Key* k = find_key(op.root(), t.path);
  if (!k) return ERROR_KEY_DELETED;
  std::vector<std::string> path = t.path;
  for (const auto& name : names) {
    auto it = k->subkeys.find(name);
    if (it == k->subkeys.end()) return ERROR_FILE_NOT_FOUND;
    path.push_back(it->first);
    k = it->second.get();
  }
  *result = new_handle(t.hive, std::move(path), granted(access));
  return ERROR_SUCCESS;
}

LONG create_key(HKEY key, LPCSTR sub_key, REGSAM access, PHKEY result, LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  if (!sub_key) return ERROR_INVALID_PARAMETER;
  Target t;
  if (LONG rc = target_of(key, t)) return rc;
  std::vector<std::string> names;
  if (LONG rc = split_path(sub_key, false, names)) return rc;
  // Windows' limits, checked before anything is made.
  if (t.path.size() + names.size() > win::reg::kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
  for (const auto& name : names) {
    if (!win::reg::key_name_fits(name)) return ERROR_INVALID_PARAMETER;
  }
  HiveOperation op(t.hive, HiveOperation::Write);
  if (op.status()) return op.status();
  Key* k = find_key(op.root(), t.path);
  if (!k) return ERROR_KEY_DELETED;
  size_t existing = 0;
  for (Key* walk = k; existing < names.size(); ++existing) {
    auto it = walk->subkeys.find(names[existing]);
    if (it == walk->subkeys.end()) break;
    walk = it->second.get();
  }
  bool create = existing < names.size();
  if (create && !(t.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
  std::vector<std::string> path = t.path;
  for (const auto& name : names) {
    auto& slot = k->subkeys[name];
    if (!slot) slot = std::make_unique<Key>();
    path.push_back(k->subkeys.find(name)->first);
    k = slot.get();
  }
  if (LONG rc = op.commit(create)) return rc;
  *result = new_handle(t.hive, std::move(path), granted(access));
  if (disposition) *disposition = create ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

}  // namespace

extern "C" {

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, PHKEY result) {
  return guarded([&] { return open_key(key, subKey, access, result); });
}

LSTATUS RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
  return guarded([&]() -> LONG {
    if (!result) return ERROR_INVALID_PARAMETER;
    if (!subKey || !*subKey) {  // the same handle back, as Windows gives it
      Target t;
      if (LONG rc = target_of(key, t)) return rc;
      *result = key;
      return ERROR_SUCCESS;
    }
    return open_key(key, subKey, MAXIMUM_ALLOWED, result);
  });
}

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES,
                        PHKEY result, LPDWORD disposition) {
  return guarded([&] { return create_key(key, subKey, access, result, disposition); });
}

LSTATUS RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
  return guarded([&]() -> LONG {
    if (!result) return ERROR_INVALID_PARAMETER;
    if (!subKey || !*subKey) {
      Target t;
      if (LONG rc = target_of(key, t)) return rc;
      *result = key;
      return ERROR_SUCCESS;
    }
    return create_key(key, subKey, MAXIMUM_ALLOWED, result, nullptr);
  });
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize) {
  return guarded([&]() -> LONG {
    if (reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
    return on_key(key, KEY_QUERY_VALUE, HiveOperation::Read, [&](Key& k, HiveOperation&) -> LONG {
      auto it = k.values.find(valueName ? valueName : "");
      if (it == k.values.end()) return ERROR_FILE_NOT_FOUND;
      if (type) *type = it->second.type;
      return give_data(it->second.data, data, dataSize);
    });
  });
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  return guarded([&]() -> LONG {
    if (!data && dataSize) return ERROR_INVALID_PARAMETER;
    if (!win::reg::value_name_fits(valueName ? valueName : "")) return ERROR_INVALID_PARAMETER;
    std::string bytes = stored_data(type, data, dataSize);
    return on_key(key, KEY_SET_VALUE, HiveOperation::Write, [&](Key& k, HiveOperation& op) -> LONG {
      std::string name = valueName ? valueName : "";
      auto it = k.values.find(name);
      if (it != k.values.end() && it->second.type == type && it->second.data == bytes) return op.commit(false);
      if (it == k.values.end()) {
        k.values.emplace(std::move(name), win::reg::Value{type, std::move(bytes)});
      } else {
        it->second = win::reg::Value{type, std::move(bytes)};  // the name keeps its first spelling
      }
      return op.commit(true);
    });
  });
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName) {
  return guarded([&]() -> LONG {
    return on_key(key, KEY_SET_VALUE, HiveOperation::Write, [&](Key& k, HiveOperation& op) -> LONG {
      if (k.values.erase(valueName ? valueName : "") == 0) return ERROR_FILE_NOT_FOUND;
      return op.commit(true);
    });
  });
}

LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey) {
  return guarded([&]() -> LONG {
    if (!subKey) return ERROR_INVALID_PARAMETER;
    Target t;
    if (LONG rc = target_of(key, t)) return rc;
    std::vector<std::string> names;
    if (LONG rc = split_path(subKey, true, names)) return rc;
    std::vector<std::string> path = t.path;
    path.insert(path.end(), names.begin(), names.end());
    if (path.empty()) return ERROR_ACCESS_DENIED;  // a hive's root
    HiveOperation op(t.hive, HiveOperation::Write);
    if (op.status()) return op.status();
    if (!find_key(op.root(), t.path)) return ERROR_KEY_DELETED;
    std::string leaf = path.back();
    path.pop_back();
    Key* parent = find_key(op.root(), path);
    if (!parent) return ERROR_FILE_NOT_FOUND;
    auto it = parent->subkeys.find(leaf);
    if (it == parent->subkeys.end()) return ERROR_FILE_NOT_FOUND;
    if (!it->second->subkeys.empty()) return ERROR_ACCESS_DENIED;
    parent->subkeys.erase(it);
    return op.commit(true);
  });
}

LSTATUS RegDeleteTreeA(HKEY key, LPCSTR subKey) {
  return guarded([&]() -> LONG {
    Target t;
    if (LONG rc = target_of(key, t)) return rc;
    std::vector<std::string> names;
    if (LONG rc = split_path(subKey, true, names)) return rc;
    if (names.empty() && !(t.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    HiveOperation op(t.hive, HiveOperation::Write);
    if (op.status()) return op.status();
    Key* k = find_key(op.root(), t.path);
    if (!k) return ERROR_KEY_DELETED;
    if (names.empty()) {  // no subkey: empties the key itself
      bool changed = !k->values.empty() || !k->subkeys.empty();
      k->values.clear();
      k->subkeys.clear();
      return op.commit(changed);
    }
    std::string leaf = names.back();
    names.pop_back();
    Key* parent = find_key(*k, names);
    if (!parent || parent->subkeys.erase(leaf) == 0) return ERROR_FILE_NOT_FOUND;
    return op.commit(true);
  });
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameChars, LPDWORD reserved, LPSTR keyClass,
                      LPDWORD classChars, LPFILETIME lastWriteTime) {
  return guarded([&]() -> LONG {
    if (!name || !nameChars || reserved || (keyClass && !classChars)) return ERROR_INVALID_PARAMETER;
    return on_key(key, KEY_ENUMERATE_SUB_KEYS, HiveOperation::Read, [&](Key& key_found, HiveOperation&) -> LONG {
      const Key* k = &key_found;
      if (index >= k->subkeys.size()) return ERROR_NO_MORE_ITEMS;
      auto it = std::next(k->subkeys.begin(), index);
      if (keyClass && *classChars < 1) return ERROR_MORE_DATA;
      if (LONG rc = give_name(it->first, name, nameChars)) return rc;
      if (keyClass) {
        keyClass[0] = '\0';
        *classChars = 0;
      }
      if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
      return ERROR_SUCCESS;
    });
  });
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameChars, LPDWORD reserved,
                      LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  return guarded([&]() -> LONG {
    if (!valueName || !valueNameChars || reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
    return on_key(key, KEY_QUERY_VALUE, HiveOperation::Read, [&](Key& key_found, HiveOperation&) -> LONG {
      const Key* k = &key_found;
      if (index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
      auto it = std::next(k->values.begin(), index);
      if (LONG rc = give_name(it->first, valueName, valueNameChars)) return rc;
      if (type) *type = it->second.type;
      return give_data(it->second.data, data, dataSize);
    });
  });
}

LSTATUS RegQueryInfoKeyA(HKEY key, LPSTR keyClass, LPDWORD classChars, LPDWORD reserved, LPDWORD subKeys,
                         LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                         LPDWORD maxValueNameLength, LPDWORD maxValueLength, LPDWORD securityDescriptorSize,
                         LPFILETIME lastWriteTime) {
  return guarded([&]() -> LONG {
    if (reserved || (keyClass && !classChars)) return ERROR_INVALID_PARAMETER;
    return on_key(key, KEY_QUERY_VALUE, HiveOperation::Read, [&](Key& key_found, HiveOperation&) -> LONG {
      const Key* k = &key_found;
      // Keys have no class here: it is always the empty text.
      if (keyClass) {
        if (*classChars < 1) return ERROR_MORE_DATA;
        keyClass[0] = '\0';
      }
      if (classChars) *classChars = 0;
      DWORD max_key = 0, max_name = 0, max_data = 0;
      for (const auto& [name, sub] : k->subkeys) max_key = std::max(max_key, static_cast<DWORD>(name.size()));
      for (const auto& [name, value] : k->values) {
        max_name = std::max(max_name, static_cast<DWORD>(name.size()));
        max_data = std::max(max_data, static_cast<DWORD>(value.data.size()));
      }
      if (subKeys) *subKeys = static_cast<DWORD>(k->subkeys.size());
      if (maxSubKeyLength) *maxSubKeyLength = max_key;
      if (maxClassLength) *maxClassLength = 0;
      if (values) *values = static_cast<DWORD>(k->values.size());
      if (maxValueNameLength) *maxValueNameLength = max_name;
      if (maxValueLength) *maxValueLength = max_data;
      if (securityDescriptorSize) *securityDescriptorSize = 0;
      if (lastWriteTime) *lastWriteTime = FILETIME{0, 0};
      return ERROR_SUCCESS;
    });
  });
}

LSTATUS RegCloseKey(HKEY key) {
  return guarded([&]() -> LONG {
    if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
    HANDLE h = reinterpret_cast<HANDLE>(key);
    if (!win::find_handle_as<KeyObject>(h) || !win::remove_handle(h)) return ERROR_INVALID_HANDLE;
    return ERROR_SUCCESS;
  });
}

LSTATUS RegFlushKey(HKEY key) {
  // Every change is on disk before its call returns.
  return guarded([&]() -> LONG {
    Target t;
    return target_of(key, t);
  });
}

}  // extern "C"
