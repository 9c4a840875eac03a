// Windows paths over host folders: full paths, the current folder, case-insensitive lookup.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "paths_internal.h"
#include "win/machine.h"

namespace win {
namespace {

std::mutex& cwd_mutex() {
  static std::mutex m;
  return m;
}
std::string& cwd_storage() {
  static std::string cwd;
  return cwd;
}

bool is_sep(char c) { return c == '\\' || c == '/'; }
bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Splits on separators, resolving "." and ".." and never climbing above the root.
std::vector<std::string> normalised_components(std::string_view rest) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= rest.size()) {
    size_t j = i;
    while (j < rest.size() && !is_sep(rest[j])) ++j;
    std::string_view comp = rest.substr(i, j - i);
    if (comp.empty() || comp == ".") {
    } else if (comp == "..") {
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.emplace_back(comp);
    }
    i = j + 1;
  }
  return parts;
}

std::string join(const std::string& root, const std::vector<std::string>& parts, bool trailing) {
  std::string out = root;  // root ends with a backslash
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) out += '\\';
    out += parts[k];
  }
  if (trailing && !parts.empty()) out += '\\';
  return out;
}

bool is_nul_device(std::string_view path) {
  // Asked of every path made full: the leaf is found by one backward scan.
  size_t start = path.size();
  while (start > 0 && path[start - 1] != '\\' && path[start - 1] != '/' && path[start - 1] != ':') --start;
  std::string_view leaf = path.substr(start);
  if (leaf.size() < 3 || (leaf[0] != 'n' && leaf[0] != 'N')) return false;
  size_t dot = leaf.find('.');
  if (dot != std::string_view::npos) leaf = leaf.substr(0, dot);
  while (!leaf.empty() && leaf.back() == ' ') leaf.remove_suffix(1);
  return iequals(leaf, "NUL");
}

}  // namespace

std::string current_directory() {
  std::lock_guard<std::mutex> guard(cwd_mutex());
  std::string& cwd = cwd_storage();
  if (cwd.empty()) {
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf)) cwd = to_windows_path(buf);
    if (cwd.empty()) cwd = "C:\\";
  }
  return cwd;
}

void set_current_directory_record(const std::string& windows_path) {
  std::lock_guard<std::mutex> guard(cwd_mutex());
  cwd_storage() = windows_path;
}

bool is_absolute_windows_path(std::string_view path) {
  if (path.size() >= 3 && is_drive_letter(path[0]) && path[1] == ':' && is_sep(path[2])) return true;
  return path.size() >= 2 && is_sep(path[0]) && is_sep(path[1]);
}

namespace {

// A drive path that is already full: backslashes only, no empty, "." or ".." component (one
// trailing backslash aside). Nearly every path passed around is one, and it is its own full path.
bool already_full(std::string_view path) {
  if (path.size() < 3 || !is_drive_letter(path[0]) || path[1] != ':' || path[2] != '\\') return false;
  size_t i = 3;
  while (i < path.size()) {
    size_t j = i;
    while (j < path.size() && path[j] != '\\') {
      if (path[j] == '/' || path[j] == '\0') return false;
      ++j;
    }
    const std::string_view comp = path.substr(i, j - i);
    if (comp.empty() || comp == "." || comp == "..") return false;
    i = j + 1;
  }
  return true;
}

}  // namespace

bool is_full_windows_path(std::string_view path) { return already_full(path) && !is_nul_device(path); }

std::string full_windows_path(std::string_view path) {
  if (path.empty()) return {};
  if (is_full_windows_path(path)) {
    std::string out(path);
    out[0] = upper_ascii(out[0]);
    return out;
  }
  if (path.find('\0') != std::string_view::npos) return {};
  // Long-path and device forms: "\\?\" and "\\.\" keep their prefix, the rest is normalised.
  if (path.size() >= 4 && is_sep(path[0]) && is_sep(path[1]) && (path[2] == '?' || path[2] == '.') &&
      is_sep(path[3])) {
    std::string prefix = std::string("\\\\") + path[2] + "\\";
    std::string_view rest = path.substr(4);
    if (rest.size() >= 4 && iequals(rest.substr(0, 4), "UNC\\")) {
      std::string inner = full_windows_path(std::string("\\\\") + std::string(rest.substr(4)));
      return inner.empty() ? std::string() : prefix + "UNC" + inner.substr(1);
    }
    if (rest.size() >= 2 && is_drive_letter(rest[0]) && rest[1] == ':') {
      std::string inner = full_windows_path(rest);
      return inner.empty() ? std::string() : prefix + inner;
    }
    return prefix + std::string(rest);
  }
  if (is_nul_device(path)) return "\\\\.\\NUL";
  bool trailing = is_sep(path.back());
  // UNC: \\server\share\rest
  if (path.size() >= 2 && is_sep(path[0]) && is_sep(path[1])) {
    std::string_view rest = path.substr(2);
    size_t s1 = rest.find_first_of("\\/");
    std::string server(rest.substr(0, s1));
    if (server.empty()) return {};
    std::string share;
    std::string_view tail;
    if (s1 != std::string_view::npos) {
      std::string_view after = rest.substr(s1 + 1);
      size_t s2 = after.find_first_of("\\/");
      share = std::string(after.substr(0, s2));
      tail = s2 == std::string_view::npos ? std::string_view() : after.substr(s2 + 1);
    }
    std::string root = "\\\\" + server + "\\" + (share.empty() ? "" : share + "\\");
    std::string out = join(root, normalised_components(tail), trailing);
    if (!trailing && out.size() > 2 && out.back() == '\\') out.pop_back();
    return out;
  }
  std::string cwd = current_directory();
  std::string drive;
  std::string rest;
  if (path.size() >= 2 && is_drive_letter(path[0]) && path[1] == ':') {
    drive = std::string(1, upper_ascii(path[0])) + ":";
    std::string_view after = path.substr(2);
    if (!after.empty() && is_sep(after[0])) {
      rest = std::string(after);
    } else if (cwd.size() >= 2 && upper_ascii(cwd[0]) == drive[0] && cwd[1] == ':') {
      rest = cwd.substr(2) + "\\" + std::string(after);  // drive-relative, on the current drive
    } else {
      rest = "\\" + std::string(after);
    }
  } else if (is_sep(path[0])) {  // the current folder is always on a drive
    drive = cwd.substr(0, 2);
    rest = std::string(path);
  } else {
    drive = cwd.substr(0, 2);
    rest = cwd.substr(2) + "\\" + std::string(path);
  }
  return join(drive + "\\", normalised_components(rest), trailing);
}

namespace {

// Finds the entry of a host folder whose name equals `name` without regard to case.
bool find_entry(const std::string& folder, const std::string& name, std::string& found) {
  struct stat st;
  std::string exact = folder == "/" ? "/" + name : folder + "/" + name;
  if (lstat(exact.c_str(), &st) == 0) {
    found = name;
    return true;
  }
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  bool ok = false;
  while (dirent* e = readdir(dir)) {
    if (iequals(e->d_name, name) && std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) {
      found = e->d_name;
      ok = true;
      break;
    }
  }
  closedir(dir);
  return ok;
}

}  // namespace

HostResolution resolve_path(std::string_view windows_path) {
  HostResolution r;
  std::string full = full_windows_path(windows_path);
  if (full.empty()) return r;
  if (full.rfind("\\\\.\\", 0) == 0) {
    if (iequals(full, "\\\\.\\NUL")) {
      r.host = "/dev/null";
      r.windows = full;
      r.exists = true;
    }
    return r;
  }
  if (full.rfind("\\\\?\\", 0) == 0) full = full.substr(4);
  if (full.size() < 3 || full[1] != ':') return r;  // UNC paths are played by no host folder
  std::string host = drive_folder(full[0]);
  if (host.empty()) return r;
  // A full path has no empty, "." or ".." component: its components are its backslashes' pieces.
  std::string_view tail = std::string_view(full).substr(3);
  if (!tail.empty() && tail.back() == '\\') tail.remove_suffix(1);
  if (!tail.empty()) {
    // Nearly every path asked about exists as spelt: one look at the whole path then answers for
    // every component, and the walk below is left for the paths that need a folder read.
    std::string exact = host == "/" ? std::string() : host;
    const size_t at = exact.size() + 1;
    exact.reserve(at + tail.size());
    exact += '/';
    exact += tail;
    const size_t separators = static_cast<size_t>(std::count(tail.begin(), tail.end(), '\\'));
    std::replace(exact.begin() + static_cast<std::ptrdiff_t>(at), exact.end(), '\\', '/');
    if (lstat(exact.c_str(), &r.entry) == 0) {
      r.looked = true;
      r.host = std::move(exact);
      r.windows = std::move(full);
      r.components = r.missing_from = 1 + separators;
      r.exists = true;
      return r;
    }
  }
  const std::vector<std::string> parts = normalised_components(tail);
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return r;
  r.windows = full.substr(0, 3);
  bool resolving = true;
  for (size_t k = 0; k < parts.size(); ++k) {
    std::string name = parts[k];
    if (resolving) {
      std::string found;
      if (find_entry(host, name, found)) {
        name = found;
      } else {
        resolving = false;
        r.missing_from = k;
      }
    }
    host = host == "/" ? "/" + name : host + "/" + name;
    if (k) r.windows += '\\';
    r.windows += name;
  }
  r.components = parts.size();
  if (resolving) r.missing_from = parts.size();
  r.exists = resolving;
  r.host = host;
  if (!parts.empty() && full.back() == '\\') r.windows += '\\';
  return r;
}

std::string to_host_path(std::string_view windows_path) { return resolve_path(windows_path).host; }

bool to_host_path(std::string_view windows_path, std::string& host, struct stat& entry) {
  HostResolution r = resolve_path(windows_path);
  host = std::move(r.host);
  if (r.looked) entry = r.entry;
  return r.looked;
}

std::string true_case_path(std::string_view windows_path) {
  HostResolution r = resolve_path(windows_path);
  return r.exists ? r.windows : std::string();
}

std::string to_windows_path(std::string_view host_path) {
  std::string abs;
  if (host_path.empty() || host_path[0] != '/') {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return {};
    abs = std::string(buf) + "/" + std::string(host_path);
  } else {
    abs = std::string(host_path);
  }
  std::vector<std::string> parts;
  {
    size_t i = 0;
    while (i <= abs.size()) {
      size_t j = abs.find('/', i);
      if (j == std::string::npos) j = abs.size();
      std::string comp = abs.substr(i, j - i);
      if (comp.empty() || comp == ".") {
      } else if (comp == "..") {
        if (!parts.empty()) parts.pop_back();
      } else {
        parts.push_back(comp);
      }
      i = j + 1;
    }
  }
  std::string drives = machine_root() + "/drives";
  std::vector<std::string> root_parts;
  for (size_t i = 1; i <= drives.size();) {
    size_t j = drives.find('/', i);
    if (j == std::string::npos) j = drives.size();
    if (j > i) root_parts.push_back(drives.substr(i, j - i));
    i = j + 1;
  }
  bool under = parts.size() > root_parts.size();
  for (size_t k = 0; under && k < root_parts.size(); ++k) under = parts[k] == root_parts[k];
  if (under) {
    const std::string& d = parts[root_parts.size()];
    if (d.size() == 1 && d[0] >= 'a' && d[0] <= 'y') {
      std::vector<std::string> rest(parts.begin() + static_cast<long>(root_parts.size()) + 1, parts.end());
      return join(std::string(1, upper_ascii(d[0])) + ":\\", rest, false);
    }
  }
  return join("Z:\\", parts, false);
}

}  // namespace win
