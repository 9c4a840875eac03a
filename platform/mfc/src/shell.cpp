// The shell's folder browser over the user layer, and the shell's allocator.
#include <shlobj.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "ui/user.h"
#include "win/winfile.h"

namespace {

// Every block carries its size in front of it, so that GetSize can answer.
class ShellMalloc final : public IMalloc {
 public:
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }  // the shell's allocator lives as long as the process
  void* Alloc(SIZE_T cb) override {
    auto* block = static_cast<SIZE_T*>(std::malloc(sizeof(SIZE_T) * 2 + cb));
    if (!block) return nullptr;
    block[0] = cb;
    return block + 2;
  }
  void* Realloc(void* pv, SIZE_T cb) override {
    if (!pv) return Alloc(cb);
    if (cb == 0) {
      Free(pv);
      return nullptr;
    }
    auto* block = static_cast<SIZE_T*>(std::realloc(static_cast<SIZE_T*>(pv) - 2, sizeof(SIZE_T) * 2 + cb));
    if (!block) return nullptr;
    block[0] = cb;
    return block + 2;
  }
  void Free(void* pv) override {
    if (pv) std::free(static_cast<SIZE_T*>(pv) - 2);
  }
  SIZE_T GetSize(void* pv) override { return pv ? static_cast<SIZE_T*>(pv)[-2] : static_cast<SIZE_T>(-1); }
};

ShellMalloc& shell_malloc() {
  static ShellMalloc m;
  return m;
}

// The item list of a folder: a marker and the folder's Windows path.
constexpr char kItemMarker[8] = {'V', 'D', 'P', 'I', 'D', 'L', '1', '\0'};

const char* path_of(LPCITEMIDLIST pidl) {
  auto* bytes = reinterpret_cast<const char*>(pidl);
  if (!bytes || shell_malloc().GetSize(const_cast<char*>(bytes)) < sizeof kItemMarker + 1 ||
      std::memcmp(bytes, kItemMarker, sizeof kItemMarker) != 0)
    return nullptr;
  return bytes + sizeof kItemMarker;
}

std::string display_name_of(const std::string& path) {
  std::string p = path;
  while (p.size() > 3 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
  size_t slash = p.find_last_of("\\/");
  if (slash == std::string::npos || slash + 1 == p.size()) return p;
  return p.substr(slash + 1);
}

// A folder's item list from the shell's allocator; null when out of memory.
LPITEMIDLIST make_item(const std::string& path) {
  size_t size = sizeof kItemMarker + path.size() + 1;
  auto* item = static_cast<char*>(shell_malloc().Alloc(size));
  if (!item) return nullptr;
  std::memcpy(item, kItemMarker, sizeof kItemMarker);
  std::memcpy(item + sizeof kItemMarker, path.c_str(), path.size() + 1);
  return reinterpret_cast<LPITEMIDLIST>(item);
}

class DesktopFolder final : public IShellFolder {
 public:
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }  // lives as long as the process
  HRESULT ParseDisplayName(HWND, void*, LPWSTR displayName, ULONG* eaten, LPITEMIDLIST* ppidl, ULONG*) override {
    if (!ppidl) return E_INVALIDARG;
    *ppidl = nullptr;
    if (!displayName) return E_INVALIDARG;
    int wideChars = 0;
    while (displayName[wideChars]) ++wideChars;
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, displayName, wideChars + 1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return E_INVALIDARG;
    std::string path(static_cast<size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, displayName, wideChars + 1, path.data(), bytes, nullptr, nullptr) != bytes)
      return E_INVALIDARG;
    path.resize(static_cast<size_t>(bytes) - 1);
    // A folder's name, with or without its last backslash.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (path.empty() || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
      return E_INVALIDARG;
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    *ppidl = make_item(path);
    if (!*ppidl) return E_OUTOFMEMORY;
    if (eaten) *eaten = static_cast<ULONG>(wideChars);
    return S_OK;
  }
};

}  // namespace

extern "C" {

HRESULT SHGetDesktopFolder(IShellFolder** ppshf) {
  if (!ppshf) return E_INVALIDARG;
  static DesktopFolder desktop;
  *ppshf = &desktop;
  return S_OK;
}


HRESULT SHGetMalloc(LPMALLOC* ppMalloc) {
  if (!ppMalloc) return E_INVALIDARG;
  *ppMalloc = &shell_malloc();
  return S_OK;
}

LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA lpbi) {
  if (!lpbi) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ui::Prompt prompt;
  prompt.kind = ui::PromptKind::FolderBrowser;
  prompt.text = lpbi->lpszTitle ? lpbi->lpszTitle : "";
  prompt.style = lpbi->ulFlags;
  prompt.owner = lpbi->hwndOwner;
  if (const char* root = path_of(lpbi->pidlRoot)) prompt.initial = root;
  ui::Answer answer = ui::current_user().ask(prompt);
  if (lpbi->pszDisplayName) lpbi->pszDisplayName[0] = '\0';
  lpbi->iImage = 0;
  if (!answer.ok || answer.path.empty()) {
    SetLastError(ERROR_CANCELLED);
    return nullptr;
  }
  std::string name = display_name_of(answer.path);
  if (lpbi->pszDisplayName) {
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return nullptr;
    }
    std::memcpy(lpbi->pszDisplayName, name.c_str(), name.size() + 1);
  }
  LPITEMIDLIST item = make_item(answer.path);
  if (!item) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return item;
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath) {
  if (!pszPath) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  pszPath[0] = '\0';
  const char* path = path_of(pidl);
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size_t len = std::strlen(path);
  if (len >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  std::memcpy(pszPath, path, len + 1);
  return TRUE;
}

}  // extern "C"
