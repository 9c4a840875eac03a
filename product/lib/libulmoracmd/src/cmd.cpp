#include "cmd/cmd.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <unordered_map>

#include "cmd/listing.h"
#include "view/view.h"
#include "vob/objects.h"
#include "win/machine.h"

using ulmoratbs::Described;
using ulmoratbs::fail;
using ulmoratbs::fail_store;
using ulmoratbs::faulted;
using ulmoratbs::guarded;
using namespace ulmora;

static_assert(sizeof(cmd_catobj_t) == 2476);
static_assert(offsetof(cmd_catobj_t, kind) == 2308 && offsetof(cmd_catobj_t, vob) == 2312 &&
              offsetof(cmd_catobj_t, version_id) == 2336 && offsetof(cmd_catobj_t, branch) == 2340);

namespace ulmoracmd {

namespace {

// One pass over the row's pattern, written over `line` (its room is kept): a branch or a name
// that holds a placeholder's text is printed as it is, never filled in again.
void fill_listing_line(const Described& d, std::string_view shown, std::string& line) {
  const std::string_view pattern = d.row->ls_line;
  line.clear();
  line.reserve(pattern.size() + shown.size() + 2 * d.info.version.branch.size() + d.info.view.branch.size() + 24);
  for (size_t at = 0; at < pattern.size();) {
    if (pattern[at] == '{' && at + 2 < pattern.size() && pattern[at + 2] == '}') {
      const char which = pattern[at + 1];
      if (which == 'b' || which == 'v' || which == 'r' || which == 'p') {
        if (which == 'b' || which == 'v') {
          line += '\\';
          line += d.info.version.branch;
        }
        if (which == 'v') {
          line += '\\';
          line += std::to_string(d.info.version.number);
        } else if (which == 'r') {
          line += '\\';
          line += d.info.view.branch;
          line += "\\LATEST";
        } else if (which == 'p') {
          line += shown;
        }
        at += 3;
        continue;
      }
    }
    line += pattern[at++];
  }
}

}  // namespace

std::string listing_line(const Described& d, const std::string& shown) {
  std::string line;
  fill_listing_line(d, shown, line);
  return line;
}

vdstore::Result<Listing> list_path(std::string_view path, std::string_view shown) {
  vdstore::Result<Described> d = ulmoratbs::describe(path, true);
  if (!d) return d.status();
  if (d->state == PathState::OutsideView)
    return vdstore::Status::failure(vdstore::ErrorKind::NotInView, "\"" + std::string(path) + "\" is not in a view");
  if (d->row->ls_kind == kFails)
    return vdstore::Status::failure(vdstore::ErrorKind::NotElement,
                                    "cannot access \"" + std::string(path) + "\": it does not exist");
  // A status lists the same path again and again: its line is made again only when the
  // description or the name shown changed.
  struct Last {
    std::shared_ptr<const vdstore::PathInfo> info;
    const StateRow* row = nullptr;
    std::string shown, line;
  };
  Last& last = ulmoratbs::per_thread<Last>();
  if (last.info != d->shared() || last.row != d->row || last.shown != shown) {
    last.info.reset();  // not taken for the old one while the line is made
    fill_listing_line(*d, shown, last.line);
    last.info = d->shared();
    last.row = d->row;
    last.shown = shown;
  }
  return Listing{*d, d->row->ls_kind, d->row->ls_flags | (d->directory ? ls_flag::kDirectory : 0), last.line};
}

}  // namespace ulmoracmd

namespace {

// Copies text into a fixed field; false when it does not fit.
bool put_text(const std::string& text, char* field, size_t size) {
  if (text.size() >= size) return false;
  std::memcpy(field, text.c_str(), text.size() + 1);
  return true;
}

const char* copy_to_area(stg_area* area, std::string_view text) {
  char* p = static_cast<char*>(stg_alloc(area, text.size() + 1));
  if (p) {
    std::memcpy(p, text.data(), text.size());
    p[text.size()] = '\0';
  }
  return p;
}

struct Objects {
  vob_handle_t vob = 0;
  vob_oid_t element = 0;
  vob_oid_t version = 0;
  vob_oid_t branch = 0;
};

// The repository handle and the objects of an element's version at the path; its branch only
// when asked for (a listing has no place for it).
Objects objects_of(const Described& d, bool with_branch) {
  struct Last {
    std::shared_ptr<const vdstore::PathInfo> info;
    bool directory = false;
    uint64_t epoch = 0;
    Objects objects;
  };
  Last& last = ulmoratbs::per_thread<Last>();
  const uint64_t epoch = ulmoravob::handles_epoch();
  if (last.info == d.shared() && last.directory == d.directory && last.epoch == epoch &&
      (last.objects.branch || !with_branch))
    return last.objects;
  Objects o;
  if (!d.info.in_vob) return o;
  o.vob = ulmoravob::open_repository(d.info.vob);
  if (!d.info.element) return o;
  // One object, changed from each to the next: the element, its version, its branch. Its room
  // serves the next listing too, so each of its fields is set here.
  static_assert(sizeof(ulmoravob::Object) == 184, "every field of Object must be set below");
  struct Room {
    ulmoravob::Object x;
  };
  ulmoravob::Object& x = ulmoratbs::per_thread<Room>().x;
  const int number = d.info.checked_out ? ulmoravob::kCheckedOutVersion : d.info.version.number;
  // The ids an element's objects were given last, by its uuid: while the handles stand (their
  // epoch) an object keeps its id, so the same objects are not named again.
  struct Given {
    uint64_t epoch = 0;
    vob_handle_t vob = 0;
    std::string path, view_uuid, branch;
    bool directory = false;
    int number = 0;
    vob_oid_t element = 0, version = 0;
  };
  struct GivenIds {
    std::unordered_map<std::string, Given> by_element;
  };
  constexpr size_t kMostGiven = 2048;
  auto& given = ulmoratbs::per_thread<GivenIds>().by_element;
  auto g = given.find(d.info.element_uuid);
  if (g != given.end() && g->second.epoch == epoch && g->second.vob == o.vob && g->second.number == number &&
      g->second.directory == d.directory && g->second.path == d.info.path &&
      g->second.view_uuid == d.info.view.uuid && g->second.branch == d.info.version.branch) {
    o.element = g->second.element;
    o.version = g->second.version;
  } else {
    x.kind = ulmoravob::Object::Kind::Element;
    x.path = d.info.path;
    x.view_uuid = d.info.view.uuid;
    x.element_uuid = d.info.element_uuid;
    x.directory = d.directory;
    x.branch.clear();
    x.number = 0;
    x.name.clear();
    o.element = ulmoravob::object_id(o.vob, x);
    x.kind = ulmoravob::Object::Kind::Version;
    x.branch = d.info.version.branch;
    x.number = number;
    o.version = ulmoravob::object_id(o.vob, x);
    if (o.element && o.version) {
      if (g == given.end() && given.size() >= kMostGiven) given.clear();
      given[d.info.element_uuid] = {epoch, o.vob, d.info.path, d.info.view.uuid, d.info.version.branch,
                                    d.directory, number, o.element, o.version};
    }
  }
  if (!with_branch) {
    if (o.element && o.version) last = {d.shared(), d.directory, epoch, o};
    return o;
  }
  x.kind = ulmoravob::Object::Kind::Branch;
  x.path = d.info.path;
  x.view_uuid.clear();
  x.element_uuid = d.info.element_uuid;
  x.directory = false;
  x.branch = d.info.version.branch;
  x.number = 0;
  x.name.clear();
  o.branch = ulmoravob::object_id(o.vob, x);
  if (o.element && o.version && o.branch) last = {d.shared(), d.directory, epoch, o};
  return o;
}

int resolve_failure(const char* path, const std::string& why) {
  return fail(ERROR_BAD_PATHNAME, "Unable to resolve \"%s\": %s.", path, why.c_str());
}

}  // namespace

extern "C" {

int cmd_utl_get_view_info(const char* path, int flags, size_t root_size, char* root, size_t tag_size, char* tag,
                          size_t storage_size, char* storage, int* snapshot, void* reserved, tbs_uuid_t* uuid) {
  return guarded([&] {
    if (faulted("cmd_utl_get_view_info")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    return view_get_view_info(path, flags, tag, tag_size, root, root_size, storage, storage_size, snapshot, reserved,
                              uuid);
  });
}

int cmd_utl_get_view_tag(const char* path, int flags, size_t size, char* tag) {
  return guarded([&] {
    if (tag && size) tag[0] = '\0';
    if (!tag || !size) return static_cast<int>(ERROR_INVALID_PARAMETER);
    if (faulted("cmd_utl_get_view_tag")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    return view_get_view_info(path, flags, tag, size, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr);
  });
}

int cmd_ls_get_list(const cmd_ls_request_t* request, const char* path, char* pname, vob_handle_t* vob,
                    cmd_ls_entry_t** entry, int* count) {
  return guarded([&] {
    if (vob) *vob = 0;
    if (entry) *entry = nullptr;
    if (count) *count = 0;
    if (pname) pname[0] = '\0';
    if (!request || !request->area || !request->path || !entry) return static_cast<int>(ERROR_INVALID_PARAMETER);
    if (request->count != 1 || request->directory_itself != 1 || request->recurse != 0 || request->show_rule != 1)
      return fail(ERROR_NOT_SUPPORTED, "the listing lists one path, a folder as itself, with its rule");
    for (void* r : request->reserved)
      if (r) return static_cast<int>(ERROR_INVALID_PARAMETER);
    if (faulted("cmd_ls_get_list")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    const std::string_view shown = path ? path : request->path;
    vdstore::Result<ulmoracmd::Listing> l = ulmoracmd::list_path(request->path, shown);
    if (!l) return fail_store(l.status());
    if (pname && l->path.info.path.size() >= CMD_PNAME_SIZE)
      return fail(ERROR_FILENAME_EXCED_RANGE, "the path \"%s\" is too long", request->path);
    const Objects o = objects_of(l->path, false);
    auto* e = static_cast<cmd_ls_entry_t*>(stg_alloc(request->area, sizeof(cmd_ls_entry_t)));
    const char* name = copy_to_area(request->area, shown);
    const char* line = copy_to_area(request->area, l->line);
    if (!e || !name || !line) return fail(ERROR_NOT_ENOUGH_MEMORY, "no memory for the listing of \"%s\"", request->path);
    e->kind = l->kind;
    e->flags = l->flags;
    e->vob = o.vob;
    e->element = o.element;
    e->version = o.version;
    e->name = name;
    e->line = line;
    if (pname) std::memcpy(pname, l->path.info.path.c_str(), l->path.info.path.size() + 1);
    if (vob) *vob = o.vob;
    *entry = e;
    if (count) *count = 1;
    return 0;
  });
}

int cmd_ls_get_ent_print_info(const cmd_ls_entry_t* entry, vob_oid_t* element, const char** line, int* kind,
                              uint32_t* flags) {
  return guarded([&] {
    if (!entry) return static_cast<int>(ERROR_INVALID_PARAMETER);
    if (faulted("cmd_ls_get_ent_print_info")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    if (element) *element = entry->element;
    if (line) *line = entry->line;
    if (kind) *kind = entry->kind;
    if (flags) *flags = entry->flags;
    return 0;
  });
}

int cmd_resolve_catobj(const char* path, int /*flags*/, int /*reserved1*/, int what, int /*reserved2*/,
                       cmd_catobj_t* record) {
  return guarded([&] {
    if (!path || !record) return static_cast<int>(ERROR_INVALID_PARAMETER);
    std::memset(record, 0, sizeof *record);
    record->version_number = -1;
    if (faulted("cmd_resolve_catobj")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    vdstore::Result<Described> dr = ulmoratbs::describe(path, false);
    if (!dr) {
      fail_store(dr.status());
      return resolve_failure(path, "the repository could not be read");
    }
    const Described& d = *dr;
    if (d.state == PathState::OutsideView) return resolve_failure(path, "it is not in a view");
    const int kind = d.row->object_kind[d.column];
    if (kind == kFails) return resolve_failure(path, "it does not exist");
    const bool vob_object = d.info.element;
    if (!(what & (vob_object ? CMD_RESOLVE_VOB_OBJECTS : CMD_RESOLVE_VIEW_OBJECTS)))
      return resolve_failure(path, vob_object ? "it is a repository object" : "it is not a repository object");
    cmd_catobj_t r{};
    r.kind = d.directory && vob_object && !d.info.hijacked ? object::kDirectoryVersion : kind;
    r.directory = d.directory;
    r.version_number = -1;
    std::string name = d.info.path;
    if (vob_object) {
      const std::string version =
          d.info.checked_out ? "\\" + d.info.version.branch + "\\CHECKEDOUT" : d.info.version.text();
      name += "@@" + version;
      if (!put_text(version, r.version, sizeof r.version) ||
          !put_text(d.info.version.branch, r.branch_name, sizeof r.branch_name))
        return resolve_failure(path, "its version name is too long");
      ulmoratbs::uuid_from_text(d.info.element_uuid, &r.element_uuid);
      r.version_number = d.info.checked_out ? -1 : d.info.version.number;
      r.checked_out = d.info.checked_out;
    }
    if (!put_text(name, r.pname, sizeof r.pname) || !put_text(d.info.view.tag, r.view_tag, sizeof r.view_tag) ||
        !put_text(d.info.in_vob ? d.info.vob.tag : std::string(), r.vob_tag, sizeof r.vob_tag))
      return resolve_failure(path, "its name is too long");
    ulmoratbs::uuid_from_text(d.info.view.uuid, &r.view);
    if (d.info.in_vob) ulmoratbs::uuid_from_text(d.info.vob.uuid, &r.vob_uuid);
    const Objects o = objects_of(d, true);
    r.vob = o.vob;
    r.element = o.element;
    r.version_id = o.version;
    r.branch = o.branch;
    *record = r;
    return 0;
  });
}

int cmd_resolve_ws_obj(const char* path, int32_t* modified, int32_t* loaded, vob_handle_t* vob, vob_oid_t* version,
                       vob_oid_t* branch, int32_t* kind, int /*reserved1*/, int /*reserved2*/) {
  return guarded([&] {
    if (modified) *modified = 0;
    if (loaded) *loaded = 0;
    if (!path) return static_cast<int>(ERROR_INVALID_PARAMETER);
    if (faulted("cmd_resolve_ws_obj")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    cmd_catobj_t r;
    if (int rc = cmd_resolve_catobj(path, 1, 0, CMD_RESOLVE_VOB_OBJECTS, 0, &r)) return rc;
    vdstore::Result<Described> d = ulmoratbs::describe(path, false);
    if (!d) return fail_store(d.status());
    if (d->info.view.kind != vdstore::ViewKind::Snapshot)
      return fail(ERROR_BAD_PATHNAME, "\"%s\" is not in a snapshot view", path);
    if (modified) *modified = d->info.hijacked;
    if (loaded) *loaded = d->info.loaded;
    if (vob) *vob = r.vob;
    if (version) *version = r.version_id;
    if (branch) *branch = r.branch;
    if (kind) *kind = r.kind;
    return 0;
  });
}

}  // extern "C"
