// Subcommands that change elements: check-out, check-in, undo check-out, make element and
// directory, remove name, move, update, attribute types and attributes.
#include <sys/stat.h>

#include <string>

#include "cmdsyn/cmdsyn.h"
#include "engine.h"
#include "win/machine.h"
#include "win/winfile.h"

namespace cmdsyn {

namespace {

std::string comment_of(const Args& a) { return a.has("-nc") ? std::string() : a.value("-c"); }

int need_operands(const char* command, const Args& a, size_t at_least) {
  if (a.operands.size() < at_least) return usage_error(command, "Too few arguments");
  return CMDSYN_OK;
}


// The version the view now has for the path, for the report lines.
std::string current_version(vdstore::Store& store, const std::string& path) {
  vdstore::Result<vdstore::PathInfo> info = store.describe(path);
  if (!info || !info->element) return std::string();
  return version_text(info->version);
}

// Where uncheckout -keep saves the file: the store takes the first free of name.keep, name.keep.1...
std::string keep_name(const std::string& path) {
  std::string full = win::full_windows_path(path);
  std::string host = win::to_host_path(full);
  std::string suffix = ".keep";
  struct stat st;
  for (int i = 1; !host.empty() && ::lstat((host + suffix).c_str(), &st) == 0; ++i)
    suffix = ".keep." + std::to_string(i);
  return path + suffix;
}

// Runs `each` on every operand; the result fails when any of them failed.
template <class F>
int for_each_operand(const Args& a, F&& each) {
  int rc = CMDSYN_OK;
  for (const auto& p : a.operands)
    if (!each(p)) rc = CMDSYN_FAILED;
  return rc;
}

}  // namespace

int cmd_checkout(Context& c, const Args& a) {
  if (int rc = need_operands("checkout", a, 1)) return rc;
  vdstore::Store* store = c.store();
  if (!store) return CMDSYN_FAILED;
  vdstore::CheckoutOptions o;
  o.comment = comment_of(a);
  o.reserved = !a.has("-unreserved");
  o.nonmastered = a.has("-nmaster");
  return for_each_operand(a, [&](const std::string& p) {
    vdstore::Status s = store->checkout(p, o);
    if (!s) {
      error(s.message());
      return false;
    }
    vdstore::Result<vdstore::PathInfo> info = store->describe(p);
    std::string line = "Checked out " + in_quotes(p) + " from version " + in_quotes(info ? version_text(info->version) : "");
    if (info && !info->reserved) line += " (unreserved)";
    out(line + ".");
    return true;
  });
}

int cmd_checkin(Context& c, const Args& a) {
  if (int rc = need_operands("checkin", a, 1)) return rc;
  vdstore::Store* store = c.store();
  if (!store) return CMDSYN_FAILED;
  vdstore::CheckinOptions o;
  o.comment = comment_of(a);
  o.identical = a.has("-identical");
  o.keep_checked_out = a.has("-keep");
  o.preserve_time = a.has("-ptime");
  return for_each_operand(a, [&](const std::string& p) {
    vdstore::Status s = store->checkin(p, o);
    if (!s) {
      error(s.message());
      return false;
    }
    // Kept checked out, the view shows the new version as the predecessor of its check-out.
    out("Checked in " + in_quotes(p) + " version " + in_quotes(current_version(*store, p)) + ".");
    return true;
  });
}

int cmd_uncheckout(Context& c, const Args& a) {
  if (int rc = need_operands("uncheckout", a, 1)) return rc;
  vdstore::Store* store = c.store();
  if (!store) return CMDSYN_FAILED;
  vdstore::UncheckoutOptions o;
  // Without -rm the edits are kept aside: a person's work is never thrown away unasked.
  o.keep_copy = !a.has("-rm");
  return for_each_operand(a, [&](const std::string& p) {
    vdstore::Result<vdstore::PathInfo> before = store->describe(p);
    bool is_file = before && before->element && before->kind == vdstore::ElementKind::File;
    std::string keep = keep_name(p);
    vdstore::Status s = store->uncheckout(p, o);
    if (!s) {
      error(s.message());
      return false;
    }
    if (o.keep_copy && is_file) out("Private version of " + in_quotes(p) + " saved in " + in_quotes(keep) + ".");
    out("Checkout cancelled for " + in_quotes(p) + ".");
    return true;
  });
}

namespace {

int make_elements(Context& c, const Args& a, const char* command, vdstore::ElementKind kind, bool check_in) {
  if (int rc = need_operands(command, a, 1)) return rc;
  vdstore::Store* store = c.store();
  if (!store) return CMDSYN_FAILED;
  const std::string comment = comment_of(a);
  return for_each_operand(a, [&](const std::string& p) {
    vdstore::Status s = store->make_element(p, kind, comment);
    if (!s) {
      error(s.message());
      return false;
    }
    if (kind == vdstore::ElementKind::Directory) out("Created directory element " + in_quotes(p) + ".");
    else out("Created element " + in_quotes(p) + " (type \"text_file\").");
    out("Checked out " + in_quotes(p) + " from version " + in_quotes(current_version(*store, p)) + ".");
    if (check_in) {
      vdstore::CheckinOptions in;
      in.comment = comment;
      in.identical = true;  // an empty new file is still a first version
      if (vdstore::Status ci = store->checkin(p, in); !ci) {
        error(ci.message());
        return false;
      }
      out("Checked in " + in_quotes(p) + " version " + in_quotes(current_version(*store, p)) + ".");
    }
    return true;
  });
}

}  // namespace

int cmd_mkelem(Context& c, const Args& a) {
  std::string type = a.value("-eltype");
  vdstore::ElementKind kind = vdstore::ElementKind::File;
  if (win::iequals(type, "directory")) {
    kind = vdstore::ElementKind::Directory;
  } else if (!type.empty() && !win::iequals(type, "file") && !win::iequals(type, "text_file") &&
             !win::iequals(type, "binary_file") && !win::iequals(type, "compressed_file")) {
    return usage_error("mkelem", "Unknown element type: \"" + type + "\"");
  }
  return make_elements(c, a, "mkelem", kind, a.has("-ci"));
}

int cmd_mkdir(Context& c, const Args& a) {
  return make_elements(c, a, "mkdir", vdstore::ElementKind::Directory, false);
}

int cmd_rmname(Context& c, const Args& a) {
  if (int rc = need_operands("rmname", a, 1)) return rc;
  vdstore::Store* store = c.store();
  if (!store) return CMDSYN_FAILED;
  const std::string comment = comment_of(a);
  return for_each_operand(a, [&](const std::string& p) {
    vdstore::Status s = store->remove_name(p, comment);
    if (!s) {
      error(s.message());
      return false;
    }
    out("Removed " + in_quotes(p) + ".");
    return true;
  });
}

int cmd_mv(Context& c, const Args& a) {
  if (a.operands.size() != 2) return usage_error("mv", "Give one element and its new name");
  vdstore::Store* store = c.store();
  if (!store) return CMDSYN_FAILED;
  std::string from = a.operands[0], to = a.operands[1];
  // Onto an existing directory: into it, under the same name.
  vdstore::Result<vdstore::PathInfo> target = store->describe(to);
  if (target && target->element && target->kind == vdstore::ElementKind::Directory) {
    std::string leaf = from;
    while (!leaf.empty() && (leaf.back() == '\\' || leaf.back() == '/')) leaf.pop_back();
    size_t cut = leaf.find_last_of("\\/:");
    if (cut != std::string::npos) leaf = leaf.substr(cut + 1);
    to += (to.empty() || to.back() == '\\' ? "" : "\\") + leaf;
  }
  vdstore::Status s = store->move(from, to, comment_of(a));
  if (!s) {
    error(s.message());
    return CMDSYN_FAILED;
  }
  out("Moved " + in_quotes(from) + " to " + in_quotes(to) + ".");
  return CMDSYN_OK;
}

int cmd_update(Context& c, const Args& a) {
  vdstore::Store* store = c.store();
  if (!store) return CMDSYN_FAILED;
  std::vector<std::string> paths = a.operands;
  if (paths.empty()) paths.push_back(".");
  std::string log;
  int rc = CMDSYN_OK;
  for (const auto& p : paths) {
    vdstore::Result<vdstore::UpdateReport> r = store->update(p);
    if (!r) {
      error(r.message());
      rc = CMDSYN_FAILED;
      continue;
    }
    for (const auto& line : r->lines) {
      out(line);
      log += line + "\n";
    }
    out("Done updating " + in_quotes(p) + ".");
    log += "Done updating " + in_quotes(p) + ".\n";
  }
  if (a.has("-log")) {
    const std::string path = a.value("-log");
    if (!win::write_file(path.c_str(), log)) {
      error("Cannot write the update log " + in_quotes(path) + " (error " + std::to_string(GetLastError()) + ").");
      rc = CMDSYN_FAILED;
    }
  }
  return rc;
}

namespace {

// A path in the repository that an "@<vob>" suffix names, or the current folder.
bool attype_place(vdstore::Store& store, const std::string& operand, std::string& name, std::string& place) {
  size_t at = operand.find('@');
  name = operand.substr(0, at);
  if (at == std::string::npos) {
    place = ".";
    return true;
  }
  std::string tag = operand.substr(at + 1);
  while (!tag.empty() && (tag[0] == '\\' || tag[0] == '/')) tag.erase(0, 1);
  vdstore::Result<vdstore::PathInfo> here = store.describe(".");
  if (!here || !here->in_view || tag.empty()) {
    error("Repository \"" + operand.substr(at + 1) + "\" cannot be reached: the current folder is in no view.");
    return false;
  }
  place = here->view.root + "\\" + tag;
  return true;
}

}  // namespace

int cmd_mkattype(Context& c, const Args& a) {
  if (int rc = need_operands("mkattype", a, 1)) return rc;
  const std::string vtype = a.value("-vtype");
  if (!vtype.empty() && !win::iequals(vtype, "string"))
    return usage_error("mkattype", "Only string attribute types exist here, not \"" + vtype + "\"");
  vdstore::Store* store = c.store();
  if (!store) return CMDSYN_FAILED;
  const std::string comment = comment_of(a);
  return for_each_operand(a, [&](const std::string& operand) {
    std::string name, place;
    if (!attype_place(*store, operand, name, place)) return false;
    vdstore::Status s = store->make_attribute_type(place, name, comment);
    if (!s) {
      error(s.message());
      return false;
    }
    out("Created attribute type " + in_quotes(name) + ".");
    return true;
  });
}

int cmd_mkattr(Context& c, const Args& a) {
  if (int rc = need_operands("mkattr", a, 3)) return rc;
  vdstore::Store* store = c.store();
  if (!store) return CMDSYN_FAILED;
  const std::string name = a.operands[0];
  const std::string value = attribute_value_from_argument(a.operands[1]);
  const bool replace = a.has("-replace");
  int rc = CMDSYN_OK;
  for (size_t i = 2; i < a.operands.size(); ++i) {
    const std::string& operand = a.operands[i];
    ExtendedName n;
    std::string why;
    if (!parse_extended(operand, n, why)) {
      error(why);
      rc = CMDSYN_FAILED;
      continue;
    }
    // "name@@" is the element; a plain name is the version the view selects.
    bool on_version = n.kind != ExtendedName::Kind::Element;
    if (n.kind != ExtendedName::Kind::Plain && n.kind != ExtendedName::Kind::Element) {
      vdstore::Result<vdstore::PathInfo> info = store->describe(n.path);
      bool selected = info && info->element && n.kind == ExtendedName::Kind::Version &&
                      win::iequals(info->version.branch, n.branch) && info->version.number == n.number;
      if (!selected) {
        error("Attributes are set on the element (" + n.path + "@@) or on the version the view selects; " +
              in_quotes(operand) + " is neither.");
        rc = CMDSYN_FAILED;
        continue;
      }
    }
    vdstore::Status s = store->set_attribute(n.path, name, value, replace, on_version);
    if (!s) {
      error(s.message());
      rc = CMDSYN_FAILED;
      continue;
    }
    out("Created attribute " + in_quotes(name) + " on " + in_quotes(operand) + ".");
  }
  return rc;
}

}  // namespace cmdsyn
