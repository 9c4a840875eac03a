// The Ravelle integration over the store's WKF model: a project bound to Ravelle has record types
// and records; Ravelle counts as installed while the store holds such a project.
#include "nautrix/nautrixcore.h"

#include <string>

#include "ks/imsg.h"
#include "sum/sum_access.h"
#include "ui/winui.h"
#include "win/machine.h"
#include "win/winuser.h"

namespace {

int not_installed(const char* operation) {
  imsg_error("Unable to %s: Ravelle is not installed, or is the wrong version.", operation);
  return NAUTRIX_E_NOT_INSTALLED;
}

bool ravelle_installed(const vdstore::WkfInfo& model) {
  for (const vdstore::ProjectInfo& p : model.projects)
    if (p.ravelle) return true;
  return false;
}

// The model and the Ravelle-bound project; a failure's message is printed.
int bound_project(const SUM_Project& project, vdstore::WkfInfo& model, const vdstore::ProjectInfo*& found,
                  const char* operation) {
  found = nullptr;
  bool read;
  {
    SUM_ImsgRedirector quiet;  // a store that cannot be read means no Ravelle here
    read = SumAccess::wkf(model) == SUM_OK;
  }
  if (!read || !ravelle_installed(model)) return -1;
  found = model.project(SumAccess::uuid(project));
  if (found && found->ravelle) return NAUTRIX_OK;
  imsg_error("Unable to %s: the project is not bound to Ravelle.", operation);
  return NAUTRIX_E_NOT_BOUND;
}

// Runs bound_project, answering "not installed" for a store without Ravelle.
#define NAUTRIX_PROJECT(project, model, found, operation)                      \
  do {                                                                         \
    int rc_ = bound_project(project, model, found, operation);                 \
    if (rc_ == -1) return not_installed(operation);                            \
    if (rc_ != NAUTRIX_OK) return rc_;                                         \
  } while (0)

}  // namespace

int CNautrix_KA_GetInfo::IsRavelleInstalled(int /*flags*/) {
  vdstore::WkfInfo model;
  SUM_ImsgRedirector quiet;
  return SumAccess::wkf(model) == SUM_OK && ravelle_installed(model) ? 1 : 0;
}

int CNautrix_KA_GetInfo::GetAvailRVActivities(const SUM_Project& project, const SUM_Stream& /*stream*/,
                                              SUM_RVEntityIDList& records, SUM_StringList& headlines) {
  records.clear();
  headlines.clear();
  const char* what = "list the Ravelle records available as activities";
  if (win::fault_active("CNautrix_KA_GetInfo::GetAvailRVActivities")) return not_installed(what);
  vdstore::WkfInfo model;
  const vdstore::ProjectInfo* p;
  NAUTRIX_PROJECT(project, model, p, what);
  for (const vdstore::RecordInfo& r : model.records) {
    if (r.project_uuid != p->uuid || r.closed) continue;
    SUM_RVEntityID id;
    SumAccess::set_id(id, r.id);
    records.append(id);
    headlines.append(SUM_String(r.headline));
  }
  return NAUTRIX_OK;
}

int CNautrix_KA_SUMProject::GetProjectRecordTypes(const SUM_Project& project, SUM_RVEntityDefNameList& types) {
  types.clear();
  const char* what = "list the record types of the project";
  if (win::fault_active("CNautrix_KA_SUMProject::GetProjectRecordTypes")) return not_installed(what);
  vdstore::WkfInfo model;
  const vdstore::ProjectInfo* p;
  NAUTRIX_PROJECT(project, model, p, what);
  for (const std::string& t : p->record_types) types.append(SUM_String(t));
  return NAUTRIX_OK;
}

int CNautrix_KA_RV_UI::OpenRVActivityBrowser(const SUM_Project& project, int& chosen, SUM_RVEntityID& record,
                                             SUM_String& headline) {
  chosen = 0;
  record.set_null();
  headline = SUM_String();
  const char* what = "open the Ravelle record browser";
  vdstore::WkfInfo model;
  const vdstore::ProjectInfo* p;
  NAUTRIX_PROJECT(project, model, p, what);
  // The browser lists the project's records; the person answers with the id of the one chosen.
  std::string listing;
  for (const vdstore::RecordInfo& r : model.records)
    if (r.project_uuid == p->uuid) listing += r.id + "   " + r.headline + (r.closed ? " (closed)\n" : "\n");
  ui::Answer answer = ui::show_product_window("Ravelle Record Browser", listing);
  if (answer.button != IDOK || answer.path.empty()) return NAUTRIX_OK;
  const vdstore::RecordInfo* r = model.record(answer.path);
  if (!r || r->project_uuid != p->uuid) {
    imsg_error("Unable to choose Ravelle record \"%s\": the project has no such record.", answer.path.c_str());
    return NAUTRIX_E_NO_RECORD;
  }
  SumAccess::set_id(record, r->id);
  headline = SUM_String(r->headline);
  chosen = 1;
  return NAUTRIX_OK;
}

int CNautrix_KA_RV_UI::OpenNewRVActivityForm(const SUM_String& record_type, const SUM_Project& project, int& created,
                                             SUM_RVEntityID& record, SUM_String& headline) {
  created = 0;
  record.set_null();
  headline = SUM_String();
  const std::string what = "open the form for a new \"" + record_type.str() + "\" record";
  vdstore::WkfInfo model;
  const vdstore::ProjectInfo* p;
  NAUTRIX_PROJECT(project, model, p, what.c_str());
  // The form asks for the new record's headline.
  ui::Answer answer = ui::show_product_window("New " + record_type.str(), "Headline:");
  if (answer.button != IDOK) return NAUTRIX_OK;
  if (answer.path.empty()) {
    imsg_error("Unable to create the \"%s\" record: a record needs a headline.", record_type.c_str());
    return NAUTRIX_E_NO_RECORD;
  }
  vdstore::Result<vdstore::Store> store = vdstore::Store::open_installed();
  vdstore::Result<vdstore::RecordInfo> made =
      store ? store->make_record(p->uuid, record_type.str(), answer.path) : vdstore::Result<vdstore::RecordInfo>(store.status());
  if (!made) {
    imsg_error("Unable to create the \"%s\" record: %s", record_type.c_str(), made.message().c_str());
    return NAUTRIX_E_NO_RECORD;
  }
  SumAccess::set_id(record, made->id);
  headline = SUM_String(made->headline);
  created = 1;
  return NAUTRIX_OK;
}

int CNautrix_KA_StartWork::PreambleFromUI(const SUM_RVEntityID& record, const SUM_String& /*comment*/,
                                          const SUM_View& view, int /*interactive*/, SUM_Activity& activity,
                                          int /*flags*/) {
  activity.set_null();
  const char* what = "start work on the Ravelle record";
  vdstore::WkfInfo model;
  bool installed;
  {
    SUM_ImsgRedirector quiet;  // a store that cannot be read means no Ravelle here
    installed = SumAccess::wkf(model) == SUM_OK && ravelle_installed(model);
  }
  if (!installed) return not_installed(what);
  const std::string id = SumAccess::id(record);
  const vdstore::RecordInfo* r = model.record(id);
  if (!r) {
    imsg_error("Unable to start work: there is no Ravelle record \"%s\".", id.c_str());
    return NAUTRIX_E_NO_RECORD;
  }
  if (r->closed) {
    imsg_error("Unable to start work on %s: the record is closed.", r->id.c_str());
    return NAUTRIX_E_CLOSED;
  }
  const vdstore::StreamInfo* st = model.stream(model.view_stream(SumAccess::uuid(view)));
  if (!st || st->project_uuid != r->project_uuid) {
    imsg_error("Unable to start work on %s: view \"%s\" does not work in the record's project.", r->id.c_str(),
               view.tag());
    return NAUTRIX_E_NOT_BOUND;
  }
  // The record's activity in the view's stream, made at the first start of work.
  for (const vdstore::ActivityInfo& a : model.activities) {
    if (a.stream_uuid == st->uuid && win::iequals(a.record, r->id)) {
      SumAccess::set_uuid(activity, a.uuid);
      return NAUTRIX_OK;
    }
  }
  vdstore::Result<vdstore::Store> store = vdstore::Store::open_installed();
  vdstore::MakeActivityOptions options;
  options.record = r->id;
  vdstore::Result<vdstore::ActivityInfo> made =
      store ? store->make_activity(st->uuid, r->headline.empty() ? r->id : r->headline, options)
            : vdstore::Result<vdstore::ActivityInfo>(store.status());
  if (!made) {
    imsg_error("Unable to start work on %s: %s", r->id.c_str(), made.message().c_str());
    return NAUTRIX_E_NO_RECORD;
  }
  SumAccess::set_uuid(activity, made->uuid);
  return NAUTRIX_OK;
}
