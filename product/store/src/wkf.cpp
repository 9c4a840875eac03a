// The WKF model: projects, streams, activities, Ravelle records and what each view is attached
// to. It lives in the catalog, so it is read and written with the views.
#include <algorithm>
#include <cstdio>

#include "common.h"

namespace vdstore {

namespace {

template <class T>
const T* by_name_or_uuid(const std::vector<T>& list, const std::string& key) {
  if (key.empty()) return nullptr;
  for (const T& item : list)
    if (item.uuid == key || win::iequals(item.name, key)) return &item;
  return nullptr;
}

std::string lookup(const std::vector<std::pair<std::string, std::string>>& list, const std::string& view) {
  for (const auto& [v, value] : list)
    if (v == view) return value;
  return {};
}

void put(std::vector<std::pair<std::string, std::string>>& list, const std::string& view, const std::string& value) {
  list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& e) { return e.first == view; }), list.end());
  if (!value.empty()) list.emplace_back(view, value);
}

// Commits the catalog; on failure the cached copy is dropped so the next read takes the disk's.
Status commit(Store::Impl& impl) {
  Status s = impl.commit_catalog();
  if (!s) impl.catalog.valid = false;
  return s;
}

}  // namespace

const ProjectInfo* WkfInfo::project(const std::string& key) const { return by_name_or_uuid(projects, key); }
const StreamInfo* WkfInfo::stream(const std::string& key) const { return by_name_or_uuid(streams, key); }
const ActivityInfo* WkfInfo::activity(const std::string& key) const { return by_name_or_uuid(activities, key); }
const RecordInfo* WkfInfo::record(const std::string& id) const {
  for (const RecordInfo& r : records)
    if (win::iequals(r.id, id)) return &r;
  return nullptr;
}
std::string WkfInfo::view_stream(const std::string& view_uuid) const { return lookup(view_streams, view_uuid); }
std::string WkfInfo::view_activity(const std::string& view_uuid) const { return lookup(view_activities, view_uuid); }

Result<ProjectInfo> Store::make_project(const std::string& name, bool ravelle,
                                        const std::vector<std::string>& record_types) {
  if (Status s = check_name(name, "the project name"); !s) return s;
  for (const auto& t : record_types)
    if (t.empty()) return fail(ErrorKind::Invalid, "a record type needs a name");
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Result<ProjectInfo> {
    WkfInfo& k = impl.catalog.data.wkf;
    if (k.project(name)) return fail(ErrorKind::AlreadyExists, "the project name \"" + name + "\" is taken");
    ProjectInfo p{name, io::new_uuid(), ravelle, record_types};
    k.projects.push_back(p);
    if (Status s = commit(impl); !s) return s;
    return p;
  });
}

Result<StreamInfo> Store::make_stream(const std::string& name, const std::string& project) {
  if (Status s = check_name(name, "the stream name"); !s) return s;
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Result<StreamInfo> {
    WkfInfo& k = impl.catalog.data.wkf;
    const ProjectInfo* p = k.project(project);
    if (!p) return fail(ErrorKind::NotFound, "no project \"" + project + "\"");
    if (k.stream(name)) return fail(ErrorKind::AlreadyExists, "the stream name \"" + name + "\" is taken");
    StreamInfo st{name, io::new_uuid(), p->uuid};
    k.streams.push_back(st);
    if (Status s = commit(impl); !s) return s;
    return st;
  });
}

Status Store::attach_view(const std::string& view_tag, const std::string& stream) {
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Status {
    WkfInfo& k = impl.catalog.data.wkf;
    const ViewData* view = impl.view_by_tag(view_tag);
    if (!view) return fail(ErrorKind::NotFound, "no view \"" + view_tag + "\"");
    const StreamInfo* st = k.stream(stream);
    if (!st) return fail(ErrorKind::NotFound, "no stream \"" + stream + "\"");
    put(k.view_streams, view->uuid, st->uuid);
    put(k.view_activities, view->uuid, {});
    return commit(impl);
  });
}

Result<ActivityInfo> Store::make_activity(const std::string& stream, const std::string& title,
                                          const MakeActivityOptions& options) {
  if (title.empty()) return fail(ErrorKind::Invalid, "an activity needs a title");
  if (!options.name.empty())
    if (Status s = check_name(options.name, "the activity name"); !s) return s;
  if (!options.master.empty())
    if (Status s = check_name(options.master, "the replica name"); !s) return s;
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Result<ActivityInfo> {
    WkfInfo& k = impl.catalog.data.wkf;
    const StreamInfo* st = k.stream(stream);
    if (!st) return fail(ErrorKind::NotFound, "no stream \"" + stream + "\"");
    ActivityInfo a;
    a.uuid = io::new_uuid();
    a.name = options.name.empty() ? "activity-" + a.uuid.substr(0, 8) : options.name;
    if (k.activity(a.name)) return fail(ErrorKind::AlreadyExists, "the activity name \"" + a.name + "\" is taken");
    a.stream_uuid = st->uuid;
    a.title = title;
    a.owner = options.owner.empty() ? current_user() : options.owner;
    a.obsolete = options.obsolete;
    a.master = options.master;
    if (!options.record.empty()) {
      const RecordInfo* r = k.record(options.record);
      if (!r || r->project_uuid != st->project_uuid)
        return fail(ErrorKind::NotFound, "no record \"" + options.record + "\" in the stream's project");
      a.record = r->id;
    }
    k.activities.push_back(a);
    if (Status s = commit(impl); !s) return s;
    return a;
  });
}

Result<RecordInfo> Store::make_record(const std::string& project, const std::string& type,
                                      const std::string& headline, bool closed) {
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Result<RecordInfo> {
    WkfInfo& k = impl.catalog.data.wkf;
    const ProjectInfo* p = k.project(project);
    if (!p || !p->ravelle) return fail(ErrorKind::NotFound, "no project \"" + project + "\" bound to Ravelle");
    if (std::none_of(p->record_types.begin(), p->record_types.end(), [&](const std::string& t) { return t == type; }))
      return fail(ErrorKind::NotFound, "the project has no record type \"" + type + "\"");
    char id[32];
    std::snprintf(id, sizeof id, "RVACT%08zu", k.records.size() + 1);
    RecordInfo r{id, p->uuid, type, headline, closed};
    k.records.push_back(r);
    if (Status s = commit(impl); !s) return s;
    return r;
  });
}

Status Store::set_view_activity(const std::string& view_uuid, const std::string& activity) {
  Impl& impl = *impl_;
  return with_store(impl, true, [&]() -> Status {
    WkfInfo& k = impl.catalog.data.wkf;
    const std::string stream = k.view_stream(view_uuid);
    if (stream.empty()) return fail(ErrorKind::Invalid, "the view is not attached to a WKF stream");
    std::string uuid;
    if (!activity.empty()) {
      const ActivityInfo* a = k.activity(activity);
      if (!a) return fail(ErrorKind::NotFound, "no activity \"" + activity + "\"");
      if (a->stream_uuid != stream) return fail(ErrorKind::Invalid, "activity \"" + a->name + "\" is of another stream");
      uuid = a->uuid;
    }
    put(k.view_activities, view_uuid, uuid);
    return commit(impl);
  });
}

Result<WkfInfo> Store::wkf() {
  Impl& impl = *impl_;
  return with_store(impl, false, [&]() -> Result<WkfInfo> { return impl.catalog.data.wkf; });
}

}  // namespace vdstore
