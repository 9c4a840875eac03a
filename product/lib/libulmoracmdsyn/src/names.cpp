// Version names, listing lines, times and attribute values as the engine prints and reads them.
#include <ctime>
#include <string>

#include "engine.h"
#include "win/machine.h"

namespace cmdsyn {

std::string branch_path(const std::string& branch) { return "\\" + branch; }

std::string version_text(const vdstore::VersionId& id) { return id.text(); }

namespace {

std::vector<std::string> split_components(const std::string& text) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : text) {
    if (c == '\\' || c == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

bool all_digits(const std::string& s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

bool parse_extended(const std::string& text, ExtendedName& out, std::string& why) {
  out = ExtendedName{};
  size_t at = text.find("@@");
  if (at == std::string::npos) {
    out.path = text;
    return true;
  }
  out.path = text.substr(0, at);
  if (out.path.empty()) {
    why = "\"" + text + "\" names no element";
    return false;
  }
  std::vector<std::string> parts = split_components(text.substr(at + 2));
  if (parts.empty()) {
    out.kind = ExtendedName::Kind::Element;
    return true;
  }
  const std::string& last = parts.back();
  if (parts.size() == 1) {
    out.kind = ExtendedName::Kind::Branch;
    out.branch = last;
    return true;
  }
  const std::string& branch = parts[parts.size() - 2];
  if (win::iequals(last, "LATEST")) {
    out.kind = ExtendedName::Kind::Latest;
    out.branch = branch;
  } else if (last == "CHECKEDOUT") {
    out.kind = ExtendedName::Kind::CheckedOut;
    out.branch = branch;
  } else if (all_digits(last)) {
    out.kind = ExtendedName::Kind::Version;
    out.branch = branch;
    out.number = std::stoi(last);
  } else {
    out.kind = ExtendedName::Kind::Branch;
    out.branch = last;
  }
  return true;
}

std::string format_time(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  if (!gmtime_r(&t, &tm)) return std::to_string(seconds);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::string attribute_value_from_argument(const std::string& text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return text;
  std::string out;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] == '\\' && i + 2 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) ++i;
    out += text[i];
  }
  return out;
}

}  // namespace cmdsyn
