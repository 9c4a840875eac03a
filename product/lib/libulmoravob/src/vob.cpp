#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "tbs/product.h"
#include "vob/objects.h"
#include "win/machine.h"
#include "win/wintypes.h"

#ifndef ERROR_NOT_FOUND
#define ERROR_NOT_FOUND 1168L
#endif

namespace ulmoravob {

namespace {

struct Repository {
  vdstore::VobInfo info;
  std::unordered_map<std::string, vob_oid_t> ids;  // by object key
  std::map<vob_oid_t, Object> objects;
};

struct Cursor {
  vob_handle_t vob = 0;
  std::vector<vob_ckout_rec_t> records;
  size_t next = 0;
};

// Never print or call the store while holding the mutex: an output procedure may take the
// process-wide lock that a caller of ours holds.
struct Tables {
  std::mutex mu;
  std::map<vob_handle_t, Repository> repositories;
  std::map<uint32_t, Cursor> cursors;
  uint32_t next_handle = 1;
  uint32_t next_object = 1;
  uint32_t next_cursor = 1;
  uint64_t opened = 0;
  uint64_t closed = 0;
  int scopes = 0;
  std::atomic<uint64_t> epoch{0};
};

Tables& tables() {
  static Tables* t = new Tables;  // outlives every static destructor that may still call in
  return *t;
}

// Made into `k`, whose room is used again: every listing names two objects.
void key_of(const Object& o, std::string& k) {
  k.clear();
  k.reserve(o.view_uuid.size() + o.element_uuid.size() + o.branch.size() + o.name.size() + o.path.size() + 24);
  k += std::to_string(static_cast<int>(o.kind));
  for (const std::string* s : {&o.view_uuid, &o.element_uuid, &o.branch, &o.name}) {
    k += '\x1f';
    k += *s;
  }
  k += '\x1f';
  k += std::to_string(o.number);
  // Elements and versions are named by their path too, so that a moved element is asked anew.
  k += '\x1f';
  const size_t at = k.size();
  k += o.path;
  for (char *c = k.data() + at, *end = k.data() + k.size(); c != end; ++c) {
    if (static_cast<unsigned char>(*c) >= 0x80) {
      k.resize(at);
      k += win::fold_case(o.path);
      return;
    }
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  }
}

int bad_handle(vob_handle_t vob) {
  return ulmoratbs::fail(ERROR_INVALID_HANDLE, "%u is not an open repository handle", vob);
}

int bad_object(vob_handle_t vob, vob_oid_t id) {
  return ulmoratbs::fail(ERROR_INVALID_HANDLE, "%u is not an object of repository handle %u", id, vob);
}

// The repository's description and the object, copied out of the tables.
struct Lookup {
  bool repository = false;
  vdstore::VobInfo info;
  std::optional<Object> object;
};

Lookup lookup(vob_handle_t vob, vob_oid_t id) {
  Tables& t = tables();
  std::lock_guard lock(t.mu);
  Lookup l;
  auto r = t.repositories.find(vob);
  if (r == t.repositories.end()) return l;
  l.repository = true;
  l.info = r->second.info;
  auto o = r->second.objects.find(id);
  if (o != r->second.objects.end()) l.object = o->second;
  return l;
}

// Still the same element at the path, as the store sees it now.
vdstore::Result<vdstore::PathInfo> element_at(const Object& o) {
  vdstore::Result<vdstore::Store> s = ulmoratbs::store();
  if (!s) return s.status();
  vdstore::Result<vdstore::PathInfo> info = s->describe(o.path);
  if (!info) return info;
  if (!info->element || info->element_uuid != o.element_uuid)
    return vdstore::Status::failure(vdstore::ErrorKind::NotFound,
                                    o.path + " no longer names the element it named");
  return info;
}

}  // namespace

vob_handle_t open_repository(const vdstore::VobInfo& vob) {
  Tables& t = tables();
  std::lock_guard lock(t.mu);
  for (auto& [handle, repo] : t.repositories)
    if (repo.info.uuid == vob.uuid) {
      repo.info = vob;
      return handle;
    }
  const vob_handle_t handle = t.next_handle++;
  t.repositories[handle].info = vob;
  ++t.opened;
  return handle;
}

vob_oid_t object_id(vob_handle_t vob, const Object& object) {
  struct Key {
    std::string text;
  };
  std::string& key = ulmoratbs::per_thread<Key>().text;
  key_of(object, key);
  Tables& t = tables();
  std::lock_guard lock(t.mu);
  auto r = t.repositories.find(vob);
  if (r == t.repositories.end()) return 0;
  const auto [it, added] = r->second.ids.try_emplace(key, t.next_object);
  if (!added) return it->second;
  const vob_oid_t id = t.next_object++;
  r->second.objects.emplace(id, object);
  return id;
}

std::optional<Object> object(vob_handle_t vob, vob_oid_t id) { return lookup(vob, id).object; }

uint64_t handles_epoch() { return tables().epoch.load(); }

std::string repository_uuid(vob_handle_t vob) {
  Lookup l = lookup(vob, 0);
  return l.repository ? l.info.uuid : std::string();
}

HandleCounts handle_counts() {
  Tables& t = tables();
  std::lock_guard lock(t.mu);
  return {t.opened, t.closed, t.repositories.size(), t.cursors.size(), t.scopes};
}

}  // namespace ulmoravob

using namespace ulmoravob;
using ulmoratbs::fail;
using ulmoratbs::faulted;
using ulmoratbs::guarded;

extern "C" {

int vob_ob_all_cache_action(vob_handle_t vob, int action, int /*flags*/) {
  return guarded([&] {
    if (faulted("vob_ob_all_cache_action")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    if (vob != 0 && !lookup(vob, 0).repository) return bad_handle(vob);
    Tables& t = tables();
    {
      std::lock_guard lock(t.mu);
      if (action == VOB_CACHE_OPEN) {
        ++t.scopes;
        return 0;
      }
      if (action == VOB_CACHE_CLOSE && t.scopes > 0) {
        --t.scopes;
        return 0;
      }
    }
    if (action == VOB_CACHE_CLOSE) return fail(ERROR_INVALID_PARAMETER, "no object-cache scope is open");
    return fail(ERROR_INVALID_PARAMETER, "%d is not an object-cache action", action);
  });
}

void vob_ob_close_all(void) {
  Tables& t = tables();
  std::lock_guard lock(t.mu);
  t.closed += t.repositories.size();
  ++t.epoch;
  t.repositories.clear();
  t.cursors.clear();
}

int vob_ob_get_wk_obj(vob_handle_t vob, int which, vob_oid_t* object) {
  return guarded([&] {
    if (!object) return static_cast<int>(ERROR_INVALID_PARAMETER);
    *object = 0;
    if (faulted("vob_ob_get_wk_obj")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    Lookup l = lookup(vob, 0);
    if (!l.repository) return bad_handle(vob);
    if (which != VOB_WK_LOCAL_REPLICA) return fail(ERROR_INVALID_PARAMETER, "%d is not a well-known object", which);
    Object replica;
    replica.kind = Object::Kind::Replica;
    replica.name = l.info.local_replica;
    *object = object_id(vob, replica);
    return *object ? 0 : bad_handle(vob);
  });
}

int vob_ob_is_replicated(vob_handle_t vob, int* replicated) {
  return guarded([&] {
    if (!replicated) return static_cast<int>(ERROR_INVALID_PARAMETER);
    *replicated = 0;
    if (faulted("vob_ob_is_replicated")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    Lookup l = lookup(vob, 0);
    if (!l.repository) return bad_handle(vob);
    *replicated = l.info.replicated ? 1 : 0;
    return 0;
  });
}

int vob_elem_next_ckouts(vob_handle_t vob, vob_oid_t element, uint32_t* cursor, int max, vob_ckout_rec_t* records,
                         int* count) {
  return guarded([&] {
    if (!cursor || !records || !count || max <= 0) return static_cast<int>(ERROR_INVALID_PARAMETER);
    *count = 0;
    if (faulted("vob_elem_next_ckouts")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    Tables& t = tables();
    if (*cursor == 0) {
      Lookup l = lookup(vob, element);
      if (!l.repository) return bad_handle(vob);
      if (!l.object || l.object->kind != Object::Kind::Element) return bad_object(vob, element);
      vdstore::Result<vdstore::PathInfo> info = element_at(*l.object);
      if (!info) return ulmoratbs::fail_store(info.status());
      vdstore::Result<vdstore::Store> s = ulmoratbs::store();
      if (!s) return ulmoratbs::fail_store(s.status());
      vdstore::Result<std::vector<vdstore::CheckoutInfo>> cos = s->checkouts(l.object->path);
      if (!cos) return ulmoratbs::fail_store(cos.status());
      Cursor c;
      c.vob = vob;
      for (const auto& co : *cos) {
        vob_ckout_rec_t r{};
        if (!ulmoratbs::uuid_from_text(co.view_uuid, &r.view))
          return fail(ERROR_INVALID_DATA, "a check-out of %s names a bad view uuid", l.object->path.c_str());
        r.reserved = co.reserved ? 1 : 0;
        r.nonmastered = co.nonmastered ? 1 : 0;
        r.predecessor = co.predecessor;
        Object o;
        o.kind = Object::Kind::Checkout;
        o.path = l.object->path;
        o.view_uuid = co.view_uuid;
        o.element_uuid = l.object->element_uuid;
        o.branch = co.branch;
        o.name = co.master_replica;
        r.object = object_id(vob, o);
        if (!r.object) return bad_handle(vob);
        c.records.push_back(r);
      }
      std::lock_guard lock(t.mu);
      if (!t.repositories.count(vob)) return static_cast<int>(ERROR_INVALID_HANDLE);
      *cursor = t.next_cursor++;
      if (*cursor == 0) *cursor = t.next_cursor++;
      t.cursors.emplace(*cursor, std::move(c));
    }
    std::unique_lock lock(t.mu);
    auto it = t.cursors.find(*cursor);
    if (it == t.cursors.end() || it->second.vob != vob) {
      lock.unlock();
      return fail(ERROR_INVALID_HANDLE, "%u is not an open cursor of repository handle %u", *cursor, vob);
    }
    Cursor& c = it->second;
    const size_t n = std::min(static_cast<size_t>(max), c.records.size() - c.next);
    std::copy_n(c.records.begin() + static_cast<std::ptrdiff_t>(c.next), n, records);
    c.next += n;
    *count = static_cast<int>(n);
    if (c.next >= c.records.size()) {
      t.cursors.erase(it);
      *cursor = 0;
    }
    return 0;
  });
}

int vob_ob_cursor_close(uint32_t* cursor) {
  if (!cursor) return ERROR_INVALID_PARAMETER;
  if (*cursor == 0) return 0;
  Tables& t = tables();
  std::lock_guard lock(t.mu);
  t.cursors.erase(*cursor);
  *cursor = 0;
  return 0;
}

int vob_obj_get_type(vob_handle_t vob, vob_oid_t object, vob_oid_t* type) {
  return guarded([&] {
    if (!type) return static_cast<int>(ERROR_INVALID_PARAMETER);
    *type = 0;
    if (faulted("vob_obj_get_type")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    Lookup l = lookup(vob, object);
    if (!l.repository) return bad_handle(vob);
    if (!l.object) return bad_object(vob, object);
    if (l.object->kind != Object::Kind::Checkout)
      return fail(ERROR_NOT_SUPPORTED, "object %u has no type that can be asked for here", object);
    Object branch;
    branch.kind = Object::Kind::Branch;
    branch.path = l.object->path;
    branch.element_uuid = l.object->element_uuid;
    branch.branch = l.object->branch;
    branch.name = l.object->name;
    *type = object_id(vob, branch);
    return *type ? 0 : bad_handle(vob);
  });
}

int vob_obj_get_master(vob_handle_t vob, vob_oid_t object, int /*flags*/, vob_oid_t* master) {
  return guarded([&] {
    if (!master) return static_cast<int>(ERROR_INVALID_PARAMETER);
    *master = 0;
    if (faulted("vob_obj_get_master")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    Lookup l = lookup(vob, object);
    if (!l.repository) return bad_handle(vob);
    if (!l.object) return bad_object(vob, object);
    if (l.object->kind != Object::Kind::Branch && l.object->kind != Object::Kind::Checkout)
      return fail(ERROR_NOT_SUPPORTED, "object %u has no master replica", object);
    Object replica;
    replica.kind = Object::Kind::Replica;
    // An unreplicated repository masters everything itself.
    replica.name = l.object->name.empty() ? l.info.local_replica : l.object->name;
    *master = object_id(vob, replica);
    return *master ? 0 : bad_handle(vob);
  });
}

int vob_ver_is_checked_out(vob_handle_t vob, vob_oid_t version, int* checked_out) {
  return guarded([&] {
    if (!checked_out) return static_cast<int>(ERROR_INVALID_PARAMETER);
    *checked_out = 0;
    if (faulted("vob_ver_is_checked_out")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    Lookup l = lookup(vob, version);
    if (!l.repository) return bad_handle(vob);
    if (!l.object || l.object->kind != Object::Kind::Version) return bad_object(vob, version);
    vdstore::Result<vdstore::PathInfo> info = element_at(*l.object);
    if (!info) return ulmoratbs::fail_store(info.status());
    const Object& v = *l.object;
    *checked_out = info->checked_out && info->view.uuid == v.view_uuid &&
                   (v.number == kCheckedOutVersion ||
                    (info->version.branch == v.branch && info->version.number == v.number));
    return 0;
  });
}

int vob_obj_get_selector(vob_handle_t vob, vob_oid_t object, size_t size, char* buffer) {
  return guarded([&] {
    if (buffer && size) buffer[0] = '\0';
    if (!buffer || size == 0) return static_cast<int>(ERROR_INVALID_PARAMETER);
    if (faulted("vob_obj_get_selector")) return static_cast<int>(ERROR_INVALID_FUNCTION);
    Lookup l = lookup(vob, object);
    if (!l.repository) return bad_handle(vob);
    if (!l.object) return bad_object(vob, object);
    if (l.object->kind != Object::Kind::Wkf)
      return fail(ERROR_NOT_SUPPORTED, "object %u of repository \"%s\" is not a stream", object, l.info.tag.c_str());
    // Names are read afresh: the store is the one truth, the handle's copy may be old.
    vdstore::Result<vdstore::Store> s = ulmoratbs::store();
    if (!s) return ulmoratbs::fail_store(s.status());
    vdstore::Result<vdstore::WkfInfo> model = s->wkf();
    if (!model) return ulmoratbs::fail_store(model.status());
    const vdstore::StreamInfo* stream = model->stream(l.object->name);
    if (!stream || stream->uuid != l.object->name) {
      if (model->activity(l.object->name) || model->project(l.object->name))
        return fail(ERROR_NOT_SUPPORTED, "object %u of repository \"%s\" is not a stream", object,
                    l.info.tag.c_str());
      return fail(ERROR_NOT_FOUND, "the stream %s of repository \"%s\" no longer exists", l.object->name.c_str(),
                  l.info.tag.c_str());
    }
    const vdstore::ProjectInfo* project = model->project(stream->project_uuid);
    if (!project || project->uuid != l.info.uuid)
      return fail(ERROR_NOT_FOUND, "the stream \"%s\" is not in repository \"%s\"", stream->name.c_str(),
                  l.info.tag.c_str());
    const std::string selector = "stream:" + stream->name + "@\\" + project->name;
    if (selector.size() >= size)
      return fail(ERROR_INSUFFICIENT_BUFFER, "the selector of stream \"%s\" needs %zu bytes, the buffer has %zu",
                  stream->name.c_str(), selector.size() + 1, size);
    std::memcpy(buffer, selector.c_str(), selector.size() + 1);
    return 0;
  });
}

}  // extern "C"
