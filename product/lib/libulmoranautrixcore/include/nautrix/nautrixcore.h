// The product's Ravelle integration: the records of a Ravelle-bound project offered as activities,
// Ravelle's record browser and new-record form, and the start-work preamble that turns a record
// into the view's current activity.
//
// Every call but IsRavelleInstalled returns NAUTRIX_OK (0) on success; a failure prints its reason
// through the message facility's error output (collected by a SUM_ImsgRedirector when one lives).
// Ravelle counts as installed while the store holds a project bound to it; the browser and the
// new-record form are product windows of the user layer, answered with a record id or a headline.
#pragma once

#include "sum/sum.h"

#define NAUTRIX_EXPORT __attribute__((visibility("default")))

enum : int {
  NAUTRIX_OK = 0,
  NAUTRIX_E_NOT_INSTALLED = 2001,  // Ravelle is not installed, or is the wrong version
  NAUTRIX_E_NOT_BOUND = 2002,      // the project or view is not bound to Ravelle
  NAUTRIX_E_NO_RECORD = 2003,      // no such record, or it could not be made
  NAUTRIX_E_CLOSED = 2004,         // the record is closed: no work can start on it
};

class NAUTRIX_EXPORT CNautrix_KA_GetInfo {
 public:
  // Nonzero when Ravelle is installed and usable. flags must be 0.
  static int IsRavelleInstalled(int flags);
  // Two parallel lists: the records available as activities of the stream, and their headlines.
  static int GetAvailRVActivities(const SUM_Project& project, const SUM_Stream& stream, SUM_RVEntityIDList& records,
                                  SUM_StringList& headlines);
};

class NAUTRIX_EXPORT CNautrix_KA_SUMProject {
 public:
  static int GetProjectRecordTypes(const SUM_Project& project, SUM_RVEntityDefNameList& types);
};

class NAUTRIX_EXPORT CNautrix_KA_RV_UI {
 public:
  // chosen: nonzero when the user chose a record, which is then in record and headline.
  static int OpenRVActivityBrowser(const SUM_Project& project, int& chosen, SUM_RVEntityID& record,
                                   SUM_String& headline);
  // created: nonzero when a record of the type was created, which is then in record and headline.
  static int OpenNewRVActivityForm(const SUM_String& record_type, const SUM_Project& project, int& created,
                                   SUM_RVEntityID& record, SUM_String& headline);
};

class NAUTRIX_EXPORT CNautrix_KA_StartWork {
 public:
  // Prepares the record for work in the view and gives the activity bound to it in the view's
  // stream (made at the first start of work). The view's current activity is the caller's to set.
  static int PreambleFromUI(const SUM_RVEntityID& record, const SUM_String& comment, const SUM_View& view,
                            int interactive, SUM_Activity& activity, int flags);
};
