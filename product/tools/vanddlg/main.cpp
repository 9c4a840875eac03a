// vanddlg: the product's operation-dialog tool (vanddlg/vanddlg.h says what it offers).
#include <afxwin.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cmd/cmd.h"
#include "ks/imsg.h"
#include "ks/ks.h"
#include "tooljournal/journal.h"
#include "vanddlg/vanddlg.h"
#include "vdcmndlg/fileoplist.h"
#include "vdcmndlg/useroptions.h"
#include "vdstore/installation.h"
#include "win/machine.h"
#include "win/winfile.h"
#include "win/winmodule.h"

namespace {

using namespace vanddlg;

const char* const kUsageText =
    "Usage: vanddlg /checkout | /checkin | /uncheckout | /addtosrc <file>\n"
    "       vanddlg /viewprop [<folder>] | /startview | /stopview | /mount | /unmount";

// Shown to the person, and on the standard error for whoever started the tool from a console.
void report(const std::string& text) {
  std::fprintf(stderr, "vanddlg: %s\n", text.c_str());
  MessageBoxA(nullptr, text.c_str(), kErrorCaption, MB_OK | MB_ICONERROR);
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Keeps what the product's libraries say as errors while it lives (to show it in a box).
class ErrorCapture {
 public:
  ErrorCapture() : r_(imsg_redirect_output(&keep_out, nullptr, &append, &text)) {}
  ~ErrorCapture() {
    if (r_) imsg_withdraw_redirect(r_);
  }
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;
  std::string text;

 private:
  static void keep_out(void*, const char* t) { std::fputs(t, stdout); }
  static void append(void* context, const char* t) { *static_cast<std::string*>(context) += t; }
  imsg_redirection_t* r_;
};

// ---- Dialogs ----

class CCheckoutDialog : public CDialog {
 public:
  explicit CCheckoutDialog(const CString& file) : CDialog(IDD_CHECKOUT), m_File(file) {}
  BOOL OnInitDialog() override {
    BOOL result = CDialog::OnInitDialog();
    SetDlgItemText(IDC_CO_FILE, m_File);
    return result;
  }
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, IDC_CO_COMMENT, m_Comment);
    DDX_Check(pDX, IDC_CO_RESERVED, m_Reserved);
  }
  CString m_File;
  CString m_Comment;
  int m_Reserved = 1;
};

class CCheckinDialog : public CDialog {
 public:
  explicit CCheckinDialog(const CString& file) : CDialog(IDD_CHECKIN), m_File(file) {}
  BOOL OnInitDialog() override {
    BOOL result = CDialog::OnInitDialog();
    SetDlgItemText(IDC_CI_FILE, m_File);
    return result;
  }
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, IDC_CI_COMMENT, m_Comment);
    DDX_Check(pDX, IDC_CI_IDENTICAL, m_Identical);
  }
  CString m_File;
  CString m_Comment;
  int m_Identical = 0;
};

class CUncheckoutDialog : public CDialog {
 public:
  explicit CUncheckoutDialog(const CString& file) : CDialog(IDD_UNCHECKOUT), m_File(file) {}
  BOOL OnInitDialog() override {
    BOOL result = CDialog::OnInitDialog();
    SetDlgItemText(IDC_UNCO_FILE, m_File);
    return result;
  }
  void DoDataExchange(CDataExchange* pDX) override { DDX_Check(pDX, IDC_UNCO_KEEP, m_Keep); }
  CString m_File;
  int m_Keep = 1;
};

// kDone when the user pressed OK, else kCancelled, or kFailed (reported) when it cannot be shown.
int ask(CDialog& dialog) {
  INT_PTR result = dialog.DoModal();
  if (result == -1) {
    report("Cannot show the dialog " + std::to_string(dialog.GetTemplateID()) + ".");
    return kFailed;
  }
  return result == IDOK ? kDone : kCancelled;
}

// ---- The element operations ----

// What the repository says of the file now; false (reported) when it names nothing there.
bool resolve(const std::string& path, cmd_catobj_t& record) {
  ErrorCapture capture;
  if (cmd_resolve_catobj(path.c_str(), 1, 0, CMD_RESOLVE_VOB_OBJECTS | CMD_RESOLVE_VIEW_OBJECTS, 0, &record) == 0)
    return true;
  std::string why = capture.text;
  while (!why.empty() && why.back() == '\n') why.pop_back();
  report("Cannot use " + quoted(path) + (why.empty() ? "." : ":\n" + why));
  return false;
}

// The element, checked out in this view or not as `want_checked_out` says; else reported.
bool element_state(const std::string& path, bool want_checked_out, cmd_catobj_t& record) {
  if (!resolve(path, record)) return false;
  if (record.element == 0) {
    report(quoted(path) + " is not a Vandrel element.");
    return false;
  }
  if ((record.checked_out != 0) != want_checked_out) {
    report(quoted(path) + (want_checked_out ? " is not checked out in this view." : " is already checked out in this view."));
    return false;
  }
  return true;
}

int check_out(const std::string& path) {
  cmd_catobj_t record;
  if (!element_state(path, false, record)) return kFailed;
  CFileOperationList list;
  CCheckoutDialog dialog{CString(path)};
  dialog.m_Reserved = list.m_CoReserved;
  if (int answer = ask(dialog); answer != kDone) return answer;
  list.SetCOComment(dialog.m_Comment);
  list.m_CoReserved = dialog.m_Reserved ? 1 : 0;
  return list.CheckoutWithOptions(CString(path), nullptr) ? kDone : kFailed;
}

int check_in(const std::string& path) {
  cmd_catobj_t record;
  if (!element_state(path, true, record)) return kFailed;
  CFileOperationList list;
  CCheckinDialog dialog{CString(path)};
  if (int answer = ask(dialog); answer != kDone) return answer;
  // An empty comment keeps the check-out's comment.
  list.SetCIComment(dialog.m_Comment);
  list.m_CiIdentical = dialog.m_Identical ? 1 : 0;
  return list.CheckinWithOptions(CString(path), nullptr) ? kDone : kFailed;
}

int undo_check_out(const std::string& path) {
  cmd_catobj_t record;
  if (!element_state(path, true, record)) return kFailed;
  CFileOperationList list;
  CUncheckoutDialog dialog{CString(path)};
  dialog.m_Keep = list.m_UncoKeepCopy;
  if (int answer = ask(dialog); answer != kDone) return answer;
  list.m_UncoKeepCopy = dialog.m_Keep ? 1 : 0;
  return list.UncheckoutWithOptions(CString(path), nullptr) ? kDone : kFailed;
}

int add_to_source(const std::string& path) {
  cmd_catobj_t record;
  if (!resolve(path, record)) return kNotAdded;
  if (record.element != 0) {
    report(quoted(path) + " is already a Vandrel element.");
    return kNotAdded;
  }
  CFileOperationList list;
  list.AddFile(path.c_str(), 0);
  // The list asks for the comment itself; a cancel leaves the file as it was.
  return list.AddToSrc(nullptr) ? kAdded : kNotAdded;
}

// ---- The view operations: their windows show the views and repositories of the machine. ----

int view_window(const std::string& what) {
  std::printf("vanddlg: %s\n", what.c_str());
  std::fflush(stdout);
  return kDone;
}

struct Operation {
  const char* option;
  int files;  // 1: exactly one file; -1: at most one; 0: none
  int (*run)(const std::string& path);
  int usage_code;
};

const Operation kOperations[] = {
    {"/checkout", 1, check_out, kUsage},
    {"/checkin", 1, check_in, kUsage},
    {"/uncheckout", 1, undo_check_out, kUsage},
    {"/addtosrc", 1, add_to_source, kNotAdded},
    {"/viewprop", -1,
     [](const std::string& path) {
       return view_window(path.empty() ? "the properties of a view" : "the properties of the view of " + quoted(path));
     },
     kUsage},
    {"/startview", 0, [](const std::string&) { return view_window("the views to start"); }, kUsage},
    {"/stopview", 0, [](const std::string&) { return view_window("the views to stop"); }, kUsage},
    {"/mount", 0, [](const std::string&) { return view_window("the repositories to mount"); }, kUsage},
    {"/unmount", 0, [](const std::string&) { return view_window("the repositories to unmount"); }, kUsage},
};

// The full Windows path of an argument; empty when it has none.
std::string full_path(const std::string& arg) {
  char buf[MAX_PATH];
  DWORD n = GetFullPathNameA(arg.c_str(), sizeof buf, buf, nullptr);
  return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
}

int run(const std::vector<std::string>& args) {
  const Operation* op = nullptr;
  if (!args.empty())
    for (const Operation& o : kOperations)
      if (win::iequals(args[0], o.option)) op = &o;
  if (!op) {
    report(args.empty() ? "No operation was given.\n" + std::string(kUsageText)
                        : "No operation " + quoted(args[0]) + ".\n" + kUsageText);
    return kUsage;
  }
  const size_t given = args.size() - 1;
  const bool fits = op->files == 1 ? given == 1 : op->files == -1 ? given <= 1 : given == 0;
  if (!fits) {
    report(std::string(op->option) + (op->files == 0 ? " takes no file.\n" : op->files == 1 ? " takes one file.\n" : " takes at most one folder.\n") + kUsageText);
    return op->usage_code;
  }
  std::string path;
  if (given == 1) {
    path = full_path(args[1]);
    if (path.empty()) {
      report("Cannot use " + quoted(args[1]) + ": it is not a valid path.");
      return op->usage_code == kUsage ? kFailed : kNotAdded;
    }
  }
  return op->run(path);
}

const AFX_DLGITEM kCheckoutItems[] = {
    {IDC_STATIC, "static", "Check out:", 0},
    {IDC_CO_FILE, "static", "", 0},
    {IDC_STATIC, "static", "Comment:", 0},
    {IDC_CO_COMMENT, "edit", "", 0},
    {IDC_CO_RESERVED, "check", "&Reserved", 0},
    {IDOK, "button", "OK", 0},
    {IDCANCEL, "button", "Cancel", 0},
};
const AFX_DLGITEM kCheckinItems[] = {
    {IDC_STATIC, "static", "Check in:", 0},
    {IDC_CI_FILE, "static", "", 0},
    {IDC_STATIC, "static", "Comment (empty: keep the check-out's comment):", 0},
    {IDC_CI_COMMENT, "edit", "", 0},
    {IDC_CI_IDENTICAL, "check", "Check in even if &identical", 0},
    {IDOK, "button", "OK", 0},
    {IDCANCEL, "button", "Cancel", 0},
};
const AFX_DLGITEM kUncheckoutItems[] = {
    {IDC_STATIC, "static", "Undo the check-out of:", 0},
    {IDC_UNCO_FILE, "static", "", 0},
    {IDC_UNCO_KEEP, "check", "&Save a copy of the file as .keep", 0},
    {IDOK, "button", "OK", 0},
    {IDCANCEL, "button", "Cancel", 0},
};
const AFX_DLGTEMPLATE kCheckout = AFX_DIALOG_TEMPLATE("Vandrel - Check Out", kCheckoutItems);
const AFX_DLGTEMPLATE kCheckin = AFX_DIALOG_TEMPLATE("Vandrel - Check In", kCheckinItems);
const AFX_DLGTEMPLATE kUncheckout = AFX_DIALOG_TEMPLATE("Vandrel - Undo Check Out", kUncheckoutItems);

const vd_string_resource kStrings[] = {
    {1, kErrorCaption},
};
const vd_data_resource kResources[] = {
    AFX_DIALOG_RESOURCE(IDD_CHECKOUT, kCheckout),
    AFX_DIALOG_RESOURCE(IDD_CHECKIN, kCheckin),
    AFX_DIALOG_RESOURCE(IDD_UNCHECKOUT, kUncheckout),
};

}  // namespace

VD_MODULE_RESOURCES(kStrings, kResources)

int main(int argc, char** argv) {
  ks_system_init();
  imsg_set_app_name("vanddlg");
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const bool adding = !args.empty() && win::iequals(args[0], "/addtosrc");

  const std::string home = vdstore::installed_product_home();
  if (home.empty()) {
    report("The product is not installed (no ProductHome in the registry).");
    return adding ? kNotAdded : kFailed;
  }
  std::string error;
  if (!tooljournal::append_journal(home, "vanddlg", args, error)) {
    report(error);
    return adding ? kNotAdded : kFailed;
  }
  return run(args);
}
