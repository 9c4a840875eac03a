// The Ravelle integration without Ravelle: every operation reports that it is not installed.
#include "nautrix/nautrixcore.h"

#include "ks/imsg.h"

namespace {

int not_installed(const char* operation) {
  imsg_error("Unable to %s: Ravelle is not installed, or is the wrong version.", operation);
  return NAUTRIX_E_NOT_INSTALLED;
}

}  // namespace

int CNautrix_KA_GetInfo::IsRavelleInstalled(int /*flags*/) { return 0; }

int CNautrix_KA_GetInfo::GetAvailRVActivities(const SUM_Project& /*project*/, const SUM_Stream& /*stream*/,
                                              SUM_RVEntityIDList& records, SUM_StringList& headlines) {
  records.clear();
  headlines.clear();
  return not_installed("list the Ravelle records available as activities");
}

int CNautrix_KA_SUMProject::GetProjectRecordTypes(const SUM_Project& /*project*/, SUM_RVEntityDefNameList& types) {
  types.clear();
  return not_installed("list the record types of the project");
}

int CNautrix_KA_RV_UI::OpenRVActivityBrowser(const SUM_Project& /*project*/, int& chosen, SUM_RVEntityID& record,
                                             SUM_String& headline) {
  chosen = 0;
  record.set_null();
  headline = SUM_String();
  return not_installed("open the Ravelle record browser");
}

int CNautrix_KA_RV_UI::OpenNewRVActivityForm(const SUM_String& record_type, const SUM_Project& /*project*/,
                                             int& created, SUM_RVEntityID& record, SUM_String& headline) {
  created = 0;
  record.set_null();
  headline = SUM_String();
  imsg_error("Unable to open the form for a new \"%s\" record: Ravelle is not installed, or is the wrong version.",
             record_type.c_str());
  return NAUTRIX_E_NOT_INSTALLED;
}

int CNautrix_KA_StartWork::PreambleFromUI(const SUM_RVEntityID& /*record*/, const SUM_String& /*comment*/,
                                          const SUM_View& /*view*/, int /*interactive*/, SUM_Activity& activity,
                                          int /*set_current*/) {
  activity.set_null();
  return not_installed("start work on the Ravelle record");
}
