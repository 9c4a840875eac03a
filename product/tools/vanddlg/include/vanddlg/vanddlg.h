// vanddlg, the product's operation-dialog tool: what callers and tests see of it (its dialogs and
// its exit codes).
//   vanddlg /checkout | /checkin | /uncheckout | /addtosrc <file>
//   vanddlg /viewprop [<folder>] | /startview | /stopview | /mount | /unmount
// Every start is recorded in the tool journal first. The element operations ask their dialog
// through the user layer and work on the repository; the view operations show their window
// (one line on the standard output here). Failures show a message box "Vandrel Error" and are
// written to the standard error too.
#pragma once

namespace vanddlg {

// Exit codes of every operation but /addtosrc.
inline constexpr int kDone = 0;
inline constexpr int kFailed = 1;     // refused (not an element, not checked out...) or failed in the repository
inline constexpr int kCancelled = 2;  // the user cancelled the dialog
inline constexpr int kUsage = 3;      // no such operation, or wrong arguments
// /addtosrc exits with the number of files added: 1 when added, 0 when not (for any reason).
inline constexpr int kNotAdded = 0;
inline constexpr int kAdded = 1;

// The dialogs (the add dialog is the common-dialog library's, CFileOperationList::IDD_ADD_TO_SOURCE).
enum : int {
  IDD_CHECKOUT = 4100,  // "Vandrel - Check Out"
  IDC_CO_FILE = 4101,   // static: the file
  IDC_CO_COMMENT = 4102,
  IDC_CO_RESERVED = 4103,  // starts as the user's default
  IDD_CHECKIN = 4110,      // "Vandrel - Check In"
  IDC_CI_FILE = 4111,
  IDC_CI_COMMENT = 4112,    // empty: the version keeps the check-out's comment
  IDC_CI_IDENTICAL = 4113,  // check in even if identical to its predecessor
  IDD_UNCHECKOUT = 4120,    // "Vandrel - Undo Check Out"
  IDC_UNCO_FILE = 4121,
  IDC_UNCO_KEEP = 4122,  // keep a copy as <file>.keep; starts as the user's default
};

inline constexpr const char* kErrorCaption = "Vandrel Error";

}  // namespace vanddlg
