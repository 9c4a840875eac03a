// diff and merge. The graphical forms start no window here: they record the comparison or the
// merge in the tool journal, as the product's graphical tools do.
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "cmdsyn/cmdsyn.h"
#include "engine.h"
#include "tooljournal/journal.h"
#include "win/machine.h"
#include "win/winfile.h"

namespace cmdsyn {

namespace {


struct Side {
  std::string label;
  std::string content;
};

bool read_disk(const std::string& path, Side& side) {
  if (!win::read_file(path.c_str(), side.content)) {
    error("Unable to read " + in_quotes(path) + " (error " + std::to_string(GetLastError()) + ").");
    return false;
  }
  return true;
}

bool read_version(vdstore::Store& store, const std::string& path, const vdstore::VersionId& id, Side& side) {
  vdstore::Result<std::string> r = store.read_version(path, id);
  if (!r) {
    error(r.message());
    return false;
  }
  side.label = path + "@@" + version_text(id);
  side.content = *r;
  return true;
}

// The latest version of a branch, from the element's history.
bool latest_on(vdstore::Store& store, const std::string& path, const std::string& branch, vdstore::VersionId& id) {
  vdstore::Result<vdstore::History> h = store.history(path);
  if (!h) {
    error(h.message());
    return false;
  }
  bool found = false;
  for (const auto& v : h->versions)
    if (win::iequals(v.id.branch, branch)) {
      id = v.id;
      found = true;
    }
  if (!found) error("Branch not found: " + in_quotes(path + "@@" + branch_path(branch)) + ".");
  return found;
}

bool element_info(vdstore::Store& store, const std::string& path, vdstore::PathInfo& info) {
  vdstore::PathInfo r;
  if (!store_value(store.describe(path), r)) return false;
  if (!r.element) {
    error(in_quotes(path) + " is not a version-controlled element.");
    return false;
  }
  info = std::move(r);
  return true;
}

// One side of a comparison, by its (possibly extended) name.
bool resolve_side(vdstore::Store& store, const std::string& operand, Side& side) {
  ExtendedName n;
  std::string why;
  if (!parse_extended(operand, n, why)) {
    error(why);
    return false;
  }
  switch (n.kind) {
    case ExtendedName::Kind::Plain:
    case ExtendedName::Kind::CheckedOut:
      side.label = operand;
      return read_disk(n.path, side);
    case ExtendedName::Kind::Version:
      return read_version(store, n.path, {n.branch, n.number}, side);
    case ExtendedName::Kind::Latest:
    case ExtendedName::Kind::Branch: {
      vdstore::VersionId id;
      return latest_on(store, n.path, n.branch, id) && read_version(store, n.path, id, side);
    }
    case ExtendedName::Kind::Element:
      break;
  }
  error(in_quotes(operand) + " names an element, not a version.");
  return false;
}

// The operand and its predecessor: the version a check-out or hijacked copy started from, else
// the version before the one the view (or the name) selects.
bool resolve_with_predecessor(vdstore::Store& store, const std::string& operand, Side& left, Side& right) {
  ExtendedName n;
  std::string why;
  if (!parse_extended(operand, n, why)) {
    error(why);
    return false;
  }
  vdstore::PathInfo info;
  if (!element_info(store, n.path, info)) return false;
  vdstore::VersionId current = info.version;
  bool on_disk = n.kind == ExtendedName::Kind::Plain && (info.checked_out || info.hijacked);
  if (n.kind == ExtendedName::Kind::Version) current = {n.branch, n.number};
  else if (n.kind == ExtendedName::Kind::Latest && !latest_on(store, n.path, n.branch, current)) return false;
  else if (n.kind == ExtendedName::Kind::CheckedOut) {
    if (!info.checked_out) {
      error(in_quotes(n.path) + " is not checked out in view " + in_quotes(info.view.tag) + ".");
      return false;
    }
    on_disk = true;
  } else if (n.kind == ExtendedName::Kind::Element || n.kind == ExtendedName::Kind::Branch) {
    error(in_quotes(operand) + " names no version.");
    return false;
  }
  vdstore::VersionId pred = current;
  if (!on_disk) {
    if (current.number <= 0) {
      error("Version " + in_quotes(n.path + "@@" + version_text(current)) + " has no predecessor.");
      return false;
    }
    pred.number = current.number - 1;
  }
  if (!read_version(store, n.path, pred, left)) return false;
  if (on_disk) {
    right.label = operand;
    return read_disk(n.path, right);
  }
  return read_version(store, n.path, current, right);
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

std::string range(size_t from, size_t to) {  // 1-based, inclusive
  return from == to ? std::to_string(from) : std::to_string(from) + "," + std::to_string(to);
}

// The differences in the classic line form ("3c3", "< old", "---", "> new").
std::string line_differences(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
  const size_t n = a.size() - head - tail, m = b.size() - head - tail;
  // ops: 0 equal, 1 delete (a), 2 insert (b), in order.
  std::vector<int> ops;
  const uint64_t kMaxCells = 4'000'000;
  if (static_cast<uint64_t>(n + 1) * (m + 1) <= kMaxCells) {
    std::vector<uint32_t> lcs((n + 1) * (m + 1), 0);
    auto at = [&](size_t i, size_t j) -> uint32_t& { return lcs[i * (m + 1) + j]; };
    for (size_t i = n; i-- > 0;)
      for (size_t j = m; j-- > 0;)
        at(i, j) = a[head + i] == b[head + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    size_t i = 0, j = 0;
    while (i < n || j < m) {
      if (i < n && j < m && a[head + i] == b[head + j]) {
        ops.push_back(0), ++i, ++j;
      } else if (j < m && (i == n || at(i, j + 1) >= at(i + 1, j))) {
        ops.push_back(2), ++j;
      } else {
        ops.push_back(1), ++i;
      }
    }
  } else {
    // Too large to align line by line: one change for the whole differing middle.
    ops.assign(n, 1);
    ops.insert(ops.end(), m, 2);
  }
  std::string text;
  size_t i = head, j = head, k = 0;
  while (k < ops.size()) {
    if (ops[k] == 0) {
      ++i, ++j, ++k;
      continue;
    }
    size_t i0 = i, j0 = j;
    while (k < ops.size() && ops[k] != 0) {
      if (ops[k] == 1) ++i;
      else ++j;
      ++k;
    }
    const size_t dels = i - i0, ins = j - j0;
    if (dels && ins) text += range(i0 + 1, i) + "c" + range(j0 + 1, j) + "\n";
    else if (dels) text += range(i0 + 1, i) + "d" + std::to_string(j0) + "\n";
    else text += std::to_string(i0) + "a" + range(j0 + 1, j) + "\n";
    for (size_t x = i0; x < i; ++x) text += "< " + a[x] + "\n";
    if (dels && ins) text += "---\n";
    for (size_t x = j0; x < j; ++x) text += "> " + b[x] + "\n";
  }
  return text;
}

// Words of the -options text that the comparison understands.
bool read_compare_options(const std::string& text, bool& status_only, std::string& unknown) {
  std::istringstream words(text);
  std::string w;
  while (words >> w) {
    if (w == "-status_only") status_only = true;
    else if (w == "-blank_ignore") continue;  // whitespace is compared as it is either way
    else {
      unknown = w;
      return false;
    }
  }
  return true;
}

bool record_tool(vdstore::Store& store, const char* tool, const std::vector<std::string>& args) {
  std::string why;
  if (!tooljournal::append_journal(store.home(), tool, args, why)) {
    error("Cannot start the graphical tool: " + why);
    return false;
  }
  return true;
}

}  // namespace

int cmd_diff(Context& c, const Args& a) {
  bool status_only = a.has("-status_only");
  std::string unknown;
  if (a.has("-options") && !read_compare_options(a.value("-options"), status_only, unknown))
    return usage_error("diff", "Unrecognized compare option: \"" + unknown + "\"");
  const bool graphical = a.has("-graphical");
  if (status_only && graphical) return usage_error("diff", "A status-only comparison has no graphical form");
  const bool pred = a.has("-predecessor");
  if (pred ? a.operands.size() != 1 : a.operands.size() != 2)
    return usage_error("diff", pred ? "Give one pname with -predecessor" : "Give two pnames to compare");
  // From here a failure of a status-only run must not read as "different".
  const int failed = status_only ? CMDSYN_DIFF_ERROR : CMDSYN_FAILED;
  vdstore::Store* store = c.store();
  if (!store) return failed;
  Side left, right;
  bool ok = pred ? resolve_with_predecessor(*store, a.operands[0], left, right)
                 : resolve_side(*store, a.operands[0], left) && resolve_side(*store, a.operands[1], right);
  if (!ok) return failed;
  if (graphical) return record_tool(*store, "vanddiff", {left.label, right.label}) ? CMDSYN_OK : CMDSYN_FAILED;
  const bool same = left.content == right.content;
  if (status_only) return same ? CMDSYN_OK : CMDSYN_FAILED;
  if (same) {
    out("Files are identical");
    return CMDSYN_OK;
  }
  out("********************************");
  out("<<< file 1: " + left.label);
  out(">>> file 2: " + right.label);
  out("********************************");
  out_raw(line_differences(split_lines(left.content), split_lines(right.content)));
  return CMDSYN_FAILED;
}

int cmd_merge(Context& c, const Args& a) {
  if (!a.has("-graphical")) return usage_error("merge", "Only the graphical merge (-graphical) is available");
  if (!a.has("-to")) return usage_error("merge", "Name the target with -to");
  if (a.operands.empty()) return usage_error("merge", "Name the version to merge from");
  vdstore::Store* store = c.store();
  if (!store) return CMDSYN_FAILED;
  const std::string to = a.value("-to");
  vdstore::PathInfo info;
  if (!element_info(*store, to, info)) return CMDSYN_FAILED;
  if (!info.checked_out) {
    error("The merge target " + in_quotes(to) + " must be checked out in view " + in_quotes(info.view.tag) + ".");
    return CMDSYN_FAILED;
  }
  for (const auto& from : a.operands) {
    ExtendedName n;
    std::string why;
    if (!parse_extended(from, n, why)) {
      error(why);
      return CMDSYN_FAILED;
    }
    vdstore::VersionId id;
    if (n.kind == ExtendedName::Kind::Version) {
      Side probe;
      if (!read_version(*store, n.path, {n.branch, n.number}, probe)) return CMDSYN_FAILED;
    } else if (n.kind == ExtendedName::Kind::Latest || n.kind == ExtendedName::Kind::Branch) {
      if (!latest_on(*store, n.path, n.branch, id)) return CMDSYN_FAILED;
    } else {
      error(in_quotes(from) + " names no version to merge from.");
      return CMDSYN_FAILED;
    }
  }
  std::vector<std::string> args{"-to", to};
  args.insert(args.end(), a.operands.begin(), a.operands.end());
  return record_tool(*store, "vandmerge", args) ? CMDSYN_OK : CMDSYN_FAILED;
}

}  // namespace cmdsyn
