// The store: opening it, repositories and views, and questions about paths. The record format is
// in records.cpp, the per-process cache and commits in cache.cpp, the views' folders in views.cpp,
// the changes to elements in elements.cpp.
#include <limits.h>
#include <sys/stat.h>

#include <cstdlib>

#include <algorithm>

#include "common.h"
#include "vdstore/installation.h"

namespace vdstore {

namespace {
// The host path with every link of its existing part resolved.
std::string canonical_host(const std::string& host) {
  if (host.empty() || host[0] != '/') return {};
  std::string head = host, tail;
  while (head.size() > 1) {
    char buf[PATH_MAX];
    if (::realpath(head.c_str(), buf)) {
      std::string out = buf;
      if (out.size() > 1 && !tail.empty()) out += '/';
      return (out == "/" ? std::string("/") : out) + tail;
    }
    size_t slash = head.rfind('/');
    tail = head.substr(slash + 1) + (tail.empty() ? "" : "/" + tail);
    head = slash == 0 ? "/" : head.substr(0, slash);
  }
  return host;
}

// `inner` is `outer` or lies below it.
bool host_inside(const std::string& inner, const std::string& outer) {
  if (outer == "/") return true;
  return inner == outer || (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                            inner[outer.size()] == '/');
}
}  // namespace

Result<Store> Store::open(const std::string& home) {
  const std::string full = win::full_windows_path(home);
  std::string host = win::to_host_path(full);
  if (full.empty() || host.empty())
    return fail(ErrorKind::Invalid, "no folder of this machine plays the product home \"" + home + "\"");
  const std::string dir = host + "/" + std::string(kStoreFolder).replace(std::string(kStoreFolder).find('\\'), 1, "/");
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return fail(ErrorKind::NotFound, "the product is not installed in " + full + " (no store folder)");
  // One instance per store and process: its cache, its lock file and its mutex are shared by
  // every Store object, so a batch never reads the repository twice.
  static std::mutex mu;
  static std::map<std::string, std::shared_ptr<Impl>>* open_stores = new std::map<std::string, std::shared_ptr<Impl>>;
  std::lock_guard<std::mutex> lock(mu);
  std::shared_ptr<Impl>& impl = (*open_stores)[dir];
  if (!impl) {
    impl = std::make_shared<Impl>();
    impl->home = full;
    impl->dir = dir;
  }
  return Store(impl);
}

Result<Store> Store::open_installed() {
  std::string home = installed_product_home();
  if (home.empty()) return fail(ErrorKind::NotFound, "the product is not installed (no ProductHome in the registry)");
  return open(home);
}

const std::string& Store::home() const { return impl_->home; }

Result<VobInfo> Store::make_vob(const std::string& tag_in, const MakeVobOptions& options) {
  std::string tag = clean_tag(tag_in);
  if (Status s = check_name(tag, "the repository tag"); !s) return s;
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Result<VobInfo> {
    for (const auto& v : impl.catalog.data.vobs)
      if (win::iequals(v.tag, tag)) return fail(ErrorKind::AlreadyExists, "the repository tag \"" + tag + "\" is taken");
    VobData vob;
    vob.tag = tag;
    vob.uuid = io::new_uuid();
    vob.user = current_user();
    vob.time = now_seconds();
    vob.comment = options.comment;
    if (!options.replicas.empty()) {
      for (const auto& r : options.replicas)
        if (!valid_name(r)) return fail(ErrorKind::Invalid, "\"" + r + "\" is not a valid replica name");
      vob.replicated = true;
      vob.replicas = options.replicas;
      vob.local_replica = options.local_replica.empty() ? options.replicas.front() : options.local_replica;
      if (std::none_of(vob.replicas.begin(), vob.replicas.end(),
                       [&](const std::string& r) { return win::iequals(r, vob.local_replica); }))
        return fail(ErrorKind::Invalid, "the local replica \"" + vob.local_replica + "\" is not one of the replicas");
    } else {
      vob.local_replica = tag;
      vob.replicas = {tag};
    }
    Element root = new_element(vob, ElementKind::Directory, vob.user, vob.time);
    root.id = kRootElement;
    vob.next_element = kRootElement + 1;
    vob.elements.emplace(root.id, std::move(root));
    std::string error;
    if (!io::make_dirs(impl.vob_dir(vob.uuid) + "/blobs", error)) return fail(ErrorKind::Io, error);
    impl.vobs[vob.uuid].data = vob;
    Status s = impl.commit_vob(impl.vobs[vob.uuid].data, {vob.tag});
    if (!s) return s;
    impl.catalog.data.vobs.push_back({vob.tag, vob.uuid});
    s = impl.commit_catalog();
    if (!s) {
      impl.catalog.valid = false;
      return s;
    }
    VobInfo info{vob.tag, vob.uuid, vob.replicated, vob.local_replica, vob.replicas};
    s = impl.refresh_after(impl.vobs[vob.uuid].data, nullptr, {});
    if (!s) return s;
    return info;
  });
}

Result<ViewInfo> Store::make_view(const std::string& tag, const MakeViewOptions& options) {
  if (Status s = check_name(tag, "the view tag"); !s) return s;
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Result<ViewInfo> {
    if (impl.view_by_tag(tag)) return fail(ErrorKind::AlreadyExists, "the view tag \"" + tag + "\" is taken");
    ViewData v;
    v.tag = tag;
    v.uuid = io::new_uuid();
    v.kind = options.kind;
    v.user = current_user();
    v.time = now_seconds();
    std::string host, error;
    if (v.kind == ViewKind::Dynamic) {
      v.root = std::string(1, kDynamicViewDrive) + ":\\" + tag;
      host = win::drive_folder(kDynamicViewDrive) + "/" + tag;
    } else {
      if (options.root.empty())
        return fail(ErrorKind::Invalid, "a snapshot view needs a folder below a drive's root");
      // One form for every root: the host folder without links, named by its drive letter.
      host = canonical_host(win::to_host_path(win::full_windows_path(options.root)));
      if (host.empty()) return fail(ErrorKind::Invalid, "no folder of this machine plays " + options.root);
      v.root = win::to_windows_path(host);
      while (v.root.size() > 3 && v.root.back() == '\\') v.root.pop_back();
      if (v.root.size() <= 3)
        return fail(ErrorKind::Invalid, "a snapshot view needs a folder below a drive's root, not \"" + options.root + "\"");
      std::vector<std::string> parts = split_path(v.root.substr(3));
      for (const auto& p : parts)
        if (Status bad = check_name(p, "the snapshot view's folder name"); !bad) return bad;
      struct Zone {
        std::string host, what;
        bool inside_allowed;
      };
      std::vector<Zone> zones = {
          {canonical_host(win::to_host_path(impl.home)), "the product home", false},
          {canonical_host(win::machine_root()), "the machine's own folder", true},
          {canonical_host(win::registry_folder()), "the registry's folder", false},
          {canonical_host(win::drive_folder(kDynamicViewDrive)), "the dynamic views' drive", false},
      };
      for (const auto& other : impl.catalog.data.views)
        if (other.kind == ViewKind::Snapshot)
          zones.push_back({canonical_host(win::to_host_path(other.root)), "the snapshot view " + other.tag, false});
      for (const auto& z : zones) {
        if (z.host.empty()) continue;
        if (host_inside(z.host, host) || (!z.inside_allowed && host_inside(host, z.host)))
          return fail(ErrorKind::Invalid, "a snapshot view cannot lie in " + v.root + ": it overlaps " + z.what);
      }
    }
    for (const auto& t : options.vobs) {
      std::string c = clean_tag(t);
      if (std::none_of(impl.catalog.data.vobs.begin(), impl.catalog.data.vobs.end(),
                       [&](const VobRef& r) { return win::iequals(r.tag, c); }))
        return fail(ErrorKind::NotFound, "no repository with the tag \"" + c + "\"");
      v.vobs.push_back(c);
    }
    if (!io::make_dirs(host, error) || !io::make_dirs(impl.dir + "/views", error)) return fail(ErrorKind::Io, error);
    impl.catalog.data.views.push_back(v);
    Status s = impl.commit_catalog();
    if (!s) {
      impl.catalog.valid = false;
      return s;
    }
    const ViewData& stored = impl.catalog.data.views.back();
    s = impl.refresh_view(stored, {}, nullptr);
    if (!s) return fail(s.kind(), "the view was made, but its folder could not be filled: " + s.message());
    Result<Loaded*> ld = impl.load_loaded(stored.uuid);
    for (const auto& ref : impl.catalog.data.vobs) {
      Result<VobData*> vob = impl.load_vob(ref.uuid);
      if (vob && ld && impl.view_sees(stored, ref.tag)) (*ld)->set_applied(ref.uuid, (*vob)->generation);
    }
    if (ld && !(s = impl.commit_loaded(stored.uuid)))
      return fail(s.kind(), "the view was made, but its list of loaded copies could not be written: " + s.message());
    return view_info(stored);
  });
}

Result<std::vector<VobInfo>> Store::vobs() {
  Impl& impl = *impl_;
  return with_store(impl, false, [&]() -> Result<std::vector<VobInfo>> {
    std::vector<VobInfo> out;
    for (const auto& r : impl.catalog.data.vobs) {
      Result<VobData*> v = impl.load_vob(r.uuid);
      if (!v) return v.status();
      out.push_back(vob_info(**v));
    }
    return out;
  });
}

Result<std::vector<ViewInfo>> Store::views() {
  Impl& impl = *impl_;
  return with_store(impl, false, [&]() -> Result<std::vector<ViewInfo>> {
    std::vector<ViewInfo> out;
    for (const auto& v : impl.catalog.data.views) out.push_back(view_info(v));
    return out;
  });
}

Result<VobInfo> Store::find_vob(const std::string& tag) {
  Impl& impl = *impl_;
  return with_store(impl, false, [&]() -> Result<VobInfo> {
    Result<VobData*> v = impl.load_vob_by_tag(clean_tag(tag));
    if (!v) return v.status();
    return vob_info(**v);
  });
}

Result<ViewInfo> Store::find_view(const std::string& tag) {
  Impl& impl = *impl_;
  return with_store(impl, false, [&]() -> Result<ViewInfo> {
    const ViewData* v = impl.view_by_tag(tag);
    if (!v) return fail(ErrorKind::NotFound, "no view with the tag \"" + tag + "\"");
    return view_info(*v);
  });
}
// ---- Questions ----


Result<PathInfo> Store::describe(const std::string& path) { return describe(path, {}, nullptr); }

namespace {
bool same_entry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}
}  // namespace

// The answer for a path located (or not: `lr` says why), written over `info` as clear_answer() left it.
Status describe_located(Store::Impl& impl, const std::string& path, Result<Located>& lr, DescribeBasis* basis,
                        PathInfo& info);

namespace {
// An empty answer that keeps the room of the last one, so that describing allocates little.
void clear_answer(PathInfo& p) {
  // Each field must be reset below; a field added to the answer changes this size.
  static_assert(sizeof(PathInfo) == 520, "clear_answer() must reset every field of PathInfo");
  p.path.clear();
  p.in_view = p.view_root = false;
  p.view.tag.clear();
  p.view.uuid.clear();
  p.view.kind = ViewKind::Dynamic;
  p.view.root.clear();
  p.view.branch = kMainBranch;
  p.view.vobs.clear();
  p.view.whiteouts.clear();
  p.in_vob = p.vob_root = false;
  p.vob.tag.clear();
  p.vob.uuid.clear();
  p.vob.replicated = false;
  p.vob.local_replica.clear();
  p.vob.replicas.clear();
  p.view_relative.clear();
  p.vob_relative.clear();
  p.exists = p.element = p.view_private = false;
  p.kind = ElementKind::File;
  p.element_id = 0;
  p.element_uuid.clear();
  p.version.branch = kMainBranch;
  p.version.number = 0;
  p.checked_out = p.reserved = p.nonmastered = p.hijacked = p.loaded = p.whited_out = false;
}

}  // namespace

namespace {
// The answer for `path`, kept or made where it is kept; `lend`: it is given out shared, and its
// room is never written again.
Result<std::shared_ptr<const PathInfo>> answer(Store::Impl& impl, const std::string& path, const std::string& host,
                                               const struct stat* entry, DescribeBasis* basis, bool lend) {
  // A kept answer stands while the path is the same file and nothing it was read from changed.
  Store::Impl::KeptAnswer* kept = impl.described.find(path);
  auto stands = [&](const std::string& full, const std::string& on_host, const struct stat& st) {
    return kept && kept->valid && kept->info->path == full && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) &&
           kept->host == on_host && same_entry(kept->entry, st) && impl.holds(kept->basis);
  };
  auto kept_one = [&] {
    if (basis) *basis = kept->basis;
    if (lend) kept->lend();
    return std::shared_ptr<const PathInfo>(kept->info);
  };
  // A full path that the caller has just looked at on the host: the answer is taken without
  // locating the path again.
  if (!host.empty() && entry && stands(path, host, *entry)) return kept_one();
  Result<Located> lr = host.empty() ? impl.resolve(path, nullptr, nullptr) : impl.resolve(path, &host, entry);
  const bool keepable = lr && lr->looked && (S_ISREG(lr->entry.st_mode) || S_ISDIR(lr->entry.st_mode));
  if (keepable && stands(lr->full, lr->host, lr->entry)) return kept_one();
  if (lr) {
    if (Status s = impl.walk_located(*lr); !s) lr = s;
  }
  DescribeBasis made;
  if (!keepable) {
    auto info = std::make_shared<PathInfo>();
    Status s = describe_located(impl, path, lr, &made, *info);
    if (!s) return s;
    if (basis) *basis = std::move(made);
    return std::shared_ptr<const PathInfo>(std::move(info));
  }
  // Made where the path's answer, or the oldest one, is kept: its strings take this one.
  Store::Impl::KeptAnswer& last = impl.described.take(path, kept);
  PathInfo& info = *last.info;
  clear_answer(info);
  Status s = describe_located(impl, path, lr, &made, info);
  if (!s) return s;
  last.valid = made.serial != 0 && info.exists;
  if (last.valid) {
    last.host = lr->host;
    last.entry = lr->entry;
    last.basis = made;
  }
  if (basis) *basis = std::move(made);
  if (lend) last.lend();
  return std::shared_ptr<const PathInfo>(last.info);
}
}  // namespace

Result<PathInfo> Store::describe(const std::string& path, const std::string& host, const struct stat* entry,
                                 DescribeBasis* basis) {
  Impl& impl = *impl_;
  if (basis) *basis = DescribeBasis{};
  // Copied under the lock: the kept answer's room may take the next answer.
  return with_store(impl, false, [&]() -> Result<PathInfo> {
    Result<std::shared_ptr<const PathInfo>> r = answer(impl, path, host, entry, basis, false);
    if (!r) return r.status();
    return PathInfo(**r);
  });
}

Result<std::shared_ptr<const PathInfo>> Store::describe_shared(const std::string& path, const std::string& host,
                                                               const struct stat* entry, DescribeBasis* basis) {
  Impl& impl = *impl_;
  if (basis) *basis = DescribeBasis{};
  return with_store(impl, false, [&] { return answer(impl, path, host, entry, basis, true); });
}

Status describe_located(Store::Impl& impl, const std::string& path, Result<Located>& lr, DescribeBasis* basis,
                        PathInfo& info) {
  {
    // Set when the answer is made; the loads that made it are counted in by then.
    struct Named {
      Store::Impl& impl;
      DescribeBasis* basis;
      const Located* l = nullptr;
      bool snapshot = false;
      ~Named() {
        if (!basis || !l) return;
        basis->serial = impl.serial;
        if (l->vob) basis->vob_uuid = l->vob->uuid;
        if (snapshot) basis->loaded_view = l->view->uuid;
        basis->elements = l->walked;
      }
    } named{impl, basis};
    if (!lr) {
      info.path = win::full_windows_path(path);
      if (lr.kind() == ErrorKind::NotInView) return {};
      return lr.status();
    }
    const Located& l = *lr;
    info.path = l.full;
    named.l = &l;
    info.in_view = true;
    fill_view_info(info.view, *l.view);
    info.view_root = l.view_root;
    struct stat st;
    info.exists = !l.host.empty() && (l.looked || ::lstat(l.host.c_str(), &st) == 0);
    if (!l.vob) {
      info.view_relative = l.view_rel;
      return {};
    }
    info.in_vob = true;
    fill_vob_info(info.vob, *l.vob);
    info.vob_root = l.vob_root;
    info.view_relative = l.view_rel;
    // The view-relative path is the repository's tag and these names.
    if (!l.names.empty()) info.vob_relative.assign(l.view_rel, l.vob->tag.size() + 1);
    info.whited_out = l.whited_out;
    if (!l.element) {
      info.view_private = info.exists;
      return {};
    }
    const Element& e = l.vob->elements.at(l.element);
    info.element = true;
    info.kind = e.kind;
    info.element_id = e.id;
    info.element_uuid = e.uuid;
    const Branch* b = selected_branch(e, *l.view);
    if (const Checkout* co = checkout_of(*l.vob, e.id, l.view->uuid)) {
      info.checked_out = true;
      info.reserved = co->reserved;
      info.nonmastered = co->nonmastered;
      info.version = {co->branch, co->predecessor};
    } else if (b) {
      info.version = {b->name, static_cast<int>(b->versions.size()) - 1};
    }
    if (l.view->kind == ViewKind::Snapshot) {
      Result<Loaded*> ld = impl.load_loaded(l.view->uuid);
      if (!ld) {
        named.l = nullptr;
        return ld.status();
      }
      named.snapshot = true;
      auto it = (*ld)->entries.find(win::fold_case(l.view_rel));
      if (it != (*ld)->entries.end() && it->second.element == e.id && it->second.vob_uuid == l.vob->uuid) {
        info.loaded = true;
        if (!info.checked_out) {
          // The version the folder holds, which an update has not yet replaced.
          info.version = {it->second.branch, it->second.version};
          info.hijacked = !it->second.dir && !it->second.checked_out && info.exists &&
                          file_modified_since_load(l.host, it->second);
        }
      }
    }
    return {};
  }
}

bool Store::Impl::holds(const DescribeBasis& b) {
  if (b.serial == 0 || catalog_changed > b.serial) return false;
  if (!b.vob_uuid.empty()) {
    const VobChanges* c = peek_vob(b.vob_uuid);
    if (!c) {
      if (!load_vob(b.vob_uuid)) return false;
      auto found = vob_changes.find(b.vob_uuid);
      if (found == vob_changes.end()) return false;
      c = &found->second;
    }
    if (c->all > b.serial) return false;
    for (uint64_t id : b.elements) {
      auto e = c->elements.find(id);
      if (e != c->elements.end() && e->second > b.serial) return false;
    }
  }
  if (!b.loaded_view.empty()) {
    if (!load_loaded(b.loaded_view)) return false;
    auto c = loaded_changed.find(b.loaded_view);
    if (c == loaded_changed.end() || c->second > b.serial) return false;
  }
  return true;
}

bool Store::unchanged_since(const DescribeBasis& b) {
  Impl& impl = *impl_;
  if (b.serial == 0) return false;
  Result<bool> r = with_store(impl, false, [&]() -> Result<bool> { return impl.holds(b); });
  return r.ok() && *r;
}

Result<History> Store::history(const std::string& path) {
  Impl& impl = *impl_;
  return with_store(impl, false, [&]() -> Result<History> {
    Result<Located> lr = locate_element(impl, path);
    if (!lr) return lr.status();
    const VobData& vob = *lr->vob;
    const Element& e = vob.elements.at(lr->element);
    History h;
    h.element_uuid = e.uuid;
    h.kind = e.kind;
    for (const auto& [name, b] : e.branches)
      for (const auto& v : b.versions) h.versions.push_back(version_info(v, b.name));
    h.checkouts = checkouts_of_element(impl, vob, e);
    return h;
  });
}

Result<std::vector<CheckoutInfo>> Store::checkouts(const std::string& path) {
  Result<History> h = history(path);
  if (!h) return h.status();
  return h->checkouts;
}

Result<std::string> Store::read_version(const std::string& path, const VersionId& id) {
  Impl& impl = *impl_;
  return with_store(impl, false, [&]() -> Result<std::string> {
    Result<Located> lr = locate_element(impl, path);
    if (!lr) return lr.status();
    const Element& e = lr->vob->elements.at(lr->element);
    auto b = e.branches.find(id.branch);
    if (b == e.branches.end() || id.number < 0 || id.number >= static_cast<int>(b->second.versions.size()))
      return fail(ErrorKind::NotFound, lr->full + " has no version " + id.text());
    const Version& v = b->second.versions[static_cast<size_t>(id.number)];
    if (e.kind == ElementKind::Directory) {
      std::string out;
      for (const auto& [name, _] : v.entries) out += name + "\n";
      return out;
    }
    return impl.read_content(*lr->vob, v, id.branch, lr->full);
  });
}
}  // namespace vdstore
