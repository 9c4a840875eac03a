// pbimport: the PowerBuilder import tool. It creates libraries and imports, deletes and counts
// their objects:
//   pbimport <version> pblcreate <library>
//   pbimport <version> objimport <application> <application library> <library> <object source>
//   pbimport <version> objdelete <library> <object source>
//   pbimport <version> objcount <library>
//   pbimport <version> stagelib <application> <public library> <library> <object list>
// Exit code 0 on success, 1 on failure, 2 for a wrong command line; objcount exits with the number
// of objects (at most 254) and with 255 when it cannot count.
#include <cstdio>
#include <string>
#include <vector>

#include "pbimport/pbl.h"
#include "win/machine.h"
#include "windows.h"

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kMaxCount = 254;
constexpr int kCountFailed = 255;

int fail(const std::string& text, int code = kFailed) {
  std::fprintf(stderr, "pbimport: %s\n", text.c_str());
  return code;
}

int usage(int code) {
  return fail(
      "usage: pbimport <version> pblcreate <library>\n"
      "       pbimport <version> objimport <application> <application library> <library> <object source>\n"
      "       pbimport <version> objdelete <library> <object source>\n"
      "       pbimport <version> objcount <library>\n"
      "       pbimport <version> stagelib <application> <public library> <library> <object list>",
      code);
}

std::string file_name(const std::string& path) {
  size_t sep = path.find_last_of("\\/");
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string folder_of(const std::string& path) {
  size_t sep = path.find_last_of("\\/");
  return sep == std::string::npos ? std::string(".") : path.substr(0, sep);
}

bool read_object(const std::string& source_path, pbl::Object& object, std::string& error) {
  object.name = file_name(source_path);
  if (!pbl::valid_object_name(object.name)) {
    error = "\"" + source_path + "\" names no object source file";
    return false;
  }
  if (!win::read_file(source_path.c_str(), object.source)) {
    error = "cannot read the object source \"" + source_path + "\" (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  return true;
}

int pblcreate(const std::string& version, const std::string& path) {
  // An existing library holds someone's objects: it is never emptied here.
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
    return fail("the library \"" + path + "\" exists already");
  pbl::Library library;
  library.version = version;
  std::string error;
  if (!pbl::save_library(path, library, error)) return fail(error);
  std::printf("Created the library \"%s\".\n", path.c_str());
  return 0;
}

int objimport(const std::string& path, const std::string& source) {
  pbl::Library library;
  pbl::Object object;
  std::string error;
  if (!pbl::load_library(path, library, error) || !read_object(source, object, error)) return fail(error);
  const std::string name = object.name;
  library.put(std::move(object));
  if (!pbl::save_library(path, library, error)) return fail(error);
  std::printf("Imported \"%s\" into \"%s\".\n", name.c_str(), path.c_str());
  return 0;
}

int objdelete(const std::string& path, const std::string& source) {
  pbl::Library library;
  std::string error;
  if (!pbl::load_library(path, library, error)) return fail(error);
  const std::string name = file_name(source);
  if (!library.remove(name)) return fail("the library \"" + path + "\" holds no object \"" + name + "\"");
  if (!pbl::save_library(path, library, error)) return fail(error);
  std::printf("Deleted \"%s\" from \"%s\".\n", name.c_str(), path.c_str());
  return 0;
}

int objcount(const std::string& path) {
  pbl::Library library;
  std::string error;
  if (!pbl::load_library(path, library, error)) return fail(error, kCountFailed);
  // An exit code holds one byte: a larger count must not wrap round to a small one.
  size_t count = library.objects.size();
  std::printf("%zu objects in \"%s\".\n", count, path.c_str());
  return count > size_t(kMaxCount) ? kMaxCount : int(count);
}

int stagelib(const std::string& path, const std::string& list_path) {
  pbl::Library library;
  std::string error, list;
  if (!pbl::load_library(path, library, error)) return fail(error);
  if (!win::read_file(list_path.c_str(), list))
    return fail("cannot read the object list \"" + list_path + "\" (error " + std::to_string(GetLastError()) + ")");
  std::vector<std::string> names;
  if (!pbl::parse_list(list, names, error)) return fail("\"" + list_path + "\", " + error);
  // The objects lie beside their list; every one must import, or the library stays as it was.
  const std::string folder = folder_of(list_path);
  for (const std::string& name : names) {
    pbl::Object object;
    if (!read_object(folder + "\\" + name, object, error)) return fail(error);
    library.put(std::move(object));
  }
  if (!pbl::save_library(path, library, error)) return fail(error);
  std::printf("Imported %zu objects into \"%s\".\n", names.size(), path.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() < 2) return usage(kUsage);
  const std::string& version = a[0];
  const std::string& command = a[1];
  // A count's caller reads any other code as a number of objects.
  const int usage_code = command == "objcount" ? kCountFailed : kUsage;
  if (!pbl::valid_version(version)) return fail("\"" + version + "\" is no PowerBuilder version", usage_code);
  const size_t n = a.size() - 2;
  if (command == "pblcreate" && n == 1) return pblcreate(version, a[2]);
  if (command == "objimport" && n == 4) return objimport(a[4], a[5]);
  if (command == "objdelete" && n == 2) return objdelete(a[2], a[3]);
  if (command == "objcount" && n == 1) return objcount(a[2]);
  if (command == "stagelib" && n == 4) return stagelib(a[4], a[5]);
  return usage(usage_code);
}
