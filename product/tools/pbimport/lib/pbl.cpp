#include "pbimport/pbl.h"

#include <unistd.h>

#include <charconv>

#include "win/machine.h"
#include "windows.h"

namespace pbl {

namespace {

constexpr std::string_view kMagic = "VDPBL 1";
constexpr size_t kMaxName = 255;

std::string line_error(size_t line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// The next LF-ended line from pos; false at the end of the text or for a line without its LF.
bool next_line(std::string_view text, size_t& pos, std::string_view& line) {
  if (pos >= text.size()) return false;
  size_t lf = text.find('\n', pos);
  if (lf == std::string_view::npos) return false;
  line = text.substr(pos, lf - pos);
  pos = lf + 1;
  return true;
}

std::string system_error(const char* what, const std::string& path) {
  return std::string(what) + " \"" + path + "\" (error " + std::to_string(GetLastError()) + ")";
}

}  // namespace

Object* Library::find(std::string_view name) {
  for (Object& o : objects)
    if (win::iequals(o.name, name)) return &o;
  return nullptr;
}

void Library::put(Object object) {
  if (Object* existing = find(object.name))
    *existing = std::move(object);
  else
    objects.push_back(std::move(object));
}

bool Library::remove(std::string_view name) {
  for (auto it = objects.begin(); it != objects.end(); ++it)
    if (win::iequals(it->name, name)) {
      objects.erase(it);
      return true;
    }
  return false;
}

bool valid_object_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxName || name == "." || name == "..") return false;
  if (!win::is_valid_utf8(name)) return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || std::string_view("\\/:*?\"<>|").find(char(c)) != std::string_view::npos) return false;
  return name.back() != ' ' && name.back() != '.';
}

bool valid_version(std::string_view token) {
  bool digit = false;
  for (char c : token) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c != '.')
      return false;
  }
  return digit;
}

bool parse_library(std::string_view text, Library& out, std::string& error) {
  Library lib;
  size_t pos = 0, number = 1;
  std::string_view line;
  if (!next_line(text, pos, line) || line != kMagic) {
    error = line_error(1, "not a PowerBuilder library");
    return false;
  }
  ++number;
  if (!next_line(text, pos, line) || line.substr(0, 8) != "version " || !valid_version(line.substr(8))) {
    error = line_error(number, "expected \"version\" and a version number");
    return false;
  }
  lib.version = std::string(line.substr(8));
  while (pos < text.size()) {
    ++number;
    if (!next_line(text, pos, line) || line.substr(0, 7) != "object ") {
      error = line_error(number, "expected \"object\", a name and a size");
      return false;
    }
    std::string_view rest = line.substr(7);
    size_t blank = rest.rfind(' ');
    size_t size = 0;
    std::string_view digits = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
      error = line_error(number, "expected \"object\", a name and a size");
      return false;
    }
    std::string_view name = rest.substr(0, blank);
    if (!valid_object_name(name)) {
      error = line_error(number, "the object name \"" + std::string(name) + "\" is not a file name");
      return false;
    }
    if (lib.find(name)) {
      error = line_error(number, "the object \"" + std::string(name) + "\" is there twice");
      return false;
    }
    if (size > text.size() - pos || text.size() - pos - size < 1 || text[pos + size] != '\n') {
      error = line_error(number, "the object \"" + std::string(name) + "\" is cut short");
      return false;
    }
    std::string_view source = text.substr(pos, size);
    for (char c : source) number += c == '\n';
    ++number;
    pos += size + 1;
    lib.objects.push_back({std::string(name), std::string(source)});
  }
  out = std::move(lib);
  return true;
}

std::string format_library(const Library& library) {
  std::string text = std::string(kMagic) + "\nversion " + library.version + "\n";
  for (const Object& o : library.objects)
    text += "object " + o.name + " " + std::to_string(o.source.size()) + "\n" + o.source + "\n";
  return text;
}

bool parse_list(std::string_view text, std::vector<std::string>& names, std::string& error) {
  std::vector<std::string> result;
  size_t pos = 0;
  for (size_t number = 1; pos < text.size(); ++number) {
    size_t lf = text.find('\n', pos);
    std::string_view line = text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (line.size() > kMaxListLine) {
      error = line_error(number, "longer than " + std::to_string(kMaxListLine) + " characters");
      return false;
    }
    if (!valid_object_name(line)) {
      error = line_error(number, "\"" + std::string(line) + "\" is not an object file name");
      return false;
    }
    result.emplace_back(line);
  }
  names = std::move(result);
  return true;
}

bool load_library(const std::string& path, Library& out, std::string& error) {
  std::string text;
  if (!win::read_file(path.c_str(), text)) {
    error = system_error("cannot read the library", path);
    return false;
  }
  if (!parse_library(text, out, error)) {
    error = "\"" + path + "\", " + error;
    return false;
  }
  return true;
}

bool save_library(const std::string& path, const Library& library, std::string& error) {
  const std::string temp = path + ".new" + std::to_string(getpid());
  if (!win::write_file(temp.c_str(), format_library(library))) {
    error = system_error("cannot write the library", path);
    DeleteFileA(temp.c_str());
    return false;
  }
  if (!MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error = system_error("cannot replace the library", path);
    DeleteFileA(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace pbl
