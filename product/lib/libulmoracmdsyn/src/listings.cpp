// Subcommands that only read: ls, lsvtree, lshistory, describe.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cmd/listing.h"
#include "cmdsyn/cmdsyn.h"
#include "engine.h"
#include "ulmora/states.h"
#include "win/machine.h"

namespace cmdsyn {

namespace {

// The path's record, or an error printed: the path must lie in a view and exist (or be an element).
bool known_path(vdstore::Store& store, const std::string& path, vdstore::PathInfo& info) {
  vdstore::PathInfo r;
  if (!store_value(store.describe(path), r)) return false;
  if (!r.in_view) {
    error(in_quotes(path) + " is not in a view");
    return false;
  }
  if (!r.exists && !r.element) {
    error("cannot access " + in_quotes(path) + ": it does not exist");
    return false;
  }
  info = std::move(r);
  return true;
}

// The path as the listing shows it: the shared listing line, or the version name alone
// (-short), or the line after the kind of object (-long).
std::string styled_line(const ulmoracmd::Listing& l, const std::string& shown, LsStyle style) {
  const vdstore::PathInfo& info = l.path.info;
  if (style == LsStyle::Short) {
    if (l.kind == ulmora::ls_kind::kCheckedOut) return shown + "@@" + branch_path(info.version.branch) + "\\CHECKEDOUT";
    if (l.kind == ulmora::ls_kind::kVersion) return shown + "@@" + version_text(info.version);
    return shown;
  }
  if (style == LsStyle::Long) {
    if (l.kind == ulmora::ls_kind::kViewPrivate) return "view private object    " + l.line;
    if (l.kind == ulmora::ls_kind::kViewFolder) return "directory    " + l.line;
    return (l.path.directory ? "directory version    " : "version    ") + l.line;
  }
  return l.line;
}

bool list_directory(const std::string& name, const ulmoracmd::Listing& dir, LsStyle style) {
  std::vector<std::string> leaves;
  std::error_code ec;
  const std::string& full_dir = dir.path.info.path;
  for (std::filesystem::directory_iterator it(win::to_host_path(full_dir), ec), end; !ec && it != end;
       it.increment(ec))
    leaves.push_back(it->path().filename().string());
  if (ec) {
    error("Unable to read the directory " + in_quotes(name) + ": " + ec.message());
    return false;
  }
  std::sort(leaves.begin(), leaves.end(), win::ILess());
  std::string prefix = name == "." ? "" : name;
  if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/') prefix += '\\';
  std::string full = full_dir;
  if (full.back() != '\\') full += '\\';
  bool ok = true;
  for (const auto& leaf : leaves) {
    vdstore::Result<ulmoracmd::Listing> l = ulmoracmd::list_path(full + leaf, prefix + leaf);
    if (!l) {
      error(l.message());
      ok = false;
      continue;
    }
    out(styled_line(*l, prefix + leaf, style));
  }
  return ok;
}

}  // namespace

int cmd_ls(Context& c, const Args& a) {
  // The store must be installed; the listing itself comes from the shared listing library.
  if (!c.store()) return CMDSYN_FAILED;
  LsStyle style = a.has("-short") ? LsStyle::Short : a.has("-long") ? LsStyle::Long : LsStyle::Normal;
  std::vector<std::string> paths = a.operands;
  if (paths.empty()) paths.push_back(".");
  int rc = CMDSYN_OK;
  for (const auto& p : paths) {
    vdstore::Result<ulmoracmd::Listing> l = ulmoracmd::list_path(p, p);
    if (!l) {
      error(l.message());
      rc = CMDSYN_FAILED;
      continue;
    }
    if (l->path.directory && !a.has("-directory")) {
      if (!list_directory(p, *l, style)) rc = CMDSYN_FAILED;
    } else {
      out(styled_line(*l, p, style));
    }
  }
  return rc;
}

namespace {

// The element's history, or an error printed.
bool element_history(vdstore::Store& store, const std::string& path, vdstore::History& h) {
  return store_value(store.history(path), h);
}

// Runs `list` on the history of each operand; an operand without one has its error printed and fails the command.
template <class F>
int for_each_history(Context& c, const Args& a, const char* command, F&& list) {
  if (a.operands.empty()) return usage_error(command, "Too few arguments");
  vdstore::Store* store = c.store();
  if (!store) return CMDSYN_FAILED;
  int rc = CMDSYN_OK;
  for (const auto& p : a.operands) {
    vdstore::History h;
    if (!element_history(*store, p, h)) {
      rc = CMDSYN_FAILED;
      continue;
    }
    list(p, h);
  }
  return rc;
}

}  // namespace

int cmd_lsvtree(Context& c, const Args& a) {
  const bool short_form = a.has("-short");
  return for_each_history(c, a, "lsvtree", [&](const std::string& p, const vdstore::History& h) {
    // The main branch first, then the others by name; each branch before its versions and
    // check-outs. Lines end in CR LF, as the product's listings do.
    std::vector<std::string> branches;
    for (const auto& v : h.versions)
      if (std::find(branches.begin(), branches.end(), v.id.branch) == branches.end()) branches.push_back(v.id.branch);
    std::stable_sort(branches.begin(), branches.end(), [](const std::string& x, const std::string& y) {
      bool xm = win::iequals(x, vdstore::kMainBranch), ym = win::iequals(y, vdstore::kMainBranch);
      if (xm != ym) return xm;
      return win::icompare(x, y) < 0;
    });
    std::string text;
    for (const auto& b : branches) {
      text += p + "@@" + branch_path(b) + "\r\n";
      for (const auto& v : h.versions)
        if (v.id.branch == b) text += p + "@@" + version_text(v.id) + "\r\n";
      for (const auto& co : h.checkouts) {
        if (!win::iequals(co.branch, b)) continue;
        text += p + "@@" + branch_path(b) + "\\CHECKEDOUT";
        if (!short_form) text += " view \"" + co.view_tag + "\"";
        text += "\r\n";
      }
    }
    out_raw(text);
  });
}

int cmd_lshistory(Context& c, const Args& a) {
  const bool short_form = a.has("-short");
  return for_each_history(c, a, "lshistory", [&](const std::string& p, const vdstore::History& h) {
    // Newest first; check-outs are newer than any version.
    std::vector<vdstore::VersionInfo> versions = h.versions;
    std::stable_sort(versions.begin(), versions.end(), [](const vdstore::VersionInfo& x, const vdstore::VersionInfo& y) {
      if (x.time != y.time) return x.time > y.time;
      if (x.id.branch != y.id.branch) return x.id.branch > y.id.branch;
      return x.id.number > y.id.number;
    });
    std::vector<vdstore::CheckoutInfo> checkouts = h.checkouts;
    std::stable_sort(checkouts.begin(), checkouts.end(),
                     [](const vdstore::CheckoutInfo& x, const vdstore::CheckoutInfo& y) { return x.time > y.time; });
    auto comment_line = [](const std::string& comment) {
      if (!comment.empty()) out("  \"" + comment + "\"");
    };
    for (const auto& co : checkouts) {
      std::string branch = p + "@@" + branch_path(co.branch) + "\\CHECKEDOUT";
      if (short_form) {
        out(branch);
        continue;
      }
      out(format_time(co.time) + "  " + co.user + "  checkout version " + in_quotes(p) + " from " +
          version_text({co.branch, co.predecessor}) + (co.reserved ? " (reserved)" : " (unreserved)") + " in view " +
          in_quotes(co.view_tag));
      comment_line(co.comment);
    }
    for (const auto& v : versions) {
      std::string name = p + "@@" + version_text(v.id);
      if (short_form) {
        out(name);
        continue;
      }
      out(format_time(v.time) + "  " + v.user + "  create version " + in_quotes(name));
      comment_line(v.comment);
    }
  });
}

namespace {

void print_attributes(const std::vector<vdstore::AttributeInfo>& attrs) {
  if (attrs.empty()) return;
  out("  Attributes:");
  for (const auto& at : attrs) out("    " + at.name + " = \"" + at.value + "\"");
}

bool describe_one(vdstore::Store& store, const std::string& operand, bool short_form) {
  ExtendedName n;
  std::string why;
  if (!parse_extended(operand, n, why)) {
    error(why);
    return false;
  }
  vdstore::PathInfo info;
  if (!known_path(store, n.path, info)) return false;
  if (!info.element) {
    if (n.kind != ExtendedName::Kind::Plain) {
      error(in_quotes(n.path) + " is not a version-controlled element.");
      return false;
    }
    out(short_form ? operand : "View private file " + in_quotes(operand));
    return true;
  }
  vdstore::History h;
  if (!element_history(store, n.path, h)) return false;
  const char* element_type = h.kind == vdstore::ElementKind::Directory ? "directory" : "text_file";

  if (n.kind == ExtendedName::Kind::Element) {
    if (short_form) {
      out(operand);
      return true;
    }
    out(std::string(h.kind == vdstore::ElementKind::Directory ? "directory element " : "file element ") +
        in_quotes(n.path + "@@"));
    if (!h.versions.empty())
      out("  created " + format_time(h.versions.front().time) + " by " + h.versions.front().user);
    out(std::string("  element type: ") + element_type);
    vdstore::Result<std::vector<vdstore::AttributeInfo>> attrs = store.attributes(n.path, false);
    if (attrs) print_attributes(*attrs);
    return true;
  }
  if (n.kind == ExtendedName::Kind::Branch) {
    out(short_form ? operand : "branch " + in_quotes(n.path + "@@" + branch_path(n.branch)));
    return true;
  }

  // A version: the one the view selects, the checked-out one, or one named.
  bool checked_out = n.kind == ExtendedName::Kind::CheckedOut || (n.kind == ExtendedName::Kind::Plain && info.checked_out);
  if (checked_out) {
    if (!info.checked_out) {
      error(in_quotes(n.path) + " is not checked out in view " + in_quotes(info.view.tag) + ".");
      return false;
    }
    std::string name = n.path + "@@" + branch_path(info.version.branch) + "\\CHECKEDOUT";
    if (short_form) {
      out(name);
      return true;
    }
    out("version " + in_quotes(name) + " from " + version_text(info.version) +
        (info.reserved ? " (reserved)" : " (unreserved)"));
    for (const auto& co : h.checkouts) {
      if (!win::iequals(co.view_tag, info.view.tag)) continue;
      out("  checked out " + format_time(co.time) + " by " + co.user);
      if (!co.comment.empty()) out("  \"" + co.comment + "\"");
    }
    out(std::string("  Element: ") + in_quotes(n.path + "@@"));
    return true;
  }
  vdstore::VersionId id = info.version;
  if (n.kind == ExtendedName::Kind::Version) id = {n.branch, n.number};
  if (n.kind == ExtendedName::Kind::Latest) {
    id = {n.branch, -1};
    for (const auto& v : h.versions)
      if (win::iequals(v.id.branch, n.branch)) id = v.id;
  }
  const vdstore::VersionInfo* found = nullptr;
  for (const auto& v : h.versions)
    if (win::iequals(v.id.branch, id.branch) && v.id.number == id.number) found = &v;
  if (!found) {
    error("Version not found: " + in_quotes(operand) + ".");
    return false;
  }
  std::string name = n.path + "@@" + version_text(found->id);
  if (short_form) {
    out(name);
    return true;
  }
  out("version " + in_quotes(name));
  out("  created " + format_time(found->time) + " by " + found->user);
  if (!found->comment.empty()) out("  \"" + found->comment + "\"");
  out(std::string("  Element: ") + in_quotes(n.path + "@@") + " (" + element_type + ")");
  // The store keeps version attributes readable for the version the view selects.
  if (!info.checked_out && win::iequals(found->id.branch, info.version.branch) &&
      found->id.number == info.version.number) {
    vdstore::Result<std::vector<vdstore::AttributeInfo>> attrs = store.attributes(n.path, true);
    if (attrs) print_attributes(*attrs);
  }
  return true;
}

}  // namespace

int cmd_describe(Context& c, const Args& a) {
  if (a.operands.empty()) return usage_error("describe", "Too few arguments");
  vdstore::Store* store = c.store();
  if (!store) return CMDSYN_FAILED;
  int rc = CMDSYN_OK;
  for (const auto& p : a.operands)
    if (!describe_one(*store, p, a.has("-short"))) rc = CMDSYN_FAILED;
  return rc;
}

}  // namespace cmdsyn
