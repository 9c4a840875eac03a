// File calls with Windows semantics: attributes (read-only honoured by every write, also for
// root), searches in case-insensitive order, moves that refuse to overwrite, the current folder.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kobject.h"
#include "paths_internal.h"
#include "win/hostfile.h"
#include "win/machine.h"
#include "win/winfile.h"

namespace win {
namespace {

// Hidden, system and archive bits live in an extended attribute; read-only is the write bit.
constexpr const char* kAttrName = "user.vd.attributes";
constexpr DWORD kStoredBits = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

BOOL fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

DWORD stored_bits(const std::string& host) {
  DWORD bits = 0;
  ssize_t n = getxattr(host.c_str(), kAttrName, &bits, sizeof bits);
  return n == sizeof bits ? (bits & kStoredBits) : FILE_ATTRIBUTE_ARCHIVE;
}

// `entry`, when given, is the lstat of `host` already taken.
DWORD attributes_of(const std::string& host, const struct stat& st, const struct stat* entry = nullptr) {
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) {
    a |= FILE_ATTRIBUTE_DIRECTORY;
    DWORD bits = 0;
    if (getxattr(host.c_str(), kAttrName, &bits, sizeof bits) == sizeof bits) a |= bits & kStoredBits;
  } else {
    a |= stored_bits(host);
  }
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  // A symbolic link is what Windows calls a reparse point; walks that must not loop skip them.
  struct stat link;
  if (entry ? S_ISLNK(entry->st_mode) : lstat(host.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
    a |= FILE_ATTRIBUTE_REPARSE_POINT;
  if (a == 0) a = FILE_ATTRIBUTE_NORMAL;
  return a;
}

// The NUL device: written to directly, never replaced, moved or deleted.
bool is_device(const HostResolution& r) {
  struct stat st;
  return r.exists && stat(r.host.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool is_read_only(const std::string& host) {
  struct stat st;
  return stat(host.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR);
}

// The stat of a resolved path, through a link; the resolution's own look when it was no link.
bool stat_of(const HostResolution& r, struct stat& st) {
  if (r.looked && !S_ISLNK(r.entry.st_mode)) {
    st = r.entry;
    return true;
  }
  return stat(r.host.c_str(), &st) == 0;
}

// Resolves a path for a call; sets ERROR_PATH_NOT_FOUND when no host folder plays it.
bool resolve_for(LPCSTR path, HostResolution& r) {
  if (!path || !*path) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  r = resolve_path(path);
  if (r.host.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  return true;
}

// The parent of a path that does not exist must exist for it to be created.
bool parent_exists(const HostResolution& r) { return r.exists || r.missing_from + 1 >= r.components; }

void filetime_from(const struct timespec& ts, FILETIME& ft) {
  uint64_t t = (static_cast<uint64_t>(ts.tv_sec) + 11644473600ull) * 10000000ull +
               static_cast<uint64_t>(ts.tv_nsec) / 100;
  ft.dwLowDateTime = static_cast<DWORD>(t);
  ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
}

bool wildcard_match(std::string_view pat, std::string_view name) {
  if (pat == "*.*" || pat == "*") return true;
  std::string p = fold_case(pat), n = fold_case(name);
  size_t pi = 0, ni = 0, star = std::string::npos, mark = 0;
  while (ni < n.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = ni;
    } else if (star != std::string::npos) {
      pi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && (p[pi] == '*' || (p[pi] == '.' && pi + 1 == p.size()))) ++pi;
  return pi == p.size();
}

struct Search : KernelObject {
  std::string folder;
  std::vector<std::string> names;
  size_t next = 0;
};

bool fill_find_data(const Search& s, const std::string& name, WIN32_FIND_DATAA* data) {
  std::memset(data, 0, sizeof *data);
  std::string host = s.folder == "/" ? "/" + name : s.folder + "/" + name;
  struct stat st;
  if (stat(host.c_str(), &st) != 0 && lstat(host.c_str(), &st) != 0) return false;
  data->dwFileAttributes = attributes_of(host, st);
  filetime_from(st.st_ctim, data->ftCreationTime);
  filetime_from(st.st_atim, data->ftLastAccessTime);
  filetime_from(st.st_mtim, data->ftLastWriteTime);
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size);
  std::memcpy(data->cFileName, name.c_str(), name.size() + 1);
  return true;
}

// Copies content, mode and attribute bits; the target is the old file or the whole copy.
bool copy_host_file(const std::string& from, const std::string& to, DWORD& error) {
  std::string content;
  struct stat st;
  int err = host::read_all(from, content);
  if (!err && stat(from.c_str(), &st) != 0) err = errno;
  if (!err) {
    host::AtomicWrite how;
    how.mode = st.st_mode & 07777;
    how.before_commit = [&from](int fd) {
      DWORD bits = 0;
      if (getxattr(from.c_str(), kAttrName, &bits, sizeof bits) == sizeof bits)
        fsetxattr(fd, kAttrName, &bits, sizeof bits, 0);
      return true;
    };
    err = host::write_atomic(to, content, how);
  }
  if (err) error = error_from_errno(err);
  return err == 0;
}

}  // namespace

bool file_status(const char* windows_path, struct stat& st, DWORD& attributes) {
  HostResolution r;
  if (!resolve_for(windows_path, r)) return false;
  if (!stat_of(r, st)) {
    SetLastError(error_from_errno(errno));
    return false;
  }
  attributes = attributes_of(r.host, st, r.looked ? &r.entry : nullptr);
  return true;
}

DWORD host_file_attributes(const std::string& host, const struct stat& entry) {
  return attributes_of(host, entry, &entry);
}

std::FILE* open_file(const char* windows_path, const char* mode) {
  HostResolution r;
  if (!resolve_for(windows_path, r)) return nullptr;
  bool writes = std::strpbrk(mode, "wa+") != nullptr;
  if (writes) {
    if (r.exists && is_read_only(r.host)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    if (!parent_exists(r)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return nullptr;
    }
  }
  struct stat st;
  if (r.exists && stat(r.host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  std::FILE* f = std::fopen(r.host.c_str(), mode);
  if (!f) SetLastError(error_from_errno(errno));
  return f;
}

bool read_file(const char* windows_path, std::string& content) {
  std::FILE* f = open_file(windows_path, "rb");
  if (!f) return false;
  content.clear();
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) content.append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  if (!ok) SetLastError(ERROR_CANTREAD);
  return ok;
}

bool write_file(const char* windows_path, std::string_view content) {
  HostResolution r;
  if (!resolve_for(windows_path, r)) return false;
  if (is_device(r)) return true;  // the NUL device takes everything
  if (r.exists && is_read_only(r.host)) return fail(ERROR_ACCESS_DENIED);
  if (!parent_exists(r)) return fail(ERROR_PATH_NOT_FOUND);
  // Written whole or not at all: a failure never leaves half a file in place of the old one.
  host::AtomicWrite how;
  struct stat st;
  if (r.exists && stat(r.host.c_str(), &st) == 0) how.mode = st.st_mode & 07777;
  int err = host::write_atomic(r.host, content, how);
  if (err) return fail(error_from_errno(err));
  return true;
}

}  // namespace win

using namespace win;

extern "C" {

DWORD GetFileAttributesA(LPCSTR path) {
  HostResolution r;
  if (!resolve_for(path, r)) return INVALID_FILE_ATTRIBUTES;
  struct stat st;
  if (!r.exists || !stat_of(r, st)) {
    SetLastError(r.exists || r.missing_from + 1 >= r.components ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  return attributes_of(r.host, st, r.looked ? &r.entry : nullptr);
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes) {
  HostResolution r;
  if (!resolve_for(path, r)) return FALSE;
  struct stat st;
  if (!r.exists || stat(r.host.c_str(), &st) != 0) return fail(ERROR_FILE_NOT_FOUND);
  mode_t mode = st.st_mode & 07777;
  mode = (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~0222) : (mode | S_IWUSR);
  if (chmod(r.host.c_str(), mode) != 0) return fail(error_from_errno(errno));
  DWORD bits = attributes & kStoredBits;
  if (setxattr(r.host.c_str(), kAttrName, &bits, sizeof bits, 0) != 0 && bits != 0 &&
      bits != FILE_ATTRIBUTE_ARCHIVE)
    return fail(ERROR_NOT_SUPPORTED);
  return TRUE;
}

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  if (!pattern || !*pattern || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::string full = full_windows_path(pattern);
  size_t slash = full.find_last_of('\\');
  if (full.empty() || slash == std::string::npos || slash + 1 == full.size()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::string dir = full.substr(0, slash + 1), leaf = full.substr(slash + 1);
  HostResolution r = resolve_path(dir);
  struct stat st;
  if (r.host.empty() || !r.exists || stat(r.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  auto search = std::make_shared<Search>();
  search->folder = r.host;
  bool drive_root = r.components == 0;
  DIR* d = opendir(r.host.c_str());
  if (!d) {
    SetLastError(error_from_errno(errno));
    return INVALID_HANDLE_VALUE;
  }
  bool wild = leaf.find_first_of("*?") != std::string::npos;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    bool dots = name == "." || name == "..";
    if (dots && drive_root) continue;  // a drive root has no "." and ".." entries
    if (name.size() >= MAX_PATH) continue;  // cannot be given whole: left out, never cut
    if (wild ? wildcard_match(leaf, name) : iequals(leaf, name)) search->names.push_back(name);
  }
  closedir(d);
  std::sort(search->names.begin(), search->names.end(), [](const std::string& a, const std::string& b) {
    bool da = a == "." || a == "..", db = b == "." || b == "..";
    if (da != db) return da;
    if (da) return a.size() < b.size();
    int c = icompare(a, b);
    return c != 0 ? c < 0 : a < b;
  });
  while (search->next < search->names.size()) {
    if (fill_find_data(*search, search->names[search->next++], data)) return add_handle(search);
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return INVALID_HANDLE_VALUE;
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA data) {
  auto search = find_handle_as<Search>(handle);
  if (!search || !data) return fail(ERROR_INVALID_HANDLE);
  while (search->next < search->names.size()) {
    if (fill_find_data(*search, search->names[search->next++], data)) return TRUE;
  }
  return fail(ERROR_NO_MORE_FILES);
}

BOOL FindClose(HANDLE handle) {
  if (!find_handle_as<Search>(handle)) return fail(ERROR_INVALID_HANDLE);
  remove_handle(handle);
  return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  std::string cwd = current_directory();
  if (!buffer || size < cwd.size() + 1) return static_cast<DWORD>(cwd.size() + 1);
  std::memcpy(buffer, cwd.c_str(), cwd.size() + 1);
  return static_cast<DWORD>(cwd.size());
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
  HostResolution r;
  if (!resolve_for(path, r)) return FALSE;
  struct stat st;
  if (!r.exists || stat(r.host.c_str(), &st) != 0) return fail(ERROR_FILE_NOT_FOUND);
  if (!S_ISDIR(st.st_mode)) return fail(ERROR_DIRECTORY);
  if (chdir(r.host.c_str()) != 0) return fail(error_from_errno(errno));
  std::string w = full_windows_path(path);
  if (w.size() > 3 && w.back() == '\\') w.pop_back();
  set_current_directory_record(w);
  return TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
  HostResolution r;
  if (!resolve_for(path, r)) return FALSE;
  if (r.exists) return fail(ERROR_ALREADY_EXISTS);
  if (!parent_exists(r)) return fail(ERROR_PATH_NOT_FOUND);
  if (mkdir(r.host.c_str(), 0777) != 0) return fail(error_from_errno(errno));
  return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR path) {
  HostResolution r;
  if (!resolve_for(path, r)) return FALSE;
  struct stat st;
  if (!r.exists || stat(r.host.c_str(), &st) != 0) return fail(ERROR_FILE_NOT_FOUND);
  if (!S_ISDIR(st.st_mode)) return fail(ERROR_DIRECTORY);
  if (!(st.st_mode & S_IWUSR)) return fail(ERROR_ACCESS_DENIED);
  if (rmdir(r.host.c_str()) != 0) return fail(error_from_errno(errno));
  return TRUE;
}

BOOL DeleteFileA(LPCSTR path) {
  HostResolution r;
  if (!resolve_for(path, r)) return FALSE;
  struct stat st;
  if (!r.exists || lstat(r.host.c_str(), &st) != 0) return fail(ERROR_FILE_NOT_FOUND);
  if (S_ISDIR(st.st_mode) || is_device(r)) return fail(ERROR_ACCESS_DENIED);
  if (!(st.st_mode & S_IWUSR) && !S_ISLNK(st.st_mode)) return fail(ERROR_ACCESS_DENIED);
  if (unlink(r.host.c_str()) != 0) return fail(error_from_errno(errno));
  return TRUE;
}

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
  HostResolution src, dst;
  if (!resolve_for(from, src) || !resolve_for(to, dst)) return FALSE;
  struct stat sst, dst_st;
  if (!src.exists || lstat(src.host.c_str(), &sst) != 0) return fail(ERROR_FILE_NOT_FOUND);
  if (is_device(src) || is_device(dst)) return fail(ERROR_ACCESS_DENIED);
  bool same = dst.exists && src.host == dst.host;  // a change of case only
  std::string target = dst.host;
  if (same) {
    size_t slash = dst.host.find_last_of('/');
    std::string full = full_windows_path(to);
    target = dst.host.substr(0, slash + 1) + full.substr(full.find_last_of('\\') + 1);
  } else if (dst.exists && lstat(dst.host.c_str(), &dst_st) == 0) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) return fail(ERROR_ALREADY_EXISTS);
    if (S_ISDIR(dst_st.st_mode) || S_ISDIR(sst.st_mode)) return fail(ERROR_ACCESS_DENIED);
    if (!(dst_st.st_mode & S_IWUSR)) return fail(ERROR_ACCESS_DENIED);
  } else if (!parent_exists(dst)) {
    return fail(ERROR_PATH_NOT_FOUND);
  }
  if (rename(src.host.c_str(), target.c_str()) == 0) return TRUE;
  if (errno != EXDEV) return fail(error_from_errno(errno));
  if (S_ISDIR(sst.st_mode)) return fail(ERROR_NOT_SAME_DEVICE);
  DWORD error = 0;
  if (!copy_host_file(src.host, target, error)) return fail(error);
  unlink(src.host.c_str());
  return TRUE;
}

BOOL MoveFileA(LPCSTR from, LPCSTR to) { return MoveFileExA(from, to, MOVEFILE_COPY_ALLOWED); }

BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
  HostResolution src, dst;
  if (!resolve_for(from, src) || !resolve_for(to, dst)) return FALSE;
  struct stat st;
  if (!src.exists || stat(src.host.c_str(), &st) != 0) return fail(ERROR_FILE_NOT_FOUND);
  if (S_ISDIR(st.st_mode) || is_device(src)) return fail(ERROR_ACCESS_DENIED);
  if (is_device(dst)) return TRUE;  // a copy to NUL is thrown away
  if (dst.exists) {
    if (failIfExists) return fail(ERROR_FILE_EXISTS);
    struct stat dst_st;
    if (stat(dst.host.c_str(), &dst_st) == 0 && (S_ISDIR(dst_st.st_mode) || !(dst_st.st_mode & S_IWUSR)))
      return fail(ERROR_ACCESS_DENIED);
    if (dst.host == src.host) return fail(ERROR_SHARING_VIOLATION);
  } else if (!parent_exists(dst)) {
    return fail(ERROR_PATH_NOT_FOUND);
  }
  DWORD error = 0;
  if (!copy_host_file(src.host, dst.host, error)) return fail(error);
  return TRUE;
}

DWORD GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string full = full_windows_path(path);
  if (full.empty()) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  if (!buffer || size < full.size() + 1) return static_cast<DWORD>(full.size() + 1);
  std::memcpy(buffer, full.c_str(), full.size() + 1);
  if (filePart) {
    size_t slash = full.find_last_of('\\');
    *filePart = (slash == std::string::npos || slash + 1 == full.size()) ? nullptr : buffer + slash + 1;
  }
  return static_cast<DWORD>(full.size());
}

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
  std::string host = drive_folder('C') + "/Temp";
  mkdir(host.c_str(), 0777);
  std::string path = "C:\\Temp\\";
  if (!buffer || size < path.size() + 1) return static_cast<DWORD>(path.size() + 1);
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

char* _fullpath(char* buffer, const char* path, size_t size) {
  if (!path || !*path) {
    // An empty path names nothing (callers take an empty result for "no path").
    errno = EINVAL;
    return nullptr;
  }
  std::string full = full_windows_path(path);
  // The narrow form is limited to MAX_PATH, as the C runtime's; longer paths need the wide form.
  if (full.empty() || full.size() >= MAX_PATH) {
    errno = ERANGE;
    return nullptr;
  }
  if (!buffer) {
    buffer = static_cast<char*>(std::malloc(MAX_PATH));
    if (!buffer) return nullptr;
  } else if (full.size() + 1 > size) {
    errno = ERANGE;
    return nullptr;
  }
  std::memcpy(buffer, full.c_str(), full.size() + 1);
  return buffer;
}

WCHAR* _wfullpath(WCHAR* buffer, const WCHAR* path, size_t size) {
  if (!path || !*path) {
    errno = EINVAL;
    return nullptr;
  }
  std::string full = full_windows_path(utf16_to_utf8(path));
  std::u16string out = utf8_to_utf16(full);
  if (full.empty() || out.size() >= 32767) {
    errno = ERANGE;
    return nullptr;
  }
  if (!buffer) {
    buffer = static_cast<WCHAR*>(std::malloc((out.size() + 1) * sizeof(WCHAR)));
    if (!buffer) return nullptr;
  } else if (out.size() + 1 > size) {
    errno = ERANGE;
    return nullptr;
  }
  std::memcpy(buffer, out.c_str(), (out.size() + 1) * sizeof(WCHAR));
  return buffer;
}

int MultiByteToWideChar(UINT, DWORD flags, LPCSTR text, int bytes, LPWSTR wide, int wideChars) {
  if (!text || bytes == 0 || bytes < -1 || wideChars < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string_view in(text, bytes == -1 ? std::strlen(text) + 1 : static_cast<size_t>(bytes));
  if ((flags & MB_ERR_INVALID_CHARS) && !is_valid_utf8(in)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  std::u16string out = utf8_to_utf16(in);
  if (wideChars == 0) return static_cast<int>(out.size());
  if (!wide || out.size() > static_cast<size_t>(wideChars)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(wide, out.data(), out.size() * sizeof(WCHAR));
  return static_cast<int>(out.size());
}

int WideCharToMultiByte(UINT, DWORD, LPCWSTR wide, int wideChars, LPSTR text, int bytes, LPCSTR,
                        LPBOOL usedDefault) {
  if (!wide || wideChars == 0 || wideChars < -1 || bytes < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = 0;
  if (wideChars == -1) {
    while (wide[n]) ++n;
    ++n;
  } else {
    n = static_cast<size_t>(wideChars);
  }
  std::u16string_view in(wide, n);
  if (usedDefault) *usedDefault = is_valid_utf16(in) ? FALSE : TRUE;
  std::string out = utf16_to_utf8(in);
  if (bytes == 0) return static_cast<int>(out.size());
  if (!text || out.size() > static_cast<size_t>(bytes)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(text, out.data(), out.size());
  return static_cast<int>(out.size());
}

}  // extern "C"
