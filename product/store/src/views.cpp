// Rewriting a view's folder from what the view selects: only paths whose selection changed are
// touched; view-private files and hand-changed snapshot copies are never overwritten.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "common.h"
#include "vdstore/installation.h"

namespace vdstore {

namespace {

struct Desired {
  std::string rel;
  const VobData* vob = nullptr;
  const Element* e = nullptr;
  uint64_t element = 0;
  bool dir = false;
  std::string branch;
  int version = 0;
  bool checked_out = false;
  const Version* content = nullptr;  // the selected version, the predecessor when checked out
  // Its entry in the list of loaded copies, when the look for names no longer selected found it
  // there and kept it; else it is looked up.
  LoadedEntry* entry = nullptr;
};

bool under(const std::string& key, const std::string& prefix) {
  return key == prefix || (key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0 &&
                           key[prefix.size()] == '\\');
}

// The view's selection for element `id` at `rel`; false when it selects none.
bool desire(const VobData& vob, const ViewData& view, uint64_t id, const std::string& rel, Desired& d) {
  auto it = vob.elements.find(id);
  if (it == vob.elements.end()) return false;
  const Element& e = it->second;
  d.rel = rel;
  d.vob = &vob;
  d.e = &e;
  d.element = id;
  d.dir = e.kind == ElementKind::Directory;
  const Branch* b = nullptr;
  if (const Checkout* co = checkout_of(vob, id, view.uuid)) {
    d.checked_out = true;
    d.branch = co->branch;
    d.version = co->predecessor;
    b = &e.branches.at(d.branch);
  } else if ((b = selected_branch(e, view))) {
    d.branch = b->name;
    d.version = static_cast<int>(b->versions.size()) - 1;
  } else {
    return false;
  }
  if (d.version < 0 || d.version >= static_cast<int>(b->versions.size())) return false;
  d.content = &b->versions[static_cast<size_t>(d.version)];
  return true;
}

// Everything the view selects from `id` down.
void walk(const VobData& vob, const ViewData& view, uint64_t id, const std::string& rel, int depth,
          std::map<std::string, Desired>& out) {
  std::string key = win::fold_case(rel);
  // A damaged listing (a loop) must not run away.
  if (view.whiteouts.count(key) || depth > 256) return;
  Desired d;
  if (!desire(vob, view, id, rel, d)) return;
  const Element& e = *d.e;
  out.insert_or_assign(std::move(key), std::move(d));
  if (const Entries* es = selected_entries(vob, e, view)) {
    std::string below;
    for (const auto& [name, child] : *es) {
      below.assign(rel).append(1, '\\').append(name);
      walk(vob, view, child, below, depth + 1, out);
    }
  }
}

// What the view selects on the way to `path` (names below the repository's root) and below it.
void walk_path(const VobData& vob, const ViewData& view, std::string_view path, std::map<std::string, Desired>& out) {
  uint64_t cur = kRootElement;
  std::string rel = vob.tag, name;
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  size_t at = 0;
  for (int depth = 0;; ++depth) {
    while (at < path.size() && separator(path[at])) ++at;
    if (at == path.size()) return walk(vob, view, cur, rel, depth, out);
    std::string key = win::fold_case(rel);
    Desired d;
    if (view.whiteouts.count(key) || !desire(vob, view, cur, rel, d)) return;
    const Element& e = *d.e;
    out.insert_or_assign(std::move(key), std::move(d));
    size_t end = at;
    while (end < path.size() && !separator(path[end])) ++end;
    name.assign(path.substr(at, end - at));
    at = end;
    const Entries* es = selected_entries(vob, e, view);
    auto hit = es ? es->find(name) : Entries::const_iterator{};
    if (!es || hit == es->end()) return;
    cur = hit->second;
    rel.append(1, '\\').append(hit->first);
  }
}

// Calls `each` for every entry of `entries` in `scope` (folded paths; empty: all of them).
template <class Map, class F>
void for_each_in_scope(Map& entries, const std::vector<std::string>& scope, F&& each) {
  if (scope.empty()) {
    for (auto& [key, value] : entries) each(key, value);
    return;
  }
  // One path reaches each entry once; several may share some.
  const bool once = scope.size() == 1;
  std::set<std::string_view> seen;
  auto first = [&](std::string_view key) { return once || seen.insert(key).second; };
  auto visit = [&](std::string_view key) {
    auto it = entries.find(key);
    if (it != entries.end() && first(it->first)) each(it->first, it->second);
  };
  std::string below;
  for (const auto& p : scope) {
    for (size_t i = p.find('\\'); i != std::string::npos; i = p.find('\\', i + 1)) visit(std::string_view(p).substr(0, i));
    visit(p);
    below.assign(p).append(1, '\\');
    for (auto it = entries.lower_bound(below); it != entries.end() && it->first.compare(0, below.size(), below) == 0;
         ++it)
      if (first(it->first)) each(it->first, it->second);
  }
}

// The host path of `rel` in the view folder `root`, made in `out` (its room is kept).
void host_path(const std::string& root, const std::string& rel, std::string& out) {
  out.assign(root).append(1, '/');
  std::replace_copy(rel.begin(), rel.end(), std::back_inserter(out), '\\', '/');
}

// The copy in the folder against the stored versions of its element.
bool equals_a_version(const Element& e, uint64_t size, uint64_t sum, const std::string& branch = {}) {
  for (const auto& [name, b] : e.branches) {
    if (!branch.empty() && name != branch) continue;
    for (const auto& v : b.versions)
      if (v.size == size && v.sum == sum) return true;
  }
  return false;
}

// Reads a file of the folder: its size and checksum.
bool sum_of(const std::string& host, uint64_t& size, uint64_t& sum) {
  std::string content, error;
  if (!io::read_file(host, content, error)) return false;
  size = content.size();
  sum = io::fnv1a(content);
  return true;
}

}  // namespace

Status Store::Impl::refresh_view(const ViewData& view, const std::vector<std::string>& scope_in,
                                 UpdateReport* report, RefreshMode mode) {
  Result<Loaded*> lr = load_loaded(view.uuid);
  if (!lr) return lr.status();
  Loaded& loaded = **lr;
  const bool rebuild = loaded.rebuild;
  std::vector<std::string> scope;
  if (!rebuild)
    for (const auto& s : scope_in) scope.push_back(win::fold_case(s));
  auto in_scope = [&](const std::string& key) {
    if (scope.empty()) return true;
    for (const auto& p : scope)
      if (under(key, p) || under(p, key)) return true;
    return false;
  };
  auto note = [&](const std::string& line) {
    if (report) report->lines.push_back(line);
  };
  // Update and repair look at the disk; a rewrite after a change trusts the record.
  const bool check_disk = report || mode == RefreshMode::Repair || rebuild;

  const std::string& root = view_host_root(view);
  std::string error;
  if (root.empty()) return Status::failure(ErrorKind::Invalid, "no folder of this machine plays " + view.root);
  // A change trusts a root it made before; a look at the disk makes it again when it went.
  if ((check_disk || !made_roots.count(root)) && !io::make_dirs(root, error))
    return Status::failure(ErrorKind::Io, error);
  made_roots.insert(root);

  std::map<std::string, Desired> desired;
  for (const auto& ref : catalog.data.vobs) {
    if (!view_sees(view, ref.tag) || !in_scope(win::fold_case(ref.tag))) continue;
    Result<VobData*> vob = load_vob(ref.uuid);
    if (!vob) return vob.status();
    if (scope.empty()) {
      walk(**vob, view, kRootElement, (*vob)->tag, 0, desired);
      continue;
    }
    // Only the paths in scope and the folders on their way: a change costs what it touches.
    for (const auto& p : scope) {
      std::string_view rest = p;
      while (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) rest.remove_prefix(1);
      const size_t end = rest.find_first_of("\\/");
      if (rest.empty() || !win::iequals(rest.substr(0, end), ref.tag)) continue;
      walk_path(**vob, view, end == std::string_view::npos ? std::string_view() : rest.substr(end), desired);
    }
  }
  bool changed = false;
  Status first;
  auto failed = [&](const std::string& message) {
    if (first.ok()) first = Status::failure(ErrorKind::Io, message);
  };
  const bool snapshot = view.kind == ViewKind::Snapshot;

  if (rebuild) {
    // What is in the folder: a copy equal to a version of the selected branch is loaded at that
    // version; any other copy is the user's (hijacked in a snapshot view, moved aside in a
    // dynamic one); a checked-out copy stays the check-out.
    for (const auto& [key, d] : desired) {
      std::string host;
      host_path(root, d.rel, host);
      struct stat st;
      if (::lstat(host.c_str(), &st) != 0 || d.dir != S_ISDIR(st.st_mode)) continue;
      LoadedEntry le{d.rel, d.vob->uuid, d.element, d.dir, d.branch, d.version, d.checked_out, 0, 0, 0};
      const Element& e = *d.e;
      if (!d.dir && !d.checked_out) {
        uint64_t size = 0, sum = 0;
        if (!sum_of(host, size, sum)) continue;
        const Branch& b = e.branches.at(d.branch);
        auto v = std::find_if(b.versions.rbegin(), b.versions.rend(),
                              [&](const Version& x) { return x.size == size && x.sum == sum; });
        if (v != b.versions.rend()) {
          le.version = v->number;
          le.hash = sum;
        } else if (snapshot) {
          le.hash = d.content->sum;  // differs from the copy: hijacked
        } else {
          continue;
        }
        io::Stamp stamp;
        io::stamp_of(host, stamp);
        le.size = v != b.versions.rend() && stamp.exists ? stamp.size : -1;
        le.mtime_ns = stamp.mtime_ns;
      }
      loaded.put(key, le);
    }
    loaded.rebuild = false;
    changed = true;
    note("rebuilt the list of loaded copies");
  }

  // Names that the view no longer selects, deepest first.
  std::vector<std::string> gone;
  if (mode != RefreshMode::CheckoutsOnly) {
    for_each_in_scope(loaded.entries, scope, [&](const std::string& key, LoadedEntry& le) {
      auto d = desired.find(key);
      if (d == desired.end() || d->second.element != le.element || d->second.vob->uuid != le.vob_uuid ||
          d->second.dir != le.dir) {
        gone.push_back(key);
      } else {
        d->second.entry = &le;
      }
    });
  }
  std::sort(gone.rbegin(), gone.rend());
  for (const auto& key : gone) {
    const LoadedEntry& le = loaded.entries.at(key);
    std::string host;
    host_path(root, le.rel, host);
    if (le.dir) {
      // A folder that still holds private files stays, as a private folder.
      if (::rmdir(host.c_str()) == 0) note("removed " + le.rel);
    } else if (le.checked_out || file_modified_since_load(host, le)) {
      note("kept " + le.rel + " as a view-private file");
    } else if (::unlink(host.c_str()) == 0 || errno == ENOENT) {
      note("removed " + le.rel);
    } else {
      failed(io::describe_errno("cannot remove", host, errno));
      continue;
    }
    loaded.drop(key);
    changed = true;
  }

  std::string host;  // of each entry rewritten, in one room
  for (const auto& [key, d] : desired) {
    if (!in_scope(key)) continue;
    LoadedEntry* le = d.entry;
    if (!le) {
      auto li = loaded.entries.find(key);
      le = li == loaded.entries.end() ? nullptr : &li->second;
    }
    if (mode == RefreshMode::CheckoutsOnly && le && le->checked_out == d.checked_out) continue;
    // A copy loaded as this version also holds its content: a version lost with the journal's
    // end gives its number to the next one.
    bool same = le && le->branch == d.branch && le->version == d.version && le->checked_out == d.checked_out &&
                (d.dir || d.checked_out || le->hash == 0 || le->hash == d.content->sum);
    if (same && !check_disk) continue;
    host_path(root, d.rel, host);
    struct stat st;
    bool exists;
    if (!just_looked.host.empty() && just_looked.host == host) {
      st = just_looked.st;
      exists = true;
      just_looked.host.clear();  // once: the rewrite may change it
    } else {
      exists = ::lstat(host.c_str(), &st) == 0;
    }
    if (same && exists) continue;
    const Element& e = *d.e;
    // What the list then says of it, written over its entry (and that entry's room) when it has one.
    auto record = [&, &key = key, &d = d](int64_t size = 0, int64_t mtime_ns = 0, uint64_t hash = 0) {
      LoadedEntry made;
      LoadedEntry& to = le ? *le : made;
      to.rel = d.rel;
      to.vob_uuid = d.vob->uuid;
      to.element = d.element;
      to.dir = d.dir;
      to.branch = d.branch;
      to.version = d.version;
      to.checked_out = d.checked_out;
      to.size = size;
      to.mtime_ns = mtime_ns;
      to.hash = hash;
      if (le)
        loaded.touch(key);
      else
        loaded.put(key, std::move(made));
      changed = true;
    };
    // Something of the user's is in the way: moved aside, never overwritten.
    auto move_aside = [&, &d = d](const char* why) {  // clang 14 captures no structured binding
      std::string aside = free_keep_name(host);
      if (::rename(host.c_str(), aside.c_str()) != 0) {
        failed(io::describe_errno("cannot move aside", host, errno));
        return false;
      }
      note(std::string("moved ") + why + " " + d.rel + " aside to " + aside.substr(aside.rfind('/') + 1));
      exists = false;
      return true;
    };
    if (exists && !le && (d.dir != S_ISDIR(st.st_mode) || (!d.dir && !d.checked_out))) {
      if (!move_aside("the view-private")) continue;
    }
    if (exists && le && d.dir != S_ISDIR(st.st_mode)) {
      if (!move_aside("the view-private")) continue;
    }
    if (d.dir) {
      if (!exists && !io::make_dirs(host, error)) {
        failed(error);
        continue;
      }
      record();
      continue;
    }
    if (exists && le && snapshot && !le->checked_out && file_modified_since_load(host, *le)) {
      if (d.checked_out) {
        // A hijacked copy becomes the checked-out file as it is.
        if (!io::set_writable(host, true, error, &st)) failed(error);
        record();
      } else {
        note("kept hijacked " + d.rel);
      }
      continue;
    }
    // A dynamic view's copy that was loaded from the store but equals none of its versions was
    // changed by hand.
    if (exists && le && !snapshot && !le->checked_out) {
      uint64_t size = 0, sum = 0;
      // The copy as the store wrote it needs no reading.
      const bool as_loaded = le->size == st.st_size && le->mtime_ns == win::host::mtime_of(st);
      if (as_loaded) {
        size = static_cast<uint64_t>(le->size);
        sum = le->hash;
      }
      bool current = (as_loaded || sum_of(host, size, sum)) && size == d.content->size && sum == d.content->sum;
      if (!current && !equals_a_version(e, size, sum) && !move_aside("the changed copy")) continue;
      if (current && d.checked_out) {
        if (!io::set_writable(host, true, error, &st)) failed(error);
        record();
        continue;
      }
    }
    if (d.checked_out) {
      if (!exists && le && le->checked_out) {
        // Moved away on purpose, to be moved back: the place stays free.
        note("left the missing checked-out file " + d.rel + " alone");
        continue;
      }
      // A view-private file or the snapshot's current copy is what the check-out edits; else
      // the predecessor's content is written.
      bool keep = exists && (!le || (snapshot && (le->checked_out || le->version == d.version)) ||
                             (!snapshot && le->checked_out));
      if (!keep) {
        Result<std::string> content = read_content(*d.vob, *d.content, d.branch, d.rel);
        if (!content) {
          failed(content.message());
          continue;
        }
        if (!io::write_view_copy(host, *content, 0644, error)) {
          failed(error);
          continue;
        }
      } else if (!io::set_writable(host, true, error, &st)) {
        failed(error);
        continue;
      }
      record();
      continue;
    }
    // The file that the operation has just read as this content (a check-in's) is neither read
    // again nor given the stored copy of what it holds.
    bool in_place = exists && static_cast<uint64_t>(st.st_size) == d.content->size && just_read.host == host &&
                    just_read.id == win::host::id_of(st) && just_read.sum == d.content->sum;
    const int fd = in_place ? just_read.file.get() : -1;  // the file, open, as the operation read it
    uint64_t size = d.content->size;
    if (!in_place) {
      Result<std::string> content = read_content(*d.vob, *d.content, d.branch, d.rel);
      if (!content) {
        failed(content.message());
        continue;
      }
      size = content->size();
      if (exists && static_cast<uint64_t>(st.st_size) == size) {
        std::string now;
        in_place = io::read_file(host, now, error) && now == *content;
      }
      if (!in_place && !io::write_view_copy(host, *content, 0444, error)) {
        failed(error);
        continue;
      }
    }
    if (in_place && !io::set_writable(host, false, error, &st, fd)) {
      failed(error);
      continue;
    }
    io::Stamp stamp;
    if (io::set_mtime(host, d.content->mtime, error, fd)) {
      // What the file now shows, without looking again.
      stamp.exists = true;
      stamp.size = static_cast<off_t>(size);
      stamp.mtime_ns = d.content->mtime * 1000000000;
    } else {
      failed(error);
      io::stamp_of(host, stamp);
    }
    record(stamp.exists ? stamp.size : -1, stamp.mtime_ns, d.content->sum);
    if (report) note("loaded " + d.rel + " " + VersionId{d.branch, d.version}.text());
  }
  if (changed || loaded.dirty) {
    Status s = commit_loaded(view.uuid);
    if (!s) return s;
  }
  return first;
}

bool file_modified_since_load(const std::string& host, const LoadedEntry& le) {
  io::Stamp st;
  if (!io::stamp_of(host, st)) return false;
  if (st.size != le.size) return true;
  if (st.mtime_ns == le.mtime_ns) return false;
  std::string content, error;
  if (!io::read_file(host, content, error)) return false;
  return io::fnv1a(content) != le.hash;
}

const std::string& Store::Impl::view_host_root(const ViewData& view) {
  // A view's root never moves, and this store lies on one machine root.
  auto [it, added] = view_roots.try_emplace(view.uuid);
  if (added || it->second.empty())
    it->second = view.kind == ViewKind::Dynamic ? win::drive_folder(kDynamicViewDrive) + "/" + view.tag
                                                : win::to_host_path(view.root);
  return it->second;
}

// ---- Selection ----

const Branch* selected_branch(const Element& e, const ViewData& view) {
  // Nearly every element has one branch: the same choice, in one comparison or two.
  if (e.branches.size() == 1) {
    const auto& [name, b] = *e.branches.begin();
    // Spelled alike, as nearly always: no folding.
    if (name == view.branch || name == kMainBranch) return &b;
    return win::iequals(name, view.branch) || win::iequals(name, kMainBranch) ? &b : nullptr;
  }
  auto it = e.branches.find(view.branch);
  if (it == e.branches.end()) it = e.branches.find(kMainBranch);
  return it == e.branches.end() ? nullptr : &it->second;
}

std::pair<CheckoutsAt, CheckoutsAt> checkouts_of(const VobData& vob, uint64_t element) {
  const auto first = vob.checkouts.lower_bound({element, std::string()});
  auto end = first;
  while (end != vob.checkouts.end() && end->first.first == element) ++end;
  return {first, end};
}

const Checkout* checkout_of(const VobData& vob, uint64_t element, const std::string& view_uuid) {
  // An element has a check-out in few views: scanning them saves building a key with its own uuid.
  for (auto it = vob.checkouts.lower_bound({element, std::string()}); it != vob.checkouts.end() && it->first.first == element;
       ++it)
    if (it->first.second == view_uuid) return &it->second;
  return nullptr;
}

const Entries* selected_entries(const VobData& vob, const Element& e, const ViewData& view) {
  if (e.kind != ElementKind::Directory) return nullptr;
  if (const Checkout* co = checkout_of(vob, e.id, view.uuid)) return &co->entries;
  const Branch* b = selected_branch(e, view);
  return b && !b->versions.empty() ? &b->versions.back().entries : nullptr;
}

// ---- Views and paths ----

const ViewData* Store::Impl::view_by_tag(const std::string& tag) const {
  for (const auto& v : catalog.data.views)
    if (win::iequals(v.tag, tag)) return &v;
  return nullptr;
}

bool Store::Impl::view_sees(const ViewData& view, const std::string& vob_tag) const {
  if (view.vobs.empty()) return true;
  return std::any_of(view.vobs.begin(), view.vobs.end(), [&](const std::string& t) { return win::iequals(t, vob_tag); });
}

Result<Located> Store::Impl::locate(const std::string& path, const std::string* host, const struct stat* entry) {
  Result<Located> l = resolve(path, host, entry);
  if (!l) return l;
  if (Status s = walk_located(*l); !s) return s;
  return l;
}

Result<Located> Store::Impl::resolve(const std::string& path, const std::string* host, const struct stat* entry) {
  Located l;
  l.full = win::full_windows_path(path);
  if (l.full.empty()) return fail(ErrorKind::Invalid, "\"" + path + "\" is not a valid path");
  while (l.full.size() > 3 && l.full.back() == '\\') l.full.pop_back();
  // The host's own names of a drive's folders are that drive's paths.
  if (win::iequals(std::string_view(l.full).substr(0, 2), "Z:")) {
    std::string named = win::to_windows_path(win::to_host_path(l.full));
    if (!named.empty()) l.full = named;
  }
  std::vector<std::string> comps;
  const char drive[] = {kDynamicViewDrive, ':', '\\', 0};
  if (l.full.size() > 3 && win::iequals(std::string_view(l.full).substr(0, 3), drive)) {
    comps = split_path(std::string_view(l.full).substr(3));
    const ViewData* v = view_by_tag(comps[0]);
    if (!v || v->kind != ViewKind::Dynamic)
      return fail(ErrorKind::NotInView, l.full + " is in no view: there is no dynamic view \"" + comps[0] + "\"");
    l.view = v;
    comps.erase(comps.begin());
  } else {
    for (const auto& v : catalog.data.views) {
      if (v.kind != ViewKind::Snapshot) continue;
      if (win::iequals(l.full, v.root)) {
        l.view = &v;
        break;
      }
      if (l.full.size() > v.root.size() + 1 && l.full[v.root.size()] == '\\' &&
          win::iequals(std::string_view(l.full).substr(0, v.root.size()), v.root)) {
        l.view = &v;
        comps = split_path(std::string_view(l.full).substr(v.root.size() + 1));
        break;
      }
    }
    if (!l.view) return fail(ErrorKind::NotInView, l.full + " is in no view");
  }
  if (host && l.full == path) {
    l.host = *host;
    l.looked = entry != nullptr;
    if (entry) l.entry = *entry;
  } else {
    l.looked = win::to_host_path(l.full, l.host, l.entry);
  }
  // What the change then rewrites in the view is the file just looked at.
  if (changing) {
    just_looked.host = l.looked ? l.host : std::string();
    just_looked.st = l.entry;
  }
  l.comps = std::move(comps);
  return l;
}

Status Store::Impl::walk_located(Located& l) {
  const std::vector<std::string>& comps = l.comps;
  if (comps.empty()) {
    l.view_root = true;
    return {};
  }
  const VobRef* ref = nullptr;
  for (const auto& v : catalog.data.vobs)
    if (win::iequals(v.tag, comps[0]) && view_sees(*l.view, v.tag)) ref = &v;
  if (!ref) {
    l.view_rel = join(comps);
    return {};
  }
  Result<VobData*> vob = load_vob(ref->uuid);
  if (!vob) return vob.status();
  l.vob = *vob;
  l.vob_root = comps.size() == 1;
  uint64_t cur = kRootElement;
  bool found = true;
  l.names.reserve(comps.size());
  l.walked.reserve(comps.size() + 1);
  for (size_t i = 1; i < comps.size(); ++i) {
    const Entries* es = nullptr;
    auto e = l.vob->elements.find(cur);
    if (found && e != l.vob->elements.end()) {
      es = selected_entries(*l.vob, e->second, *l.view);
      l.walked.push_back(cur);
    }
    auto hit = es ? es->find(comps[i]) : Entries::const_iterator{};
    if (es && hit != es->end()) {
      l.names.push_back(hit->first);
      l.parent = cur;
      cur = hit->second;
    } else {
      l.parent = (found && es && i + 1 == comps.size()) ? cur : 0;
      found = false;
      l.names.push_back(comps[i]);
    }
  }
  l.element = found ? cur : 0;
  if (found) l.walked.push_back(cur);
  l.view_rel.reserve(l.vob->tag.size() + l.full.size());
  l.view_rel = l.vob->tag;
  for (const std::string& n : l.names) (l.view_rel += '\\') += n;
  if (!l.view->whiteouts.empty()) {
    const std::string key = win::fold_case(l.view_rel);
    for (size_t at = key.find('\\'); at != std::string::npos && !l.whited_out; at = key.find('\\', at + 1))
      l.whited_out = l.view->whiteouts.count(key.substr(0, at)) != 0;
    l.whited_out = l.whited_out || l.view->whiteouts.count(key) != 0;
  }
  // Best effort: what cannot be repaired here is reported by the operation's own rewrite.
  if (changing) (void)catch_up(*l.view, *l.vob, {}, false);
  return {};
}

std::vector<std::string> Store::Impl::missed_paths(const VobData& vob, uint64_t was, uint64_t upto) const {
  const std::vector<std::string> all = {vob.tag};
  if (was > upto || was < vob.base_generation) return all;
  std::set<std::string> paths;
  uint64_t found = 0;
  auto it = std::lower_bound(vob.recent.begin(), vob.recent.end(), was + 1,
                             [](const auto& r, uint64_t g) { return r.first < g; });
  for (; it != vob.recent.end() && it->first <= upto; ++it, ++found)
    for (const auto& p : it->second) paths.insert(win::fold_case(p));
  const std::string tag = win::fold_case(vob.tag);
  if (found != upto - was || paths.count(tag) || paths.size() > 64) return all;
  return {paths.begin(), paths.end()};
}

Status Store::Impl::catch_up(const ViewData& view, VobData& vob, const std::vector<std::string>& scope,
                             bool committed) {
  Result<Loaded*> lr = load_loaded(view.uuid);
  if (!lr) return lr.status();
  Loaded& ld = **lr;
  auto applied = ld.applied.find(vob.uuid);
  const uint64_t was = applied == ld.applied.end() ? 0 : applied->second;
  // What the folder should hold before the commit the caller just made.
  const uint64_t upto = vob.generation - (committed && vob.generation > 0 ? 1 : 0);
  const bool snapshot = view.kind == ViewKind::Snapshot;
  // Entries that cannot be written are reported, and retried by an update; they never hold back
  // the rest of the view. The generation is written with the rewrite's own list.
  if (was != vob.generation) ld.set_applied(vob.uuid, vob.generation);
  Status s;
  if (ld.rebuild || was != upto) {
    // A process died between a commit and this view's rewrite: what the commits it missed
    // touched is checked again (a snapshot view keeps its versions until its update, but not its
    // check-outs).
    std::vector<std::string> missed = ld.rebuild ? std::vector<std::string>{vob.tag} : missed_paths(vob, was, upto);
    if (!missed.empty())
      s = refresh_view(view, missed, nullptr, snapshot ? RefreshMode::CheckoutsOnly : RefreshMode::Repair);
  }
  if (!scope.empty()) {
    Status t = refresh_view(view, scope, nullptr, RefreshMode::Change);
    if (s.ok()) s = t;
  } else if (ld.dirty) {
    Status t = commit_loaded(view.uuid);
    if (s.ok()) s = t;
  }
  return s;
}

Status Store::Impl::refresh_after(VobData& vob, const ViewData* acting, const std::vector<std::string>& scope,
                                  bool no_paths) {
  Status first;
  const std::vector<std::string> whole = scope.empty() && !no_paths ? std::vector<std::string>{vob.tag} : std::vector<std::string>{};
  const std::vector<std::string>& paths = whole.empty() ? scope : whole;
  for (const auto& view : catalog.data.views) {
    if (!view_sees(view, vob.tag)) continue;
    Status s;
    if (view.kind == ViewKind::Dynamic) {
      s = catch_up(view, vob, paths, true);
    } else if (&view == acting || no_paths) {
      s = catch_up(view, vob, scope, true);
    } else {
      continue;
    }
    if (!s && first.ok()) first = s;
    fault_point("refresh.view_written");
  }
  if (!first.ok())
    return fail(first.kind(), "the change was made, but a view could not be brought up to date: " + first.message());
  return {};
}

namespace {
// The view has a check-out at or below this element, as it selects the folders.
bool holds_checkout(const VobData& vob, const ViewData& view, uint64_t id, int depth = 0) {
  if (checkout_of(vob, id, view.uuid)) return true;
  auto it = vob.elements.find(id);
  if (it == vob.elements.end() || depth > 256) return false;
  if (const Entries* es = selected_entries(vob, it->second, view))
    for (const auto& [_, child] : *es)
      if (holds_checkout(vob, view, child, depth + 1)) return true;
  return false;
}
}  // namespace

Status Store::Impl::set_white_out(const std::string& path, bool hide) {
  Result<Located> lr = locate(path);
  if (!lr) return lr.status();
  const Located& l = *lr;
  if (!l.vob || l.vob_root)
    return fail(ErrorKind::NotElement, l.full + " is not an element of a repository of view " + l.view->tag);
  const std::string key = win::fold_case(l.view_rel);
  auto found = std::find_if(catalog.data.views.begin(), catalog.data.views.end(),
                            [&](const ViewData& v) { return v.uuid == l.view->uuid; });
  if (found == catalog.data.views.end()) return fail(ErrorKind::NotFound, "no view holds " + l.full);
  ViewData& view = *found;
  const bool hidden = view.whiteouts.count(key) != 0;
  if (hide && !hidden) {
    if (l.whited_out) return fail(ErrorKind::NotFound, l.full + " is in a folder whited out in view " + view.tag);
    if (!l.element) return fail(ErrorKind::NotElement, l.full + " is not a version-controlled element");
    if (holds_checkout(*l.vob, view, l.element))
      return fail(ErrorKind::Invalid, l.full + " is or holds a check-out of view " + view.tag + " and cannot be whited out");
    view.whiteouts.emplace(key, l.view_rel);
  } else if (!hide && !hidden) {
    return fail(ErrorKind::NotFound, l.full + " is not whited out in view " + view.tag);
  } else if (!hide) {
    view.whiteouts.erase(key);
  }
  // Hidden again: the folder is only brought in line, in case a process died before it was.
  if (hide != hidden) {
    Status s = commit_catalog();
    if (!s) {
      catalog.valid = false;
      return s;
    }
  }
  Status s = refresh_view(view, {l.view_rel}, nullptr, RefreshMode::Change);
  if (!s) return fail(s.kind(), std::string(hide ? "whited out" : "no longer whited out") + ", but the view's folder "
                                    "could not be brought up to date: " + s.message());
  return {};
}

Status Store::white_out(const std::string& path) {
  Impl& impl = *impl_;
  return with_store(impl, true, [&] { return impl.set_white_out(path, true); });
}

Status Store::unwhite_out(const std::string& path) {
  Impl& impl = *impl_;
  return with_store(impl, true, [&] { return impl.set_white_out(path, false); });
}

}  // namespace vdstore
