// The object model over the repository store's views and its WKF model.
#include "sum/sum.h"

#include "sum/sum_access.h"

#include <deque>
#include <mutex>

#include "ks/imsg.h"
#include "vdstore/store.h"
#include "tbs/product.h"
#include "vob/objects.h"
#include "win/machine.h"

SUM_Uuid::SUM_Uuid(const tbs_uuid_t& uuid) {
  if (!tbs_uuid_eq(&uuid, &TBS_UUID_NULL)) m_text = ulmoratbs::uuid_text(uuid);
}

bool SUM_Uuid::operator==(const SUM_Uuid& other) const { return win::iequals(m_text, other.m_text); }

int SUM_OsUser::current_user(SUM_OsUser& user) {
  user = SUM_OsUser(vdstore::current_user().c_str());
  return SUM_OK;
}

bool SUM_OsUser::operator==(const SUM_OsUser& other) const { return win::iequals(m_name, other.m_name); }

// ---- The store's WKF model ----

int SumAccess::wkf(vdstore::WkfInfo& model) {
  vdstore::Result<vdstore::Store> store = vdstore::Store::open_installed();
  if (!store) {
    imsg_error("Unable to open the repository store: %s", store.message().c_str());
    return SUM_E_STORE;
  }
  vdstore::Result<vdstore::WkfInfo> read = store->wkf();
  if (!read) {
    imsg_error("Unable to read the WKF model: %s", read.message().c_str());
    return SUM_E_STORE;
  }
  model = std::move(*read);
  return SUM_OK;
}

int SumAccess::report(const vdstore::Status& status, const char* operation) {
  if (status.ok()) return SUM_OK;
  imsg_error("Unable to %s: %s", operation, status.message().c_str());
  if (status.kind() == vdstore::ErrorKind::NotFound) return SUM_E_NOT_FOUND;
  if (status.kind() == vdstore::ErrorKind::Invalid || status.kind() == vdstore::ErrorKind::AlreadyExists)
    return SUM_E_INVALID;
  return SUM_E_STORE;
}

namespace {

// The model and the activity of the uuid; SUM_E_NOT_FOUND with a message when it is none.
int find_activity(const SUM_Uuid& uuid, vdstore::WkfInfo& model, const vdstore::ActivityInfo*& activity,
                  const char* operation) {
  activity = nullptr;
  if (int rc = SumAccess::wkf(model); rc != SUM_OK) return rc;
  activity = model.activity(uuid.c_str());
  if (activity) return SUM_OK;
  imsg_error("Unable to %s: no activity has the uuid \"%s\".", operation, uuid.c_str());
  return SUM_E_NOT_FOUND;
}

// A named call made to fail by the machine's fault switch, with its message.
bool faulted(const char* call, const char* operation) {
  if (!win::fault_active(call)) return false;
  imsg_error("Unable to %s: the object could not be read.", operation);
  return true;
}

}  // namespace

// ---- Objects ----

int SUM_VobObject::check_not_null(const char* operation) const {
  if (!m_uuid.is_null()) return SUM_OK;
  imsg_error("Unable to %s: the %s is a null object.", operation, kind_name());
  return SUM_E_NULL_OBJECT;
}

int SUM_VobObject::owner(SUM_OsUser& owner) const {
  owner = SUM_OsUser();
  if (int rc = check_not_null("read the owner"); rc != SUM_OK) return rc;
  if (faulted("SUM_VobObject::owner", "read the owner")) return SUM_E_STORE;
  vdstore::WkfInfo model;
  const vdstore::ActivityInfo* a;
  if (int rc = find_activity(m_uuid, model, a, "read the owner"); rc != SUM_OK) return rc;
  owner = SUM_OsUser(a->owner.c_str());
  return SUM_OK;
}

int SUM_VobObject::is_obsolete(int& obsolete) const {
  obsolete = 0;
  if (int rc = check_not_null("read the obsolete flag"); rc != SUM_OK) return rc;
  if (faulted("SUM_VobObject::is_obsolete", "read the obsolete flag")) return SUM_E_STORE;
  vdstore::WkfInfo model;
  if (int rc = SumAccess::wkf(model); rc != SUM_OK) return rc;
  if (const vdstore::ActivityInfo* a = model.activity(m_uuid.c_str())) obsolete = a->obsolete ? 1 : 0;
  return SUM_OK;
}

int SUM_VobObject::has_local_mastership(int& local, SUM_Replica& master, SUM_Replica& here) const {
  local = 0;
  master = SUM_Replica();
  here = SUM_Replica();
  if (int rc = check_not_null("read the mastership"); rc != SUM_OK) return rc;
  if (faulted("SUM_VobObject::has_local_mastership", "read the mastership")) return SUM_E_STORE;
  vdstore::WkfInfo model;
  if (int rc = SumAccess::wkf(model); rc != SUM_OK) return rc;
  // Objects other than activities belong to the store that holds them.
  const vdstore::ActivityInfo* a = model.activity(m_uuid.c_str());
  local = !a || a->master.empty() ? 1 : 0;
  if (a && !a->master.empty()) master = SUM_Replica(a->master.c_str());
  return SUM_OK;
}

namespace {

// The project that an object of the WKF model belongs to; null when it is none of the model's.
const vdstore::ProjectInfo* project_of(const vdstore::WkfInfo& model, const std::string& uuid) {
  auto same = [&](const std::string& a, const std::string& b) { return !a.empty() && win::iequals(a, b); };
  if (const vdstore::ProjectInfo* p = model.project(uuid); p && same(p->uuid, uuid)) return p;
  std::string stream = uuid;
  if (const vdstore::ActivityInfo* a = model.activity(uuid); a && same(a->uuid, uuid)) stream = a->stream_uuid;
  if (const vdstore::StreamInfo* st = model.stream(stream); st && same(st->uuid, stream))
    return model.project(st->project_uuid);
  return nullptr;
}

}  // namespace

SUM_Vob SUM_VobObject::vob() const {
  SUM_Vob repository;
  if (check_not_null("find the repository of the object") != SUM_OK) return repository;
  if (faulted("SUM_VobObject::vob", "find the repository of the object")) return repository;
  vdstore::WkfInfo model;
  if (SumAccess::wkf(model) != SUM_OK) return repository;
  const vdstore::ProjectInfo* project = project_of(model, m_uuid.c_str());
  if (!project) {
    imsg_error("Unable to find the repository of the %s \"%s\": it is in no project.", kind_name(), m_uuid.c_str());
    return repository;
  }
  repository.m_tag = project->name;
  repository.m_uuid = project->uuid;
  return repository;
}

vob_oid_t SUM_VobObject::dbid() const {
  const vob_handle_t handle = vob().handle();
  if (!handle) return 0;
  ulmoravob::Object object;
  object.kind = ulmoravob::Object::Kind::Wkf;
  object.name = m_uuid.c_str();
  return ulmoravob::object_id(handle, object);
}

vob_handle_t SUM_Vob::handle() const {
  if (m_uuid.empty()) return 0;
  vdstore::VobInfo info;
  info.tag = m_tag;
  info.uuid = m_uuid;
  return ulmoravob::open_repository(info);
}

int SUM_RVEntityID::display_name(SUM_String& name) const {
  name = SUM_String();
  if (m_id.empty()) {
    imsg_error("Unable to read the display name of the Ravelle record: the record id is null.");
    return SUM_E_NULL_OBJECT;
  }
  name = SUM_String(m_id);
  return SUM_OK;
}

int SUM_Activity::title(SUM_String& title) const {
  title = SUM_String();
  if (int rc = check_not_null("read the title of the activity"); rc != SUM_OK) return rc;
  vdstore::WkfInfo model;
  const vdstore::ActivityInfo* a;
  if (int rc = find_activity(m_uuid, model, a, "read the title of the activity"); rc != SUM_OK) return rc;
  title = SUM_String(a->title);
  return SUM_OK;
}

int SUM_Activity::bound_rv_entity_id(SUM_RVEntityID& record, int /*flags*/) const {
  record.set_null();
  if (int rc = check_not_null("read the Ravelle record bound to the activity"); rc != SUM_OK) return rc;
  vdstore::WkfInfo model;
  const vdstore::ActivityInfo* a;
  if (int rc = find_activity(m_uuid, model, a, "read the Ravelle record bound to the activity"); rc != SUM_OK)
    return rc;
  if (a->record.empty()) {
    imsg_error("Unable to read the Ravelle record bound to activity \"%s\": the activity is not bound to Ravelle.",
               a->name.c_str());
    return SUM_E_NOT_FOUND;
  }
  SumAccess::set_id(record, a->record);
  return SUM_OK;
}

int SUM_Stream::activities(SUM_ActivityList& list) const {
  list.clear();
  if (int rc = check_not_null("list the activities of the stream"); rc != SUM_OK) return rc;
  if (faulted("SUM_Stream::activities", "list the activities of the stream")) return SUM_E_STORE;
  vdstore::WkfInfo model;
  if (int rc = SumAccess::wkf(model); rc != SUM_OK) return rc;
  for (const vdstore::ActivityInfo& a : model.activities) {
    if (SUM_Uuid(a.stream_uuid) != m_uuid) continue;
    SUM_Activity item;
    SumAccess::set_uuid(item, a.uuid);
    list.append(item);
  }
  return SUM_OK;
}

int SUM_Stream::create_activity(const char* id, const char* title, const char* /*comment*/,
                                const SUM_Replica* master, SUM_Activity& activity) const {
  activity.set_null();
  if (int rc = check_not_null("create an activity"); rc != SUM_OK) return rc;
  vdstore::Result<vdstore::Store> store = vdstore::Store::open_installed();
  if (!store) return SumAccess::report(store.status(), "create the activity");
  vdstore::MakeActivityOptions options;
  options.name = id ? id : "";
  if (master) options.master = master->name();
  vdstore::Result<vdstore::ActivityInfo> made = store->make_activity(m_uuid.c_str(), title ? title : "", options);
  if (!made) return SumAccess::report(made.status(), "create the activity");
  SumAccess::set_uuid(activity, made->uuid);
  return SUM_OK;
}

int SUM_Stream::project(SUM_Project& project) const {
  project.set_null();
  if (int rc = check_not_null("read the project of the stream"); rc != SUM_OK) return rc;
  if (faulted("SUM_Stream::project", "read the project of the stream")) return SUM_E_STORE;
  vdstore::WkfInfo model;
  if (int rc = SumAccess::wkf(model); rc != SUM_OK) return rc;
  const vdstore::StreamInfo* st = model.stream(m_uuid.c_str());
  if (!st) {
    imsg_error("Unable to read the project of the stream: no stream has the uuid \"%s\".", m_uuid.c_str());
    return SUM_E_NOT_FOUND;
  }
  SumAccess::set_uuid(project, st->project_uuid);
  return SUM_OK;
}

// ---- Views ----

namespace {

// The store's views, or SUM_E_STORE with its message.
int store_views(std::vector<vdstore::ViewInfo>& views) {
  vdstore::Result<vdstore::Store> store = vdstore::Store::open_installed();
  if (!store) {
    imsg_error("Unable to open the repository store: %s", store.message().c_str());
    return SUM_E_STORE;
  }
  vdstore::Result<std::vector<vdstore::ViewInfo>> list = store->views();
  if (!list) {
    imsg_error("Unable to list the views: %s", list.message().c_str());
    return SUM_E_STORE;
  }
  views = std::move(*list);
  return SUM_OK;
}

}  // namespace

int SUM_View::construct_from_uuid(const SUM_Uuid& uuid, SUM_View& view) {
  view.set_null();
  view.m_tag.clear();
  std::vector<vdstore::ViewInfo> views;
  if (int rc = store_views(views); rc != SUM_OK) return rc;
  for (const vdstore::ViewInfo& v : views) {
    if (uuid.is_null() || SUM_Uuid(v.uuid) != uuid) continue;
    view.m_uuid = SUM_Uuid(v.uuid);
    view.m_tag = v.tag;
    return SUM_OK;
  }
  imsg_error("No view has the uuid \"%s\".", uuid.c_str());
  return SUM_E_NOT_FOUND;
}

int SUM_View::construct_from_tag(const char* tag, SUM_View& view) {
  view.set_null();
  view.m_tag.clear();
  std::vector<vdstore::ViewInfo> views;
  if (int rc = store_views(views); rc != SUM_OK) return rc;
  const std::string wanted = tag ? tag : "";
  for (const vdstore::ViewInfo& v : views) {
    if (wanted.empty() || !win::iequals(v.tag, wanted)) continue;
    view.m_uuid = SUM_Uuid(v.uuid);
    view.m_tag = v.tag;
    return SUM_OK;
  }
  imsg_error("No view has the tag \"%s\".", wanted.c_str());
  return SUM_E_NOT_FOUND;
}

int SUM_View::is_sum_view(int& attached) const {
  attached = 0;
  if (int rc = check_not_null("tell whether the view is attached to a WKF stream"); rc != SUM_OK) return rc;
  if (faulted("SUM_View::is_sum_view", "tell whether the view is attached to a WKF stream")) return SUM_E_STORE;
  vdstore::WkfInfo model;
  if (int rc = SumAccess::wkf(model); rc != SUM_OK) return rc;
  attached = model.view_stream(m_uuid.c_str()).empty() ? 0 : 1;
  return SUM_OK;
}

int SUM_View::current_activity(SUM_Activity& activity) const {
  activity.set_null();
  if (int rc = check_not_null("read the current activity of the view"); rc != SUM_OK) return rc;
  if (faulted("SUM_View::current_activity", "read the current activity of the view")) return SUM_E_STORE;
  vdstore::WkfInfo model;
  if (int rc = SumAccess::wkf(model); rc != SUM_OK) return rc;
  const std::string current = model.view_activity(m_uuid.c_str());
  // Not a failure to report: the view simply has no activity.
  if (current.empty()) return SUM_E_NO_ACTIVITY;
  SumAccess::set_uuid(activity, current);
  return SUM_OK;
}

int SUM_View::set_activity(const SUM_Activity& activity, const char* /*comment*/, int /*flags*/,
                           int /*reserved*/) const {
  if (int rc = check_not_null("set the current activity of the view"); rc != SUM_OK) return rc;
  if (faulted("SUM_View::set_activity", "set the current activity of the view")) return SUM_E_STORE;
  vdstore::Result<vdstore::Store> store = vdstore::Store::open_installed();
  if (!store) return SumAccess::report(store.status(), "set the current activity");
  return SumAccess::report(store->set_view_activity(m_uuid.c_str(), activity.uuid().c_str()),
                           "set the current activity");
}

int SUM_View::stream(SUM_Stream& stream) const {
  stream.set_null();
  if (int rc = check_not_null("read the stream of the view"); rc != SUM_OK) return rc;
  if (faulted("SUM_View::stream", "read the stream of the view")) return SUM_E_STORE;
  vdstore::WkfInfo model;
  if (int rc = SumAccess::wkf(model); rc != SUM_OK) return rc;
  const std::string uuid = model.view_stream(m_uuid.c_str());
  if (uuid.empty()) {
    imsg_error("Unable to read the stream: view \"%s\" is not attached to a WKF stream.", m_tag.c_str());
    return SUM_E_NOT_WKF;
  }
  SumAccess::set_uuid(stream, uuid);
  return SUM_OK;
}

int SUM_View::is_rv_enabled(int& enabled) const {
  enabled = 0;
  if (int rc = check_not_null("tell whether the view is Ravelle-enabled"); rc != SUM_OK) return rc;
  if (faulted("SUM_View::is_rv_enabled", "tell whether the view is Ravelle-enabled")) return SUM_E_STORE;
  vdstore::WkfInfo model;
  if (int rc = SumAccess::wkf(model); rc != SUM_OK) return rc;
  if (const vdstore::StreamInfo* st = model.stream(model.view_stream(m_uuid.c_str())))
    if (const vdstore::ProjectInfo* p = model.project(st->project_uuid)) enabled = p->ravelle ? 1 : 0;
  return SUM_OK;
}

// ---- Message collection ----

struct SUM_ImsgRedirector::Impl {
  std::mutex mutex;
  std::deque<std::string> messages;  // a deque: message() pointers survive later messages
  imsg_redirection_t* redirection = nullptr;

  static void collect(void* context, const char* text) {
    auto* self = static_cast<Impl*>(context);
    std::lock_guard lock(self->mutex);
    self->messages.emplace_back(text ? text : "");
  }
};

SUM_ImsgRedirector::SUM_ImsgRedirector() : m_impl(std::make_unique<Impl>()) {
  m_impl->redirection = imsg_redirect_output(&Impl::collect, m_impl.get(), &Impl::collect, m_impl.get());
}

SUM_ImsgRedirector::~SUM_ImsgRedirector() {
  // Waits for calls in flight, so the collector can go afterwards.
  if (m_impl->redirection) imsg_withdraw_redirect(m_impl->redirection);
}

bool SUM_ImsgRedirector::is_collecting() const { return m_impl->redirection != nullptr; }

int SUM_ImsgRedirector::count() const {
  std::lock_guard lock(m_impl->mutex);
  return static_cast<int>(m_impl->messages.size());
}

const char* SUM_ImsgRedirector::message(int index) const {
  std::lock_guard lock(m_impl->mutex);
  if (index < 0 || index >= static_cast<int>(m_impl->messages.size())) return nullptr;
  return m_impl->messages[static_cast<size_t>(index)].c_str();
}

SUM_StringList SUM_ImsgRedirector::GetMessages() const {
  std::lock_guard lock(m_impl->mutex);
  SUM_StringList list;
  for (const std::string& m : m_impl->messages) list.append(SUM_String(m));
  return list;
}

SUM_String SUM_ImsgRedirector::text() const {
  std::lock_guard lock(m_impl->mutex);
  std::string all;
  for (const std::string& m : m_impl->messages) all += m;
  return SUM_String(std::move(all));
}

void SUM_ImsgRedirector::clear() {
  std::lock_guard lock(m_impl->mutex);
  m_impl->messages.clear();
}
