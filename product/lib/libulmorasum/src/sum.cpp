// The object model over the repository store. Views come from the store; streams, projects,
// activities and records do not exist in it yet, so every question about them fails with a message.
#include "sum/sum.h"

#include <deque>
#include <mutex>

#include "ks/imsg.h"
#include "vdstore/store.h"
#include "win/machine.h"

bool SUM_Uuid::operator==(const SUM_Uuid& other) const { return win::iequals(m_text, other.m_text); }

int SUM_OsUser::current_user(SUM_OsUser& user) {
  user = SUM_OsUser(vdstore::current_user().c_str());
  return SUM_OK;
}

bool SUM_OsUser::operator==(const SUM_OsUser& other) const { return win::iequals(m_name, other.m_name); }

// ---- Objects ----

int SUM_VobObject::check_not_null(const char* operation) const {
  if (!m_uuid.is_null()) return SUM_OK;
  imsg_error("Unable to %s: the %s is a null object.", operation, kind_name());
  return SUM_E_NULL_OBJECT;
}

int SUM_VobObject::owner(SUM_OsUser& owner) const {
  owner = SUM_OsUser();
  // Only views are ever non-null here; the store does not record who made a view.
  if (int rc = check_not_null("read the owner"); rc != SUM_OK) return rc;
  imsg_error("Unable to read the owner of the %s: the repository does not record it.", kind_name());
  return SUM_E_NOT_FOUND;
}

int SUM_VobObject::is_obsolete(int& obsolete) const {
  obsolete = 0;
  return check_not_null("read the obsolete flag");
}

int SUM_VobObject::has_local_mastership(int& local, SUM_Replica& master, SUM_Replica& here) const {
  local = 0;
  master = SUM_Replica();
  here = SUM_Replica();
  if (int rc = check_not_null("read the mastership"); rc != SUM_OK) return rc;
  // A view belongs to the store that holds it.
  local = 1;
  return SUM_OK;
}

int SUM_RVEntityID::display_name(SUM_String& name) const {
  name = SUM_String();
  if (m_id.empty()) {
    imsg_error("Unable to read the display name of the Ravelle record: the record id is null.");
    return SUM_E_NULL_OBJECT;
  }
  imsg_error("Unable to read the display name of Ravelle record \"%s\": Ravelle is not installed.", m_id.c_str());
  return SUM_E_NOT_FOUND;
}

int SUM_Activity::title(SUM_String& title) const {
  title = SUM_String();
  return check_not_null("read the title of the activity");
}

int SUM_Activity::bound_rv_entity_id(SUM_RVEntityID& record, int /*flags*/) const {
  record.set_null();
  if (int rc = check_not_null("read the Ravelle record bound to the activity"); rc != SUM_OK) return rc;
  imsg_error("Unable to read the Ravelle record bound to the activity: the activity is not bound to Ravelle.");
  return SUM_E_NOT_FOUND;
}

int SUM_Stream::activities(SUM_ActivityList& list) const {
  list.clear();
  return check_not_null("list the activities of the stream");
}

int SUM_Stream::create_activity(const char* /*id*/, const char* title, const char* /*comment*/,
                                const SUM_Replica* /*master*/, SUM_Activity& activity) const {
  activity.set_null();
  if (int rc = check_not_null("create an activity"); rc != SUM_OK) return rc;
  imsg_error("Unable to create activity \"%s\" in the stream.", title ? title : "");
  return SUM_E_NOT_FOUND;
}

int SUM_Stream::project(SUM_Project& project) const {
  project.set_null();
  return check_not_null("read the project of the stream");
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
  return check_not_null("tell whether the view is attached to a WKF stream");
}

int SUM_View::current_activity(SUM_Activity& activity) const {
  activity.set_null();
  if (int rc = check_not_null("read the current activity of the view"); rc != SUM_OK) return rc;
  // Not a failure to report: a view outside the WKF model simply has no activity.
  return SUM_E_NO_ACTIVITY;
}

int SUM_View::set_activity(const SUM_Activity& /*activity*/, const char* /*comment*/, int /*flags*/,
                           int /*reserved*/) const {
  if (int rc = check_not_null("set the current activity of the view"); rc != SUM_OK) return rc;
  imsg_error("Unable to set the current activity: view \"%s\" is not attached to a WKF stream.", m_tag.c_str());
  return SUM_E_NOT_WKF;
}

int SUM_View::stream(SUM_Stream& stream) const {
  stream.set_null();
  if (int rc = check_not_null("read the stream of the view"); rc != SUM_OK) return rc;
  imsg_error("Unable to read the stream: view \"%s\" is not attached to a WKF stream.", m_tag.c_str());
  return SUM_E_NOT_WKF;
}

int SUM_View::is_rv_enabled(int& enabled) const {
  enabled = 0;
  return check_not_null("tell whether the view is Ravelle-enabled");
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
