// The PowerBuilder library file (.pbl) as the import tool keeps it, and the object list (.pol)
// that names a library's objects. Both are files that other programs and users write: every
// reader checks what it reads and says what is wrong with the line.
//
// Library file:   "VDPBL 1" LF
//                 "version " <token> LF
//                 then per object: "object " <name> " " <size> LF <size bytes of source> LF
// Object list:    one object source file name per line (LF, a CR before it is dropped), blank
//                 lines skipped, each at most 127 characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pbl {

inline constexpr size_t kMaxListLine = 127;

struct Object {
  std::string name;  // the object source file's name, e.g. "w_main.srw"
  std::string source;
};

struct Library {
  std::string version;
  std::vector<Object> objects;

  // The object of that name (compared without regard to case), or null.
  Object* find(std::string_view name);
  // Adds the object or replaces the one of the same name.
  void put(Object object);
  // False when there was no such object.
  bool remove(std::string_view name);
};

// One file name: no folder, no control character, no character Windows refuses in a name.
bool valid_object_name(std::string_view name);
// Digits and points, at least one digit.
bool valid_version(std::string_view token);

// False with a message naming the line that is wrong.
bool parse_library(std::string_view text, Library& out, std::string& error);
std::string format_library(const Library& library);
bool parse_list(std::string_view text, std::vector<std::string>& names, std::string& error);

// By Windows path. save_library writes a new file beside the old one and moves it over, so a
// failure leaves the old library as it was.
bool load_library(const std::string& path, Library& out, std::string& error);
bool save_library(const std::string& path, const Library& library, std::string& error);

}  // namespace pbl
