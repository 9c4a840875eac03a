// Changes to elements: adding files, check-out, check-in, undo, new elements, names, update,
// attributes and mastership.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "common.h"

namespace vdstore {

Status Store::add_files(const std::string& vob_tag, const std::vector<NewFile>& files, const std::string& comment) {
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Status {
    Result<VobData*> vr = impl.load_vob_by_tag(clean_tag(vob_tag));
    if (!vr) return vr.status();
    VobData& vob = **vr;
    std::string user = current_user();
    int64_t now = now_seconds();
    std::map<uint64_t, Entries> listing;  // the new listings of the directories touched
    auto entries_of = [&](uint64_t dir) -> Entries& {
      auto it = listing.find(dir);
      if (it != listing.end()) return it->second;
      return listing[dir] = vob.elements.at(dir).branches.at(kMainBranch).versions.back().entries;
    };
    bool wrote_blob = false;
    std::vector<std::string> scope;  // the paths that change in the views
    constexpr size_t kMaxScope = 64;
    auto fail_here = [&](Status s) {
      impl.forget_vob(vob.uuid);
      return s;
    };
    for (const NewFile& f : files) {
      std::vector<std::string> parts = split_path(f.path);
      if (parts.empty()) return fail_here(fail(ErrorKind::Invalid, "an empty path cannot be added"));
      for (const auto& p : parts)
        if (Status s = check_name(p, "in \"" + f.path + "\", the name"); !s) return fail_here(s);
      uint64_t cur = kRootElement;
      for (size_t i = 0; i + 1 < parts.size(); ++i) {
        Entries& es = entries_of(cur);
        auto hit = es.find(parts[i]);
        if (hit == es.end()) {
          Element d = new_element(vob, ElementKind::Directory, user, now);
          uint64_t id = d.id;
          vob.elements.emplace(id, std::move(d));
          vob.delta.elements.insert(id);
          es[parts[i]] = id;
          listing[id];
          cur = id;
        } else {
          if (vob.elements.at(hit->second).kind != ElementKind::Directory)
            return fail_here(fail(ErrorKind::Invalid, join(parts, 0) + ": " + parts[i] + " is a file"));
          cur = hit->second;
        }
      }
      Entries& es = entries_of(cur);
      auto hit = es.find(parts.back());
      Element* e = nullptr;
      const uint64_t sum = io::fnv1a(f.content);
      if (hit == es.end()) {
        Element n = new_element(vob, ElementKind::File, user, now);
        uint64_t id = n.id;
        e = &vob.elements.emplace(id, std::move(n)).first->second;
        vob.delta.elements.insert(id);
        es[parts.back()] = id;
      } else {
        e = &vob.elements.at(hit->second);
        if (e->kind != ElementKind::File)
          return fail_here(fail(ErrorKind::Invalid, f.path + " is a directory element"));
        if (const auto [first, end] = checkouts_of(vob, e->id); first != end)
          return fail_here(fail(ErrorKind::ReservedElsewhere, f.path + " is checked out; it cannot get a new version"));
        const Version& last = e->branches.at(kMainBranch).versions.back();
        if (last.size == f.content.size() && last.sum == sum) continue;
      }
      Branch& b = e->branches.at(kMainBranch);
      Version v;
      v.number = static_cast<int>(b.versions.size());
      // One sync for the whole batch, below.
      if (Status s = impl.write_content(vob, f.content, sum, v, false); !s) return fail_here(s);
      wrote_blob = wrote_blob || !v.blob.empty();
      v.user = user;
      v.time = now;
      v.mtime = now;
      v.comment = comment;
      vob.delta.versions.emplace_back(e->id, kMainBranch, v.number);
      b.versions.push_back(std::move(v));
      if (scope.size() <= kMaxScope) scope.push_back(vob.tag + "\\" + join(parts));
    }
    for (auto& [id, es] : listing) {
      Branch& b = vob.elements.at(id).branches.at(kMainBranch);
      if (b.versions.size() > 1 && b.versions.back().entries == es) continue;
      if (b.versions.size() == 1 && es.empty() && id != kRootElement) continue;
      Version v;
      v.number = static_cast<int>(b.versions.size());
      v.entries = std::move(es);
      v.user = user;
      v.time = now;
      v.mtime = now;
      v.comment = comment;
      vob.delta.versions.emplace_back(id, kMainBranch, v.number);
      b.versions.push_back(std::move(v));
    }
    if (wrote_blob) ::sync();
    fault_point("checkin.contents_written");
    // Many files: the views look at the whole repository, once.
    if (scope.size() > kMaxScope) scope.clear();
    return commit_and_refresh(impl, vob, nullptr, scope);
  });
}

// ---- Element operations ----

Status Store::checkout(const std::string& path, const CheckoutOptions& options) {
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Status {
    Result<Located> lr = locate_element(impl, path);
    if (!lr) return lr.status();
    const Located& l = *lr;
    VobData& vob = *l.vob;
    Element& e = vob.elements.at(l.element);
    const ViewData& view = *l.view;
    if (checkout_of(vob, e.id, view.uuid))
      return fail(ErrorKind::AlreadyCheckedOut, l.full + " is already checked out in view " + view.tag);
    Branch& b = e.branches.at(selected_branch(e, view)->name);
    bool reserved = options.reserved, nonmastered = false;
    if (vob.replicated && !win::iequals(b.master, vob.local_replica)) {
      if (!options.nonmastered)
        return fail(ErrorKind::NotMastered, "branch \"" + b.name + "\" of " + l.full + " is mastered by replica \"" +
                                                b.master + "\", not by this replica (\"" + vob.local_replica +
                                                "\"); check it out unreserved and nonmastered");
      reserved = false;
      nonmastered = true;
    }
    if (reserved) {
      const auto [first, end] = checkouts_of(vob, e.id);
      for (auto it = first; it != end; ++it) {
        const Checkout& co = it->second;
        if (!co.reserved || !win::iequals(co.branch, b.name)) continue;
        if (!options.unreserved_if_reserved) {
          std::string holder = view_tag_of(impl, co.view_uuid, co.view_uuid);
          return fail(ErrorKind::ReservedElsewhere, l.full + " is checked out reserved in view " + holder +
                                                        " by " + co.user + "; only an unreserved check-out is possible");
        }
        reserved = false;
      }
    }
    Checkout co;
    co.element = e.id;
    co.view_uuid = view.uuid;
    co.branch = b.name;
    co.predecessor = static_cast<int>(b.versions.size()) - 1;
    co.reserved = reserved;
    co.nonmastered = nonmastered;
    co.user = current_user();
    co.time = now_seconds();
    co.comment = options.comment;
    if (e.kind == ElementKind::Directory) co.entries = b.versions.back().entries;
    vob.checkouts[{e.id, view.uuid}] = std::move(co);
    vob.delta.checkouts.insert({e.id, view.uuid});
    return commit_and_refresh(impl, vob, &view, {l.view_rel});
  });
}

Status Store::checkin(const std::string& path, const CheckinOptions& options) {
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Status {
    Result<Located> lr = locate_element(impl, path);
    if (!lr) return lr.status();
    const Located& l = *lr;
    VobData& vob = *l.vob;
    Element& e = vob.elements.at(l.element);
    const ViewData& view = *l.view;
    auto coit = vob.checkouts.find({e.id, view.uuid});
    if (coit == vob.checkouts.end())
      return not_checked_out(l, view);
    const Checkout& co = coit->second;
    Branch& b = e.branches.at(co.branch);
    if (vob.replicated && !win::iequals(b.master, vob.local_replica))
      return fail(ErrorKind::NotMastered, "branch \"" + b.name + "\" of " + l.full + " is mastered by replica \"" +
                                              b.master + "\"; its mastership must come to this replica before a check-in");
    int latest = static_cast<int>(b.versions.size()) - 1;
    if (co.predecessor != latest)
      return fail(ErrorKind::NotLatest, l.full + " was checked out from " + VersionId{b.name, co.predecessor}.text() +
                                            ", but the latest version is now " + VersionId{b.name, latest}.text() +
                                            "; merge from the latest version first");
    Version v;
    v.number = latest + 1;
    v.user = current_user();
    v.time = now_seconds();
    v.mtime = v.time;
    v.comment = options.comment.empty() ? co.comment : options.comment;
    if (e.kind == ElementKind::File) {
      std::string content, error;
      bool missing = false;
      io::Stamp id;
      int kept = -1;
      if (!io::read_file_stamped(l.host, content, error, missing, id, l.looked ? &l.entry : nullptr, &kept))
        return fail(missing ? ErrorKind::NotFound : ErrorKind::Io,
                    missing ? "the checked-out file " + l.full + " is missing" : error);
      const uint64_t sum = io::fnv1a(content);
      impl.just_read = {l.host, id, sum, journal::KeptFile(kept)};
      const Version& pred = b.versions.back();
      if (pred.size == content.size() && pred.sum == sum && !options.identical)
        return fail(ErrorKind::Identical, l.full + " is identical to its predecessor " +
                                              VersionId{b.name, latest}.text() + "; not checked in");
      if (options.preserve_time) {
        struct stat st;
        if (::stat(l.host.c_str(), &st) == 0) v.mtime = st.st_mtim.tv_sec;
      }
      if (Status s = impl.write_content(vob, content, sum, v); !s) {
        impl.forget_vob(vob.uuid);
        return s;
      }
      fault_point("checkin.contents_written");
    } else {
      v.entries = co.entries;
    }
    b.versions.push_back(std::move(v));
    vob.delta.versions.emplace_back(e.id, b.name, latest + 1);
    vob.delta.checkouts.insert({e.id, view.uuid});
    if (options.keep_checked_out) {
      coit->second.predecessor = latest + 1;
      coit->second.time = now_seconds();
    } else {
      vob.checkouts.erase(coit);
    }
    Status s = impl.commit_vob(vob, {l.view_rel});
    if (!s) return s;
    fault_point("checkin.committed");
    return impl.refresh_after(vob, &view, {l.view_rel});
  });
}

Status Store::uncheckout(const std::string& path, const UncheckoutOptions& options) {
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Status {
    Result<Located> lr = locate_element(impl, path);
    if (!lr) return lr.status();
    const Located& l = *lr;
    VobData& vob = *l.vob;
    const ViewData& view = *l.view;
    auto coit = vob.checkouts.find({l.element, view.uuid});
    if (coit == vob.checkouts.end())
      return not_checked_out(l, view);
    struct stat st;
    if (options.keep_copy && vob.elements.at(l.element).kind == ElementKind::File && ::stat(l.host.c_str(), &st) == 0) {
      std::string content, error;
      if (!io::read_file(l.host, content, error) ||
          !io::write_file_atomic(free_keep_name(l.host), content, 0644, error))
        return fail(ErrorKind::Io, "the check-out was kept: no copy could be saved: " + error);
    }
    vob.checkouts.erase(coit);
    vob.delta.checkouts.insert({l.element, view.uuid});
    return commit_and_refresh(impl, vob, &view, {l.view_rel});
  });
}

Status Store::make_element(const std::string& path, ElementKind kind, const std::string& comment) {
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Status {
    Result<Located> lr = impl.locate(path);
    if (!lr) return lr.status();
    const Located& l = *lr;
    if (!l.vob) return fail(ErrorKind::NotInView, l.full + " is in no repository of view " + l.view->tag);
    if (l.element) return fail(ErrorKind::AlreadyExists, l.full + " is already an element");
    if (!l.parent) return fail(ErrorKind::NotFound, "the folder of " + l.full + " is not a directory element");
    VobData& vob = *l.vob;
    const ViewData& view = *l.view;
    auto parent = vob.checkouts.find({l.parent, view.uuid});
    if (parent == vob.checkouts.end())
      return parent_not_checked_out(l, view);
    std::string name = l.names.back();
    struct stat st;
    bool exists = !l.host.empty() && ::stat(l.host.c_str(), &st) == 0;
    if (exists) {
      name = base_name(l.host);  // the spelling on disk
      if (S_ISDIR(st.st_mode) != (kind == ElementKind::Directory))
        return fail(ErrorKind::Invalid, l.full + " exists and is " + (S_ISDIR(st.st_mode) ? "a folder" : "a file"));
    }
    if (Status s = check_name(name, "the element name"); !s) return s;
    if (vob.replicated) {
      const Branch& pb = vob.elements.at(l.parent).branches.at(parent->second.branch);
      if (!win::iequals(pb.master, vob.local_replica))
        return fail(ErrorKind::NotMastered, "the parent directory of " + l.full + " is mastered by replica \"" +
                                                pb.master + "\"");
    }
    std::string user = current_user();
    int64_t now = now_seconds();
    Element n = new_element(vob, kind, user, now);
    uint64_t id = n.id;
    vob.elements.emplace(id, std::move(n));
    Checkout co;
    co.element = id;
    co.view_uuid = view.uuid;
    co.branch = kMainBranch;
    co.reserved = true;
    co.user = user;
    co.time = now;
    co.comment = comment;
    vob.checkouts[{id, view.uuid}] = co;
    parent->second.entries[name] = id;
    vob.delta.elements.insert(id);
    vob.delta.checkouts.insert({id, view.uuid});
    vob.delta.checkouts.insert(parent->first);
    std::string rel = l.view_rel.substr(0, l.view_rel.rfind('\\') + 1) + name;
    Status s = impl.commit_vob(vob, {rel});
    if (!s) return s;
    return impl.refresh_after(vob, &view, {rel});
  });
}

Status Store::remove_name(const std::string& path, const std::string& comment) {
  (void)comment;  // the parent directory's next version records the change
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Status {
    Result<Located> lr = locate_element(impl, path);
    if (!lr) return lr.status();
    const Located& l = *lr;
    if (l.vob_root) return fail(ErrorKind::Invalid, l.full + " is the root of a repository");
    VobData& vob = *l.vob;
    const ViewData& view = *l.view;
    auto parent = vob.checkouts.find({l.parent, view.uuid});
    if (parent == vob.checkouts.end())
      return parent_not_checked_out(l, view);
    if (checkout_of(vob, l.element, view.uuid))
      return fail(ErrorKind::AlreadyCheckedOut,
                  l.full + " is checked out in view " + view.tag + "; check it in or cancel the check-out first");
    parent->second.entries.erase(l.names.back());
    vob.delta.checkouts.insert(parent->first);
    return commit_and_refresh(impl, vob, &view, {l.view_rel});
  });
}

Status Store::move(const std::string& from, const std::string& to, const std::string& comment) {
  (void)comment;
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Status {
    Result<Located> fr = impl.locate(from);
    if (!fr) return fr.status();
    if (Status s = need_element(*fr); !s) return s;
    if (fr->vob_root) return fail(ErrorKind::Invalid, fr->full + " is the root of a repository");
    Result<Located> tr = impl.locate(to);
    if (!tr) return tr.status();
    const Located& f = *fr;
    const Located& t = *tr;
    if (t.view != f.view || t.vob != f.vob)
      return fail(ErrorKind::Invalid, "an element moves only within its repository and view: " + t.full);
    if (t.element) return fail(ErrorKind::AlreadyExists, t.full + " is already an element");
    if (!t.parent) return fail(ErrorKind::NotFound, "the folder of " + t.full + " is not a directory element");
    struct stat st;
    if (!t.host.empty() && ::lstat(t.host.c_str(), &st) == 0)
      return fail(ErrorKind::AlreadyExists, t.full + " already exists");
    VobData& vob = *f.vob;
    const ViewData& view = *f.view;
    auto fp = vob.checkouts.find({f.parent, view.uuid});
    auto tp = vob.checkouts.find({t.parent, view.uuid});
    if (fp == vob.checkouts.end() || tp == vob.checkouts.end())
      return fail(ErrorKind::ParentNotCheckedOut, "the parent directories of " + f.full + " and " + t.full +
                                                      " must be checked out in view " + view.tag + " first");
    std::string name = t.names.back();
    if (Status s = check_name(name, "the element name"); !s) return s;
    // A directory cannot move below itself.
    std::string frel = win::fold_case(f.view_rel), trel = win::fold_case(t.view_rel);
    if (trel.size() > frel.size() && trel.compare(0, frel.size(), frel) == 0 && trel[frel.size()] == '\\')
      return fail(ErrorKind::Invalid, t.full + " lies inside " + f.full);
    fp->second.entries.erase(f.names.back());
    tp->second.entries[name] = f.element;
    vob.delta.checkouts.insert(fp->first);
    vob.delta.checkouts.insert(tp->first);
    Status s = impl.commit_vob(vob, {f.view_rel, t.view_rel});
    if (!s) return s;
    // The view's copy moves with its element, so that a checked-out file keeps its edits.
    Result<Loaded*> ld = impl.load_loaded(view.uuid);
    std::string error;
    if (ld && ::rename(f.host.c_str(), t.host.c_str()) == 0) {
      std::map<std::string, LoadedEntry> moved;
      std::string target_rel = t.view_rel.substr(0, t.view_rel.rfind('\\') + 1) + name;
      Loaded& list = **ld;
      std::vector<std::string> from;
      if (list.entries.count(frel)) from.push_back(frel);
      for (auto it = list.entries.lower_bound(frel + "\\");
           it != list.entries.end() && it->first.compare(0, frel.size() + 1, frel + "\\") == 0; ++it)
        from.push_back(it->first);
      for (const std::string& key : from) {
        LoadedEntry e = list.entries.at(key);
        e.rel = target_rel + e.rel.substr(f.view_rel.size());
        moved[win::fold_case(e.rel)] = e;
        list.drop(key);
      }
      for (auto& [key, e] : moved) list.put(key, std::move(e));
      if (Status c = impl.commit_loaded(view.uuid); !c) return c;
    }
    return impl.refresh_after(vob, &view, {f.view_rel, t.view_rel});
  });
}

Result<UpdateReport> Store::update(const std::string& path) {
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Result<UpdateReport> {
    Result<Located> lr = impl.locate(path);
    if (!lr) return lr.status();
    UpdateReport report;
    std::vector<std::string> scope;
    if (!lr->view_root) scope.push_back(lr->view_rel);
    Status s = impl.refresh_view(*lr->view, scope, &report);
    if (!s) return s;
    return report;
  });
}

// ---- Attributes and mastership ----

Status Store::make_attribute_type(const std::string& path_in_vob, const std::string& name, const std::string& comment) {
  if (!valid_type_name(name)) return fail(ErrorKind::Invalid, "\"" + name + "\" is not a valid attribute type name");
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Status {
    Result<Located> lr = impl.locate(path_in_vob);
    if (!lr) return lr.status();
    if (!lr->vob) return fail(ErrorKind::NotInView, lr->full + " is in no repository");
    VobData& vob = *lr->vob;
    if (vob.attypes.count(name))
      return fail(ErrorKind::AlreadyExists, "the attribute type \"" + name + "\" already exists in repository " + vob.tag);
    vob.attypes[name] = AttrType{name, comment, current_user(), now_seconds()};
    vob.delta.attypes.insert(name);
    return commit_and_refresh(impl, vob, nullptr, {}, true);
  });
}

Result<std::vector<AttributeTypeInfo>> Store::attribute_types(const std::string& path_in_vob) {
  Impl& impl = *impl_;
  return with_store(impl, false, [&]() -> Result<std::vector<AttributeTypeInfo>> {
    Result<Located> lr = impl.locate(path_in_vob);
    if (!lr) return lr.status();
    if (!lr->vob) return fail(ErrorKind::NotInView, lr->full + " is in no repository");
    std::vector<AttributeTypeInfo> out;
    for (const auto& [_, t] : lr->vob->attypes) out.push_back({t.name, t.comment});
    return out;
  });
}

namespace {
// The attributes of the element, or of the version the view selects; `delta` (when given) is
// told which attribute `name` of them changes.
Attrs* attribute_target(VobData& vob, const Located& l, bool on_version, const std::string& name = {},
                        VobDelta* delta = nullptr) {
  Element& e = vob.elements.at(l.element);
  if (!on_version) {
    if (delta) delta->eattrs.insert({e.id, name});
    return &e.attrs;
  }
  std::string branch = selected_branch(e, *l.view)->name;
  int n = static_cast<int>(e.branches.at(branch).versions.size()) - 1;
  if (const Checkout* co = checkout_of(vob, e.id, l.view->uuid)) {
    branch = co->branch;
    n = co->predecessor;
  }
  Branch& b = e.branches.at(branch);
  if (delta) delta->vattrs.insert({e.id, b.name, n, name});
  return &b.versions.at(static_cast<size_t>(n)).attrs;
}
}  // namespace

Status Store::set_attribute(const std::string& path, const std::string& name, const std::string& value, bool replace,
                            bool on_version) {
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Status {
    Result<Located> lr = locate_element(impl, path);
    if (!lr) return lr.status();
    VobData& vob = *lr->vob;
    if (!vob.attypes.count(name))
      return fail(ErrorKind::NotFound, "the attribute type \"" + name + "\" does not exist in repository " + vob.tag);
    Attrs* attrs = attribute_target(vob, *lr, on_version);
    auto it = attrs->find(name);
    if (it != attrs->end() && !replace)
      return fail(ErrorKind::AlreadyExists, lr->full + " already has the attribute \"" + name + "\"");
    attribute_target(vob, *lr, on_version, it != attrs->end() ? it->first : name, &vob.delta);
    (*attrs)[name] = value;
    return commit_and_refresh(impl, vob, nullptr, {}, true);
  });
}

Result<std::vector<AttributeInfo>> Store::attributes(const std::string& path, bool on_version) {
  Impl& impl = *impl_;
  return with_store(impl, false, [&]() -> Result<std::vector<AttributeInfo>> {
    Result<Located> lr = locate_element(impl, path);
    if (!lr) return lr.status();
    std::vector<AttributeInfo> out;
    for (const auto& [n, v] : *attribute_target(*lr->vob, *lr, on_version)) out.push_back({n, v});
    return out;
  });
}

Result<std::string> Store::attribute(const std::string& path, const std::string& name, bool on_version) {
  Result<std::vector<AttributeInfo>> all = attributes(path, on_version);
  if (!all) return all.status();
  for (const auto& a : *all)
    if (win::iequals(a.name, name)) return a.value;
  return fail(ErrorKind::NotFound, path + " has no attribute \"" + name + "\"");
}

Status Store::set_master(const std::string& path, const std::string& branch, const std::string& replica) {
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Status {
    Result<Located> lr = locate_element(impl, path);
    if (!lr) return lr.status();
    VobData& vob = *lr->vob;
    if (!vob.replicated) return fail(ErrorKind::Invalid, "the repository " + vob.tag + " is not replicated");
    if (std::none_of(vob.replicas.begin(), vob.replicas.end(), [&](const std::string& r) { return win::iequals(r, replica); }))
      return fail(ErrorKind::NotFound, "the repository " + vob.tag + " has no replica \"" + replica + "\"");
    Element& e = vob.elements.at(lr->element);
    auto b = e.branches.find(branch);
    if (b == e.branches.end()) return fail(ErrorKind::NotFound, lr->full + " has no branch \"" + branch + "\"");
    b->second.master = replica;
    vob.delta.masters.insert({e.id, b->first});
    return commit_and_refresh(impl, vob, nullptr, {}, true);
  });
}

}  // namespace vdstore
