// Modules over the dynamic loader. An HMODULE is the load address of the shared object, as on
// Windows, so that a library's own address names it and two loads give the same module.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "win/machine.h"
#include "win/winmodule.h"

namespace win {
namespace {

uintptr_t object_base(const void* address) {
  Dl_info info{};
  if (!address || !dladdr(address, &info) || !info.dli_fbase) return 0;
  return reinterpret_cast<uintptr_t>(info.dli_fbase);
}

uintptr_t base_of_handle(void* handle) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return 0;
  return object_base(map->l_ld);
}

uintptr_t main_base() {
  static const uintptr_t base = [] {
    void* self = dlopen(nullptr, RTLD_LAZY);
    uintptr_t b = self ? base_of_handle(self) : 0;
    if (self) dlclose(self);
    return b;
  }();
  return base;
}

// The references that LoadLibraryA took, per module, for FreeLibrary to give back.
struct LoadedModules {
  std::mutex mutex;
  std::map<uintptr_t, std::vector<void*>> handles;
};

LoadedModules& loaded() {
  static LoadedModules l;
  return l;
}

// A loader reference to a module that is loaded now, released when it goes.
class ModuleRef {
 public:
  explicit ModuleRef(HMODULE module) {
    base_ = module ? reinterpret_cast<uintptr_t>(module) : main_base();
    if (base_ == 0) return;
    if (base_ == main_base()) {
      handle_ = dlopen(nullptr, RTLD_LAZY);
      return;
    }
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(base_), &info) || reinterpret_cast<uintptr_t>(info.dli_fbase) != base_ ||
        !info.dli_fname)
      return;
    handle_ = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (handle_ && base_of_handle(handle_) != base_) {
      dlclose(handle_);
      handle_ = nullptr;
    }
  }
  ~ModuleRef() {
    if (handle_) dlclose(handle_);
  }
  ModuleRef(const ModuleRef&) = delete;
  ModuleRef& operator=(const ModuleRef&) = delete;

  explicit operator bool() const { return handle_ != nullptr; }
  uintptr_t base() const { return base_; }
  // A symbol of this module itself, not of one that it uses.
  void* own_symbol(const char* name) const {
    void* sym = dlsym(handle_, name);
    return sym && object_base(sym) == base_ ? sym : nullptr;
  }

 private:
  uintptr_t base_ = 0;
  void* handle_ = nullptr;
};

// "x.dll" is built here as libx.so or x.so.
std::vector<std::string> file_names_for(std::string_view name) {
  std::string stem(name);
  if (stem.size() > 4 && iequals(std::string_view(stem).substr(stem.size() - 4), ".dll")) stem.resize(stem.size() - 4);
  std::vector<std::string> names{"lib" + stem + ".so", stem + ".so"};
  if (std::string(name) != names[1]) names.emplace_back(name);
  return names;
}

// The file of one of `names` in `folder`, the exact spelling first, else one differing in case.
std::string find_in_folder(const std::string& folder, const std::vector<std::string>& names) {
  struct stat st;
  for (const auto& n : names) {
    std::string p = folder + "/" + n;
    if (stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return p;
  }
  std::vector<std::string> entries;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) entries.emplace_back(e->d_name);
    closedir(d);
  }
  for (const auto& n : names)
    for (const auto& e : entries)
      if (iequals(e, n)) {
        std::string p = folder + "/" + e;
        if (stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return p;
      }
  return {};
}

std::string platform_folder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&LoadLibraryA), &info) || !info.dli_fname) return {};
  return std::filesystem::absolute(info.dli_fname).parent_path().string();
}

bool is_elf(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char magic[4] = {};
  bool ok = ::read(fd, magic, 4) == 4 && std::memcmp(magic, "\177ELF", 4) == 0;
  ::close(fd);
  return ok;
}

HMODULE remember(void* handle) {
  uintptr_t base = base_of_handle(handle);
  if (!base) {
    dlclose(handle);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  auto& l = loaded();
  std::lock_guard<std::mutex> guard(l.mutex);
  l.handles[base].push_back(handle);
  return reinterpret_cast<HMODULE>(base);
}

// No lock of ours is held while loading: the library's constructors may load others.
HMODULE open_host_file(const std::string& path) {
  if (!is_elf(path)) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // The file is there, so a library that it needs is not.
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return remember(handle);
}

bool has_path(std::string_view name) { return name.find_first_of("\\/:") != std::string_view::npos; }

std::string leaf_of(std::string_view path) {
  size_t slash = path.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string host_file_of(uintptr_t base) {
  if (base == main_base()) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
  }
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(base), &info) || reinterpret_cast<uintptr_t>(info.dli_fbase) != base ||
      !info.dli_fname || !*info.dli_fname)
    return {};
  std::error_code ec;
  auto p = std::filesystem::absolute(info.dli_fname, ec);
  return ec ? std::string(info.dli_fname) : p.lexically_normal().string();
}

const vd_resource_table* table_of(HMODULE module, DWORD& error) {
  ModuleRef ref(module);
  if (!ref) {
    error = ERROR_MOD_NOT_FOUND;
    return nullptr;
  }
  using Fn = const vd_resource_table* (*)();
  auto fn = reinterpret_cast<Fn>(ref.own_symbol("vd_module_resources"));
  const vd_resource_table* table = fn ? fn() : nullptr;
  if (!table) error = ERROR_RESOURCE_DATA_NOT_FOUND;
  return table;
}

bool same_id(const char* a, const char* b) {
  if (IS_INTRESOURCE(a) || IS_INTRESOURCE(b)) return a == b;
  return iequals(a, b);
}

// The item of the module's own table that a resource handle names.
const vd_data_resource* item_of(HMODULE module, HRSRC resource) {
  DWORD error = 0;
  const vd_resource_table* t = table_of(module, error);
  auto item = reinterpret_cast<const vd_data_resource*>(resource);
  if (t && t->items && item >= t->items && item < t->items + t->item_count) return item;
  SetLastError(t ? ERROR_RESOURCE_NAME_NOT_FOUND : error);
  return nullptr;
}

}  // namespace

HMODULE module_from_address(const void* address) { return reinterpret_cast<HMODULE>(object_base(address)); }

}  // namespace win

using namespace win;

extern "C" {

HMODULE LoadLibraryA(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(name ? ERROR_MOD_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<std::string> names = file_names_for(leaf_of(name));
  if (has_path(name)) {
    std::string host = to_host_path(name);
    if (host.empty()) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    std::string folder = std::filesystem::path(host).parent_path().string();
    std::string file = find_in_folder(folder, {leaf_of(host)});
    if (file.empty()) file = find_in_folder(folder, names);
    if (file.empty()) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    return open_host_file(file);
  }

  std::vector<std::string> folders;
  if (const char* lp = std::getenv("LD_LIBRARY_PATH")) {
    std::string_view rest(lp);
    while (!rest.empty()) {
      size_t colon = rest.find(':');
      std::string_view f = rest.substr(0, colon);
      if (!f.empty()) folders.emplace_back(f);
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  if (std::string f = platform_folder(); !f.empty()) folders.push_back(f);
  for (const auto& folder : folders) {
    std::string file = find_in_folder(folder, names);
    if (!file.empty()) return open_host_file(file);
  }
  for (const auto& n : names) {
    if (void* handle = dlopen(n.c_str(), RTLD_NOW | RTLD_LOCAL)) return remember(handle);
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

HMODULE LoadLibraryExA(LPCSTR name, HANDLE, DWORD) { return LoadLibraryA(name); }

BOOL FreeLibrary(HMODULE module) {
  void* handle = nullptr;
  {
    auto& l = loaded();
    std::lock_guard<std::mutex> guard(l.mutex);
    auto it = l.handles.find(reinterpret_cast<uintptr_t>(module));
    if (it != l.handles.end()) {
      handle = it->second.back();
      it->second.pop_back();
      if (it->second.empty()) l.handles.erase(it);
    }
  }
  // Only a module that LoadLibraryA loaded can be freed: unloading one that the program was
  // linked with would pull it from under its callers.
  if (!handle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  dlclose(handle);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  ModuleRef ref(module);
  if (!ref) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* sym = (name && !IS_INTRESOURCE(name)) ? ref.own_symbol(name) : nullptr;
  if (!sym) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(sym);
}

HMODULE GetModuleHandleA(LPCSTR name) {
  if (!name) return reinterpret_cast<HMODULE>(main_base());
  struct Search {
    std::string host;                 // a path was given
    std::vector<std::string> names;   // a bare name was given
    uintptr_t found = 0;
  } search;
  if (has_path(name)) {
    search.host = to_host_path(name);
    if (search.host.empty()) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
  } else {
    search.names = file_names_for(name);
  }
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) -> int {
        auto* s = static_cast<Search*>(data);
        if (!info->dlpi_name || !*info->dlpi_name) return 0;
        std::string file = info->dlpi_name;
        bool match = false;
        if (!s->host.empty()) {
          match = file == s->host;
        } else {
          std::string leaf = leaf_of(file);
          for (const auto& n : s->names) match = match || iequals(leaf, n);
        }
        if (!match) return 0;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          if (info->dlpi_phdr[i].p_type == PT_LOAD) {
            s->found = object_base(reinterpret_cast<void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr));
            return s->found != 0;
          }
        }
        return 0;
      },
      &search);
  if (!search.found) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(search.found);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  uintptr_t base = module ? reinterpret_cast<uintptr_t>(module) : main_base();
  std::string host = host_file_of(base);
  if (host.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  std::string path = to_windows_path(host);
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (path.size() >= size) {
    std::memcpy(buffer, path.data(), size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  buffer[0] = '\0';
  DWORD error = 0;
  const vd_resource_table* t = table_of(instance, error);
  if (!t) {
    SetLastError(error == ERROR_RESOURCE_DATA_NOT_FOUND ? ERROR_RESOURCE_TYPE_NOT_FOUND : error);
    return 0;
  }
  for (size_t i = 0; i < t->string_count; ++i) {
    const vd_string_resource& s = t->strings[i];
    if (s.id != id || !s.text) continue;
    size_t len = std::strlen(s.text);
    size_t n = std::min(len, static_cast<size_t>(size - 1));
    // A cut text never ends in half a character.
    while (n > 0 && n < len && (static_cast<unsigned char>(s.text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(buffer, s.text, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return 0;
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  DWORD error = 0;
  const vd_resource_table* t = table_of(module, error);
  if (!t) {
    SetLastError(error);
    return nullptr;
  }
  bool type_seen = false;
  for (size_t i = 0; i < t->item_count; ++i) {
    const vd_data_resource& item = t->items[i];
    if (!same_id(item.type, type)) continue;
    type_seen = true;
    if (same_id(item.name, name)) return reinterpret_cast<HRSRC>(const_cast<vd_data_resource*>(&item));
  }
  SetLastError(type_seen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  const vd_data_resource* item = item_of(module, resource);
  return item ? const_cast<void*>(item->data) : nullptr;
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  const vd_data_resource* item = item_of(module, resource);
  return item ? static_cast<DWORD>(item->size) : 0;
}

}  // extern "C"
