#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "ks/fileutl.h"
#include "vdstore/installation.h"
#include "view_internal.h"
#include "win/machine.h"
#include "win/winfile.h"
#include "win/winreg.h"

using ulmoratbs::Described;
using ulmoratbs::fail;
using ulmoratbs::fail_store;
using ulmoratbs::faulted;
using ulmoratbs::guarded;
using namespace ulmora;

namespace ulmoraview {

vdstore::Result<std::shared_ptr<const vdstore::ViewInfo>> view_by_uuid(vdstore::Store& s, const tbs_uuid_t& uuid) {
  // A node asks for its view's handle at each status: the last view found stands while the
  // store has not changed at all since.
  struct Last {
    std::string home;
    uint64_t generation = vdstore::Store::kUnknownGeneration;
    tbs_uuid_t uuid{};
    std::shared_ptr<const vdstore::ViewInfo> view;
  };
  Last& last = ulmoratbs::per_thread<Last>();
  const uint64_t generation = s.generation();
  if (generation != vdstore::Store::kUnknownGeneration && last.view && last.generation == generation &&
      tbs_uuid_eq(&last.uuid, &uuid) && last.home == s.home())
    return last.view;
  last.view.reset();
  const std::string text = ulmoratbs::uuid_text(uuid);
  vdstore::Result<std::vector<vdstore::ViewInfo>> views = s.views();
  if (!views) return views.status();
  for (auto& v : *views)
    if (v.uuid == text) {
      last.home = s.home();
      last.generation = generation;
      last.uuid = uuid;
      last.view = std::make_shared<const vdstore::ViewInfo>(std::move(v));
      return last.view;
    }
  return vdstore::Status::failure(vdstore::ErrorKind::NotFound, "there is no view with the uuid " + text);
}

}  // namespace ulmoraview

using namespace ulmoraview;

namespace {

constexpr int kNoVersion = -1;

int not_in_view(const std::string& path) {
  return fail(ERROR_BAD_PATHNAME, "\"%s\" is not in a view", path.c_str());
}

// Given to every node's status: made again only when the home moved.
const std::string& storage_folder(const vdstore::Store& s) {
  struct Made {
    std::string home, folder;
  };
  Made& made = ulmoratbs::per_thread<Made>();
  if (made.folder.empty() || made.home != s.home()) {
    made.home = s.home();
    made.folder = made.home + "\\" + vdstore::kStoreFolder;
  }
  return made.folder;
}

// The uuids of a description, read once: a status asks about a file and its folder in turn,
// again and again. Held, the description is never written over while it is read here.
struct Uuids {
  std::shared_ptr<const vdstore::PathInfo> info;
  bool view_ok = false, vob_ok = false, element_ok = false;
  tbs_uuid_t view{}, vob{}, element{};
  std::string version;  // an element's version, as text
};

// A text read as a uuid, kept with what it gave.
struct ReadUuid {
  bool valid = false;
  std::string text;
  bool ok = false;
  tbs_uuid_t uuid{};
};

bool read_uuid(const std::string& text, ReadUuid& last, tbs_uuid_t* out) {
  if (!last.valid || text != last.text) {
    last.valid = false;
    last.text = text;
    last.ok = ulmoratbs::uuid_from_text(text, &last.uuid);
    last.valid = true;
  }
  if (last.ok) *out = last.uuid;
  return last.ok;
}

const Uuids& uuids_of(const std::shared_ptr<const vdstore::PathInfo>& info) {
  // The folder's stays while the files asked about before and after it come and go.
  struct Kept {
    std::array<Uuids, 3> slots;
    std::array<uint64_t, 3> used{};
    uint64_t uses = 0;
    ReadUuid view, vob;  // the same for every path of a view
  };
  Kept& kept = ulmoratbs::per_thread<Kept>();
  size_t oldest = 0;
  for (size_t k = 0; k < kept.slots.size(); ++k) {
    if (kept.slots[k].info == info) {
      kept.used[k] = ++kept.uses;
      return kept.slots[k];
    }
    if (kept.used[k] < kept.used[oldest]) oldest = k;
  }
  Uuids& u = kept.slots[oldest];
  kept.used[oldest] = ++kept.uses;
  u.info.reset();  // not taken for the old one while it is filled
  const vdstore::PathInfo& i = *info;
  u.view_ok = read_uuid(i.view.uuid, kept.view, &u.view);
  u.vob_ok = i.in_vob && read_uuid(i.vob.uuid, kept.vob, &u.vob);
  u.element_ok = i.element && ulmoratbs::uuid_from_text(i.element_uuid, &u.element);
  u.version = i.element ? i.version.text() : std::string();
  u.info = info;
  return u;
}

// ---- Names hidden in a view: the store's white-outs. ----

bool is_hidden(const vdstore::PathInfo& info) { return info.whited_out; }

// ---- Directory-entry records. ----

struct Record {
  int kind = 0;
  uint32_t flags = 0;
};

// A name's records: at most an eclipsing one and its own.
struct Records {
  std::array<Record, 2> items{};
  size_t count = 0;
  void push_back(const Record& r) { items.at(count++) = r; }
  bool empty() const { return count == 0; }
  size_t size() const { return count; }
  const Record* begin() const { return items.data(); }
  const Record* end() const { return items.data() + count; }
};

// The records of one name, from the state table.
Records records_of(const Described& d, bool hidden) {
  Records out;
  const uint32_t dir = d.directory ? entry_flag::kDirectory : 0;
  if (hidden) {
    out.push_back({kind::kWhiteOut, entry_flag::kEclipses | entry_flag::kWhiteOut | dir});
    out.push_back({kind::kVersion, dir});
    return out;
  }
  const StateRow& row = *d.row;
  const int kind = row.entry_kind[d.column];
  if (kind == kFails) return out;
  if (row.leading_entry_kind) out.push_back({row.leading_entry_kind, row.leading_entry_flags | dir});
  out.push_back({kind, row.entry_flags | dir});
  return out;
}

void put(unsigned char* at, const void* value, size_t bytes) { std::memcpy(at, value, bytes); }

// Writes the records of one name at buffer + offset; false (nothing written) when they do not fit.
bool write_records(const Described& d, const Records& records, const std::string& name, uint64_t cookie,
                   unsigned char* buffer, size_t size, size_t& offset) {
  const size_t len = VIEW_DIRENT_SIZE(name.size());
  if (offset + len * records.size() > size) return false;
  tbs_uuid_t object{};
  if (d.info.element) {
    const Uuids& u = uuids_of(d.shared());
    if (u.element_ok) object = u.element;
  }
  tbs_fstat_t st{};
  const bool on_disk = d.info.exists && tbs_get_fstat_db(d.info.path.c_str(), 0, &st, nullptr) == 0;
  const int32_t version = d.info.element ? d.info.version.number : kNoVersion;
  const uint16_t name_length = static_cast<uint16_t>(name.size());
  for (const Record& r : records) {
    unsigned char* at = buffer + offset;
    std::memset(at, 0, len);
    const uint32_t kind = static_cast<uint32_t>(r.kind);
    const uint64_t element = d.info.element ? d.info.element_id : 0;
    const uint32_t attributes = on_disk ? st.attributes : 0;
    const uint64_t bytes = on_disk ? st.size : 0;
    put(at + offsetof(view_dirent_t, kind), &kind, 4);
    put(at + offsetof(view_dirent_t, flags), &r.flags, 4);
    put(at + offsetof(view_dirent_t, cookie), &cookie, 8);
    put(at + offsetof(view_dirent_t, object), &object, 16);
    put(at + offsetof(view_dirent_t, element), &element, 8);
    put(at + offsetof(view_dirent_t, version), &version, 4);
    put(at + offsetof(view_dirent_t, attributes), &attributes, 4);
    put(at + offsetof(view_dirent_t, size), &bytes, 8);
    put(at + offsetof(view_dirent_t, name_length), &name_length, 2);
    std::memcpy(at + VIEW_DIRENT_NAME_OFFSET, name.data(), name.size());
    offset += len;
  }
  return true;
}

static_assert(offsetof(view_dirent_t, name_length) == 56 && offsetof(view_dirent_t, name) == VIEW_DIRENT_NAME_OFFSET);
// The name and its NUL always fit the record.
static_assert(VIEW_DIRENT_SIZE(0) >= VIEW_DIRENT_NAME_OFFSET + 1 && VIEW_DIRENT_SIZE(5) >= VIEW_DIRENT_NAME_OFFSET + 6);

// Names of a folder of a view: those on disk and those hidden in it, in name order.
std::vector<std::string> folder_names(const Described& dir) {
  std::map<std::string, std::string> names;  // by folded name
  WIN32_FIND_DATAA fd;
  const std::string pattern = dir.info.path + "\\*";
  HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::string n = fd.cFileName;
      if (n != "." && n != "..") names.emplace(win::fold_case(n), n);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  const std::string prefix = win::fold_case(dir.info.view_relative) + "\\";
  for (const auto& rel : dir.info.view.whiteouts) {
    const std::string folded = win::fold_case(rel);
    if (folded.size() > prefix.size() && folded.compare(0, prefix.size(), prefix) == 0 &&
        folded.find('\\', prefix.size()) == std::string::npos) {
      const std::string leaf = rel.substr(prefix.size());
      names.emplace(win::fold_case(leaf), leaf);
    }
  }
  std::vector<std::string> out;
  for (auto& [folded, n] : names) out.push_back(n);
  return out;
}

bool is_leaf_name(const char* leaf) {
  return leaf && *leaf && std::strcmp(leaf, ".") != 0 && std::strcmp(leaf, "..") != 0 && !std::strpbrk(leaf, "\\/:");
}

// The view handle, the folder handle and the name agree with each other.
int check_dir(view_handle_t* view, const view_fhandle_t* dir) {
  if (!view || !dir) return ERROR_INVALID_PARAMETER;
  if (!tbs_uuid_eq(&view->uuid, &dir->view))
    return fail(ERROR_INVALID_PARAMETER, "the folder \"%.*s\" is not in the view %s", VIEW_PNAME_SIZE, dir->pname,
                view->info->tag.c_str());
  if (!memchr(dir->pname, '\0', sizeof dir->pname)) return ERROR_INVALID_PARAMETER;
  return 0;
}

}  // namespace

extern "C" {

int view_get_view_info(const char* path, int /*flags*/, char* tag, size_t tag_size, char* root, size_t root_size,
                       char* storage, size_t storage_size, int* snapshot, void* /*reserved*/, tbs_uuid_t* uuid) {
  return guarded([&] {
    if (!path) return static_cast<int>(ERROR_INVALID_PARAMETER);
    if (faulted("view_get_view_info")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    vdstore::Result<vdstore::Store> s = ulmoratbs::store();
    if (!s) return fail_store(s.status());
    // A node asks this of the folder it then reads: the folder's kept description serves both.
    std::shared_ptr<const vdstore::PathInfo> info;
    if (!ulmoratbs::kept_store_part(path, info)) {
      vdstore::Result<Described> d = ulmoratbs::describe(path, false);
      if (!d) return fail_store(d.status());
      info = d->shared();
    }
    if (!info->in_view) return not_in_view(path);
    const vdstore::ViewInfo& v = info->view;
    if ((tag && !copy_text(v.tag, tag, tag_size)) || (root && !copy_text(v.root, root, root_size)) ||
        (storage && !copy_text(storage_folder(*s), storage, storage_size)))
      return fail(ERROR_INSUFFICIENT_BUFFER, "the information of view %s does not fit the buffers given", v.tag.c_str());
    if (snapshot) *snapshot = v.kind == vdstore::ViewKind::Snapshot;
    if (uuid) {
      const Uuids& u = uuids_of(info);
      if (!u.view_ok) return fail(ERROR_INVALID_DATA, "view %s has a bad uuid", v.tag.c_str());
      *uuid = u.view;
    }
    return 0;
  });
}

int view_get_handle_by_uuid(const tbs_uuid_t* uuid, const char* tag, const char* storage, int /*flags*/,
                            view_handle_t** view) {
  return guarded([&] {
    if (!uuid || !view) return static_cast<int>(ERROR_INVALID_PARAMETER);
    *view = nullptr;
    if (faulted("view_get_handle_by_uuid")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    vdstore::Result<vdstore::Store> s = ulmoratbs::store();
    if (!s) return fail_store(s.status());
    vdstore::Result<std::shared_ptr<const vdstore::ViewInfo>> found = view_by_uuid(*s, *uuid);
    if (!found) return fail_store(found.status());
    const std::shared_ptr<const vdstore::ViewInfo>& v = *found;
    if (tag && *tag && v->tag != tag && !win::iequals(tag, v->tag))
      return fail(ERROR_INVALID_PARAMETER, "the view %s has the tag %s, not %s", v->uuid.c_str(), v->tag.c_str(), tag);
    if (storage && *storage) {
      const std::string& folder = storage_folder(*s);
      if (folder != storage && !win::iequals(storage, folder))
        return fail(ERROR_PATH_NOT_FOUND, "the storage \"%s\" of view %s cannot be reached", storage, v->tag.c_str());
    }
    *view = new view_handle{v, *uuid};
    return 0;
  });
}

int view_get_handle_by_tag(const char* tag, int /*flags*/, view_handle_t** view) {
  return guarded([&] {
    if (!tag || !view) return static_cast<int>(ERROR_INVALID_PARAMETER);
    *view = nullptr;
    if (faulted("view_get_handle_by_tag")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    vdstore::Result<vdstore::Store> s = ulmoratbs::store();
    if (!s) return fail_store(s.status());
    vdstore::Result<vdstore::ViewInfo> v = s->find_view(tag);
    if (!v) return fail_store(v.status());
    tbs_uuid_t u;
    if (!ulmoratbs::uuid_from_text(v->uuid, &u)) return fail(ERROR_INVALID_DATA, "view %s has a bad uuid", tag);
    *view = new view_handle{std::make_shared<const vdstore::ViewInfo>(std::move(*v)), u};
    return 0;
  });
}

void view_free_handle(view_handle_t* view) { delete view; }

int view_get_fhandle(const char* path, int flags, view_fhandle_t* fhandle) {
  return guarded([&] {
    if (!path || !fhandle) return static_cast<int>(ERROR_INVALID_PARAMETER);
    std::memset(fhandle, 0, sizeof *fhandle);
    if (faulted("view_get_fhandle")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    vdstore::Result<Described> d = ulmoratbs::describe(path, false);
    if (!d) return fail_store(d.status());
    if (!d->info.in_view) return not_in_view(path);
    if (d->state == PathState::Missing) return fail(ERROR_FILE_NOT_FOUND, "\"%s\" does not exist", path);
    if ((flags & VIEW_FH_DIRECTORY) && !d->directory) return fail(ERROR_DIRECTORY, "\"%s\" is not a folder", path);
    view_fhandle_t fh{};
    const Uuids& u = uuids_of(d->shared());
    if (u.view_ok) fh.view = u.view;
    if (u.vob_ok) fh.vob = u.vob;
    fh.element = d->info.element ? d->info.element_id : 0;
    if (!copy_text(d->info.path, fh.pname, sizeof fh.pname))
      return fail(ERROR_FILENAME_EXCED_RANGE, "the path \"%s\" is too long", path);
    *fhandle = fh;
    return 0;
  });
}

int view_get_xstat(const char* path, int /*flags*/, view_xstat_t* xstat, tbs_fstat_t* fstat, view_version_t* version,
                   tbs_uuid_t* uuid, view_fhandle_t* fhandle) {
  return guarded([&] {
    if (!path) return static_cast<int>(ERROR_INVALID_PARAMETER);
    if (faulted("view_get_xstat")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    vdstore::Result<Described> dr = ulmoratbs::describe(path, false);
    if (!dr) return fail_store(dr.status());
    const Described& d = *dr;
    if (!d.info.in_view) return not_in_view(path);
    const StateRow& row = *d.row;
    const Uuids& parsed = uuids_of(d.shared());
    if (!parsed.view_ok) return fail(ERROR_INVALID_DATA, "view %s has a bad uuid", d.info.view.tag.c_str());
    const tbs_uuid_t view_uuid = parsed.view;
    if (xstat) {
      view_xstat_t x{};
      x.kind = row.xstat_kind[d.column];
      x.flags = row.entry_flags | (row.leading_entry_flags & ~entry_flag::kEclipses) |
                (d.directory ? entry_flag::kDirectory : 0);
      x.view = view_uuid;
      x.object = parsed.element_ok ? parsed.element : view_uuid;
      x.element = d.info.element ? d.info.element_id : 0;
      *xstat = x;
    }
    if (fstat) {
      tbs_fstat_t f{};
      if (d.info.exists && tbs_get_fstat_db(d.info.path.c_str(), 0, &f, nullptr) != 0) f = {};
      *fstat = f;
    }
    if (version) {
      view_version_t v{};
      v.number = d.info.element ? d.info.version.number : kNoVersion;
      v.checked_out = d.info.checked_out;
      if (d.info.element &&
          (!copy_text(d.info.version.branch, v.branch, sizeof v.branch) ||
           !copy_text(parsed.version, v.text, sizeof v.text)))
        return fail(ERROR_INSUFFICIENT_BUFFER, "the version name of \"%s\" is too long", path);
      *version = v;
    }
    if (uuid) *uuid = view_uuid;
    if (fhandle) {
      view_fhandle_t fh{};
      fh.view = view_uuid;
      if (parsed.vob_ok) fh.vob = parsed.vob;
      fh.element = d.info.element ? d.info.element_id : 0;
      if (!copy_text(d.info.path, fh.pname, sizeof fh.pname))
        return fail(ERROR_FILENAME_EXCED_RANGE, "the path \"%s\" is too long", path);
      *fhandle = fh;
    }
    return 0;
  });
}

int view_readdir_ext(view_handle_t* view, const view_fhandle_t* dir, uint64_t cookie, const char* name, int mode,
                     size_t size, uint64_t* next_cookie, size_t* bytes, int* eof, void* buffer) {
  return guarded([&] {
    if (bytes) *bytes = 0;
    if (next_cookie) *next_cookie = cookie;
    if (eof) *eof = 0;
    if (!buffer || !bytes) return static_cast<int>(ERROR_INVALID_PARAMETER);
    if (int rc = check_dir(view, dir)) return rc;
    if (faulted("view_readdir_ext")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    auto no_folder = [&] {
      return fail(ERROR_DIRECTORY, "\"%s\" is no longer a folder of view %s", dir->pname, view->info->tag.c_str());
    };
    // Whether an element's folder (or a root) is one follows from the store alone: a kept
    // description answers for one name without looking at the folder.
    std::shared_ptr<const vdstore::PathInfo> kept;
    const bool by_store = mode == VIEW_READDIR_NAME && ulmoratbs::kept_store_part(dir->pname, kept) &&
                          (kept->element || kept->view_root || kept->vob_root);
    std::optional<vdstore::Result<Described>> folder;
    if (by_store) {
      if (!kept->in_view || kept->view.uuid != view->info->uuid || !ulmora::is_directory(*kept, false))
        return no_folder();
    } else {
      folder.emplace(ulmoratbs::describe(dir->pname, false));
      if (!*folder) return fail_store(folder->status());
      if (!(*folder)->info.in_view || (*folder)->info.view.uuid != view->info->uuid || !(*folder)->directory)
        return no_folder();
    }
    auto* out = static_cast<unsigned char*>(buffer);
    size_t offset = 0;
    if (mode == VIEW_READDIR_NAME) {
      if (!name || !(std::strcmp(name, ".") == 0 || is_leaf_name(name)))
        return fail(ERROR_INVALID_NAME, "\"%s\" is not a name in a folder", name ? name : "");
      const bool self = std::strcmp(name, ".") == 0;
      // The entry's path, made in a room of this thread's that each node's status uses again.
      struct Joined {
        std::string text;
      };
      std::string& entry = ulmoratbs::per_thread<Joined>().text;
      if (!self) (entry.assign(dir->pname) += '\\') += name;
      vdstore::Result<Described> d = ulmoratbs::describe(self ? std::string_view(dir->pname) : entry, true);
      if (!d) return fail_store(d.status());
      const bool hidden = d->state == PathState::Missing && d->info.element && is_hidden(d->info);
      const Records records = records_of(*d, hidden);
      if (!records.empty() && !write_records(*d, records, name, 0, out, size, offset))
        return fail(ERROR_INSUFFICIENT_BUFFER, "the entry of \"%s\" does not fit %zu bytes", name, size);
      *bytes = offset;
      if (eof) *eof = 1;
      if (next_cookie) *next_cookie = 0;
      return 0;
    }
    if (mode != VIEW_READDIR_ALL) return fail(ERROR_INVALID_PARAMETER, "%d is not a listing mode", mode);
    const Described& whole = **folder;
    const std::vector<std::string> names = folder_names(whole);
    uint64_t i = cookie;
    for (; i < names.size(); ++i) {
      if (names[i].size() > 0xffff) return fail(ERROR_FILENAME_EXCED_RANGE, "a name in \"%s\" is too long", dir->pname);
      vdstore::Result<Described> d = ulmoratbs::describe(whole.info.path + "\\" + names[i], true);
      if (!d) return fail_store(d.status());
      const bool hidden = d->state == PathState::Missing && d->info.element && is_hidden(d->info);
      const Records records = records_of(*d, hidden);
      if (records.empty()) continue;
      if (!write_records(*d, records, names[i], i + 1, out, size, offset)) {
        if (offset == 0)
          return fail(ERROR_INSUFFICIENT_BUFFER, "the entry of \"%s\" does not fit %zu bytes", names[i].c_str(), size);
        break;
      }
    }
    *bytes = offset;
    if (next_cookie) *next_cookie = i;
    if (eof) *eof = i >= names.size();
    return 0;
  });
}

int view_white_out(view_handle_t* view, const view_fhandle_t* dir, const char* leaf, int /*flags*/) {
  return guarded([&] {
    if (int rc = check_dir(view, dir)) return rc;
    if (!is_leaf_name(leaf)) return fail(ERROR_INVALID_NAME, "\"%s\" is not a name in a folder", leaf ? leaf : "");
    if (faulted("view_white_out")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    if (view->info->kind != vdstore::ViewKind::Dynamic)
      return fail(ERROR_NOT_SUPPORTED, "names are hidden in dynamic views only; %s is a snapshot view",
                  view->info->tag.c_str());
    const std::string path = std::string(dir->pname) + "\\" + leaf;
    vdstore::Result<Described> d = ulmoratbs::describe(path, false);
    if (!d) return fail_store(d.status());
    if (d->info.view.uuid != view->info->uuid) return not_in_view(path);
    vdstore::Result<vdstore::Store> s = ulmoratbs::store();
    if (!s) return fail_store(s.status());
    // Hidden already: the store only brings the folder in line.
    if (!d->info.whited_out && d->state != PathState::CheckedInFile)
      return fail(ERROR_ACCESS_DENIED, "only a checked-in file can be hidden; \"%s\" is %s", path.c_str(),
                  d->row->meaning);
    if (vdstore::Status st = s->white_out(path); !st) return fail_store(st);
    return 0;
  });
}

int view_unwhite_out(view_handle_t* view, const view_fhandle_t* dir, const char* leaf) {
  return guarded([&] {
    if (int rc = check_dir(view, dir)) return rc;
    if (!is_leaf_name(leaf)) return fail(ERROR_INVALID_NAME, "\"%s\" is not a name in a folder", leaf ? leaf : "");
    if (faulted("view_unwhite_out")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    const std::string path = std::string(dir->pname) + "\\" + leaf;
    vdstore::Result<vdstore::Store> s = ulmoratbs::store();
    if (!s) return fail_store(s.status());
    vdstore::Result<vdstore::PathInfo> info = s->describe(path);
    if (!info) return fail_store(info.status());
    if (info->view.uuid != view->info->uuid) return not_in_view(path);
    if (!info->element || !is_hidden(*info))
      return fail(ERROR_FILE_NOT_FOUND, "\"%s\" is not hidden in view %s", path.c_str(), view->info->tag.c_str());
    if (vdstore::Status st = s->unwhite_out(path); !st) return fail_store(st);
    return 0;
  });
}

int view_inval_name(const char* tag, const view_fhandle_t* dir, const tbs_uuid_t* id, const char* path, int /*flags*/,
                    uint32_t* dropped) {
  return guarded([&] {
    if (!tag || !dir || !id || !path || !dropped) return static_cast<int>(ERROR_INVALID_PARAMETER);
    *dropped = 0;
    if (faulted("view_inval_name")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    if (!memchr(dir->pname, '\0', sizeof dir->pname)) return static_cast<int>(ERROR_INVALID_PARAMETER);
    vdstore::Result<vdstore::Store> s = ulmoratbs::store();
    if (!s) return fail_store(s.status());
    vdstore::Result<vdstore::ViewInfo> v = s->find_view(tag);
    if (!v) return fail_store(v.status());
    tbs_uuid_t u{};
    if (!ulmoratbs::uuid_from_text(v->uuid, &u) || !tbs_uuid_eq(&u, &dir->view))
      return fail(ERROR_INVALID_PARAMETER, "the folder \"%s\" is not in the view %s", dir->pname, tag);
    view_xstat_t x{};
    if (int rc = view_get_xstat(dir->pname, 0, &x, nullptr, nullptr, nullptr, nullptr)) return rc;
    if (!tbs_uuid_eq(&x.object, id))
      return fail(ERROR_INVALID_PARAMETER, "the identity given is not that of the folder \"%s\"", dir->pname);
    char parent[VIEW_PNAME_SIZE], leaf[VIEW_PNAME_SIZE];
    if (fileutl_strip_leaf(win::full_windows_path(path).c_str(), sizeof parent, parent, sizeof leaf, leaf) != 0 ||
        !win::iequals(parent, dir->pname))
      return fail(ERROR_INVALID_PARAMETER, "\"%s\" is not a name of the folder \"%s\"", path, dir->pname);
    return 0;
  });
}

}  // extern "C"
