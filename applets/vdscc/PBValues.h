// Checks of the PowerBuilder values that reach a command line or a path: names typed by the
// user and attribute values read back from the repository are data, never command text.
#pragma once

#include <string_view>

// No double quote (it would end the quoted argument), no caret (the command-line parser's escape)
// and no control character.
inline bool PBSafeValue(std::string_view value) {
  for (unsigned char c : value)
    if (c == '"' || c == '^' || c < 0x20 || c == 0x7F) return false;
  return true;
}

// A path for a double-quoted argument: safe, not empty, and without the trailing backslash that
// would escape the closing quote.
inline bool PBSafePath(std::string_view path) { return !path.empty() && path.back() != '\\' && PBSafeValue(path); }

// A name passed without quotes: letters, digits and underscores.
inline bool PBIdentifier(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// Digits and points, at least one digit.
inline bool PBVersionToken(std::string_view token) {
  bool digit = false;
  for (char c : token) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c != '.')
      return false;
  }
  return digit;
}

// A path relative to the work folder that stays inside it: no drive, no root, no "..".
inline bool PBPathInside(std::string_view relative) {
  if (!PBSafePath(relative) || relative.find(':') != std::string_view::npos) return false;
  if (relative.front() == '\\' || relative.front() == '/') return false;
  size_t start = 0;
  while (start <= relative.size()) {
    size_t end = relative.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = relative.size();
    std::string_view part = relative.substr(start, end - start);
    // Windows drops trailing points and blanks from a name, so ".. " would climb as well.
    if (part.empty() || (part != "." && part.find_first_not_of(". ") == std::string_view::npos)) return false;
    start = end + 1;
  }
  return true;
}
