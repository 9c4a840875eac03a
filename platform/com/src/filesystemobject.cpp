// The scripting runtime's file-system object: the few file questions and changes that scripts and
// programs ask of it, over the Windows file calls.
#include <string>

#include "com/dispatch.h"
#include "com/scripting.h"
#include "com/server.h"
#include "com_internal.h"
#include "win/machine.h"
#include "windows.h"

namespace com::detail {

namespace {

ServerModule g_system_module;

[[noreturn]] void raise(HRESULT number, const char* description) {
  throw Error(number, description, kFileSystemObjectProgID);
}

bool has_wildcard(const std::string& path) { return path.find_first_of("*?") != std::string::npos; }

std::string absolute_path(const std::string& path) {
  if (path.empty()) {
    char buf[MAX_PATH * 4];
    DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
    if (n == 0 || n >= sizeof buf) raise(CTL_E_ILLEGALFUNCTIONCALL, "Invalid procedure call or argument");
    return std::string(buf, n);
  }
  std::string full = win::full_windows_path(path);
  if (full.empty()) raise(CTL_E_ILLEGALFUNCTIONCALL, "Invalid procedure call or argument");
  // A folder's name carries no trailing backslash, except a drive's root.
  if (full.size() > 3 && full.back() == '\\') full.pop_back();
  return full;
}

class FileSystemObject : public DispatchImpl<> {
 public:
  FileSystemObject() {
    set_error_source(kFileSystemObjectProgID);
    method("GetAbsolutePathName", {"Path"}, [](Args& a) { return Variant(absolute_path(a.str(0))); });
    method("FileExists", {"FileSpec"}, [](Args& a) {
      std::string path = a.str(0);
      if (path.empty() || has_wildcard(path)) return Variant(false);
      DWORD attributes = GetFileAttributesA(path.c_str());
      return Variant(attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY));
    });
    method("DeleteFile", {"FileSpec", "Force"},
           [](Args& a) {
             delete_file(a.str(0), a.has(1) && a.boolean(1));
             return Variant();
           })
        .optional_from(1);
  }

 private:
  static void delete_file(const std::string& path, bool force) {
    // One file at a time here: a pattern is refused rather than matched.
    if (path.empty() || has_wildcard(path)) raise(CTL_E_ILLEGALFUNCTIONCALL, "Invalid procedure call or argument");
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
      raise(CTL_E_FILENOTFOUND, "File not found");
    if (attributes & FILE_ATTRIBUTE_READONLY) {
      if (!force) raise(CTL_E_PERMISSIONDENIED, "Permission denied");
      if (!SetFileAttributesA(path.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY)))
        raise(CTL_E_PERMISSIONDENIED, "Permission denied");
    }
    if (!DeleteFileA(path.c_str())) {
      DWORD err = GetLastError();
      if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) raise(CTL_E_FILENOTFOUND, "File not found");
      raise(CTL_E_PERMISSIONDENIED, "Permission denied");
    }
  }
};

}  // namespace

HRESULT filesystemobject_class_object(REFIID riid, void** ppv) noexcept {
  return get_class_object(g_system_module, CLSID_FileSystemObject, riid, ppv,
                          {{&CLSID_FileSystemObject, factory_of<FileSystemObject>}});
}

}  // namespace com::detail
