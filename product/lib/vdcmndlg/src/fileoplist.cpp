// The element operations of the common-dialog library, run on the repository store.
#include "vdcmndlg/fileoplist.h"

#include <afxwin.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "ks/imsg.h"
#include "vdcmndlg/useroptions.h"
#include "vdstore/store.h"
#include "win/machine.h"
#include "win/winfile.h"

namespace {

using vdstore::Status;
using vdstore::Store;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

void progress(const std::string& line) { imsg_print(IMSG_OUTPUT, "%s\n", -1, line.c_str()); }

// The version the view now selects ("\main\3"), or empty when it cannot be read.
std::string selected_version(Store& store, const std::string& path) {
  vdstore::Result<vdstore::PathInfo> info = store.describe(path);
  return info ? info->version.text() : std::string();
}

// "Checked out "x" from version "\main\1"." / "Checked in "x" version "\main\2"."
std::string with_version(const std::string& line, const char* word, const std::string& version) {
  if (version.empty()) return line + ".";
  return line + (*word ? " " + std::string(word) : std::string()) + " version " + quoted(version) + ".";
}

// One operation over the files of a list: its verb for messages, the files' statuses, and the
// error box at the end.
class Batch {
 public:
  Batch(std::vector<COperationObj>& files, const char* verb, CWnd* parent)
      : m_files(files), m_verb(verb), m_owner(parent ? parent->GetSafeHwnd() : nullptr) {
    for (COperationObj& f : m_files) {
      f.m_Status = VDOP_DONE;
      f.m_ErrorText.Empty();
    }
  }

  // The store, or null after every file was marked failed.
  Store* open() {
    vdstore::Result<Store> s = Store::open_installed();
    if (s) {
      m_store.emplace(*s);
      return &*m_store;
    }
    for (COperationObj& f : m_files) fail(f, s.message());
    return nullptr;
  }

  void fail(COperationObj& f, const std::string& reason) {
    f.m_Status = VDOP_FAILED;
    f.m_ErrorText = CString(reason);
    imsg_error("Unable to %s %s: %s", m_verb, quoted(f.m_Path.str()).c_str(), reason.c_str());
  }

  // Marks this file and the ones after it cancelled.
  void cancel_from(size_t index) {
    for (size_t i = index; i < m_files.size(); ++i) m_files[i].m_Status = VDOP_CANCELLED;
  }

  // Shows the failures, if any; nonzero when every file was done.
  int finish() {
    std::string list;
    int failed = 0, done = 0;
    for (const COperationObj& f : m_files) {
      if (f.m_Status == VDOP_DONE) ++done;
      if (f.m_Status != VDOP_FAILED) continue;
      ++failed;
      list += "\n" + quoted(f.m_Path.str()) + ":\n    " + f.m_ErrorText.str() + "\n";
    }
    if (failed > 0) {
      std::string text = "Unable to " + std::string(m_verb) + " " + std::to_string(failed) + " of " +
                         std::to_string(m_files.size()) + (m_files.size() == 1 ? " file" : " files") + ".\n" + list;
      MessageBoxA(m_owner, text.c_str(), CFileOperationList::kErrorCaption, MB_OK | MB_ICONERROR);
    }
    return done == static_cast<int>(m_files.size()) ? 1 : 0;
  }

 private:
  std::vector<COperationObj>& m_files;
  const char* m_verb;
  HWND m_owner;
  std::optional<Store> m_store;
};

// The modification time of the file becomes now; the reason when it cannot.
std::string touch(const std::string& path) {
  const std::string host = win::to_host_path(path);
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = 0;
  times[1].tv_nsec = UTIME_NOW;
  if (host.empty() || ::utimensat(AT_FDCWD, host.c_str(), times, 0) != 0) return "cannot set its modification time";
  return {};
}

// The name under which the store keeps the copy of an undone check-out: the first of <file>.keep,
// <file>.keep.1, ... that is free.
std::string free_keep_name(const std::string& path) {
  std::string name = path + ".keep";
  for (int i = 1; GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; ++i)
    name = path + ".keep." + std::to_string(i);
  return name;
}

// The comment of this view's check-out of the file; empty when there is none.
std::string checkout_comment(Store& store, const std::string& path) {
  vdstore::Result<vdstore::PathInfo> info = store.describe(path);
  vdstore::Result<std::vector<vdstore::CheckoutInfo>> cos = store.checkouts(path);
  if (!info || !cos) return {};
  for (const vdstore::CheckoutInfo& co : *cos)
    if (co.view_uuid == info->view.uuid) return co.comment;
  return {};
}

// ---- Dialogs ----

class CAddToSourceDialog : public CDialog {
 public:
  explicit CAddToSourceDialog(CWnd* parent) : CDialog(CFileOperationList::IDD_ADD_TO_SOURCE, parent) {}
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, CFileOperationList::IDC_ADD_COMMENT, m_Comment);
    DDX_Check(pDX, CFileOperationList::IDC_ADD_KEEP_CHECKED_OUT, m_KeepCheckedOut);
  }
  CString m_Comment;
  int m_KeepCheckedOut = 0;
};

class CCheckinCommentDialog : public CDialog {
 public:
  CCheckinCommentDialog(CWnd* parent, const CString& file, const CString& comment)
      : CDialog(CFileOperationList::IDD_CHECKIN_COMMENT, parent), m_File(file), m_Comment(comment) {}
  BOOL OnInitDialog() override {
    BOOL result = CDialog::OnInitDialog();
    SetDlgItemText(CFileOperationList::IDC_CHECKIN_FILE, m_File);
    return result;
  }
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, CFileOperationList::IDC_CHECKIN_COMMENT, m_Comment);
  }
  CString m_File;
  CString m_Comment;
};

// ---- Operations on one file; each reports through the batch. ----

void add_one(Batch& batch, Store& store, COperationObj& f, const std::string& comment, bool keep_checked_out,
             bool preserve_time) {
  const std::string path = f.m_Path.str();
  const size_t cut = path.find_last_of('\\');
  if (cut == std::string::npos || cut == 0) return batch.fail(f, "the path has no parent folder");
  const std::string parent = path.substr(0, cut);
  const std::string leaf = path.substr(cut + 1);
  // Nothing is made for a file that is not there: an empty element would reach every view.
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return batch.fail(f, "the file does not exist");

  vdstore::Result<vdstore::PathInfo> pinfo = store.describe(parent);
  if (!pinfo) return batch.fail(f, pinfo.message());
  // A folder the user has checked out stays so; one checked out here goes back in afterwards.
  const bool our_checkout = pinfo->element && !pinfo->checked_out;
  if (our_checkout) {
    vdstore::CheckoutOptions co;
    if (Status s = store.checkout(parent, co); !s) return batch.fail(f, s.message());
    progress(with_version("Checked out " + quoted(parent), "from", pinfo->version.text()));
  }
  if (Status s = store.make_element(path, vdstore::ElementKind::File, comment); !s) {
    std::string reason = s.message();
    if (our_checkout) {
      if (Status u = store.uncheckout(parent, {}); !u) reason += "; the folder stays checked out: " + u.message();
    }
    return batch.fail(f, reason);
  }
  progress("Created element " + quoted(path) + ".");
  if (our_checkout) {
    vdstore::CheckinOptions ci;
    ci.comment = "Added file element " + quoted(leaf) + ".";
    if (Status s = store.checkin(parent, ci); !s)
      return batch.fail(f, "the element was made, but its folder stays checked out: " + s.message());
    progress(with_version("Checked in " + quoted(parent), "", selected_version(store, parent)));
  }
  if (keep_checked_out) return;
  vdstore::CheckinOptions ci;
  ci.identical = true;  // the first version of an empty file is as good as any
  ci.preserve_time = preserve_time;
  if (Status s = store.checkin(path, ci); !s)
    return batch.fail(f, "the element was made, but it stays checked out: " + s.message());
  progress(with_version("Checked in " + quoted(path), "", selected_version(store, path)));
}

int run_add(std::vector<COperationObj>& files, CWnd* parent, const CString& comment, bool keep, bool preserve) {
  Batch batch(files, "add", parent);
  if (Store* store = files.empty() ? nullptr : batch.open())
    for (COperationObj& f : files) add_one(batch, *store, f, comment.str(), keep, preserve);
  return batch.finish();
}

}  // namespace

CFileOperationList::CFileOperationList() {
  CUserOptions defaults;
  m_CiIdentical = 0;
  m_CiNoComment = 0;
  m_CiQueryComment = 0;
  m_CiPreserveTime = defaults.CheckinPreserveTime() ? 1 : 0;
  m_AtsKeepCheckedOut = 0;
  m_AtsPreserveTime = 0;
  m_CoReserved = defaults.CheckoutReserved() ? 1 : 0;
  m_CoUnreservedIfReserved = defaults.CheckoutUnreserved() ? 1 : 0;
  m_CoNonmastered = defaults.CheckoutNonmastered() ? 1 : 0;
  m_CoPreserveTime = defaults.CheckoutPreserveTime() ? 1 : 0;
  m_UncoKeepCopy = defaults.UncheckoutSaveFile() ? 1 : 0;
  m_UncoOptionsFlag = 0;
}

CFileOperationList::~CFileOperationList() = default;

int CFileOperationList::AddFile(LPCTSTR path, int flags) {
  if (!path || !*path || flags != 0) return 0;
  m_Files.emplace_back(CString(path));
  return 1;
}

COperationObj* CFileOperationList::GetAt(int index) {
  return index >= 0 && index < GetCount() ? &m_Files[static_cast<size_t>(index)] : nullptr;
}

const COperationObj* CFileOperationList::GetAt(int index) const {
  return index >= 0 && index < GetCount() ? &m_Files[static_cast<size_t>(index)] : nullptr;
}

void CFileOperationList::SetSingle(const CString& path) {
  m_Files.clear();
  m_Files.emplace_back(path);
}

int CFileOperationList::AddToSrc(CWnd* parent) {
  if (m_Files.empty()) return 1;
  int keep = 0;
  CString comment;
  {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CAddToSourceDialog dlg(parent);
    dlg.m_Comment = m_ATSComment;
    dlg.m_KeepCheckedOut = m_AtsKeepCheckedOut;
    if (dlg.DoModal() != IDOK) {
      for (COperationObj& f : m_Files) {
        f.m_Status = VDOP_CANCELLED;
        f.m_ErrorText.Empty();
      }
      return 0;
    }
    comment = dlg.m_Comment;
    keep = dlg.m_KeepCheckedOut;
  }
  return run_add(m_Files, parent, comment, keep != 0, m_AtsPreserveTime != 0);
}

int CFileOperationList::AddToSrcWithOptions(CWnd* parent) {
  return run_add(m_Files, parent, m_ATSComment, m_AtsKeepCheckedOut != 0, m_AtsPreserveTime != 0);
}

int CFileOperationList::CheckoutWithOptions(CWnd* parent) {
  Batch batch(m_Files, "check out", parent);
  Store* store = m_Files.empty() ? nullptr : batch.open();
  for (size_t i = 0; store && i < m_Files.size(); ++i) {
    COperationObj& f = m_Files[i];
    const std::string path = f.m_Path.str();
    vdstore::CheckoutOptions co;
    co.comment = m_COComment.str();
    co.reserved = m_CoReserved != 0;
    co.unreserved_if_reserved = m_CoUnreservedIfReserved != 0;
    co.nonmastered = m_CoNonmastered != 0;
    if (Status s = store->checkout(path, co); !s) {
      batch.fail(f, s.message());
      continue;
    }
    // Touched before it is described, so the answer kept is of the file as the check-out leaves it.
    const std::string untouched = m_CoPreserveTime ? std::string() : touch(path);
    vdstore::Result<vdstore::PathInfo> info = store->describe(path);
    std::string line = with_version("Checked out " + quoted(path), "from", info ? info->version.text() : "");
    if (info && !info->reserved) line += info->nonmastered ? " (unreserved, nonmastered)" : " (unreserved)";
    progress(line);
    if (!untouched.empty())
      imsg_print(IMSG_WARNING, "Checked out %s, but %s.\n", -1, quoted(path).c_str(), untouched.c_str());
  }
  return batch.finish();
}

int CFileOperationList::CheckoutWithOptions(const CString& path, CWnd* parent) {
  SetSingle(path);
  return CheckoutWithOptions(parent);
}

int CFileOperationList::UncheckoutWithOptions(CWnd* parent) {
  Batch batch(m_Files, "undo the check-out of", parent);
  Store* store = m_Files.empty() ? nullptr : batch.open();
  for (size_t i = 0; store && i < m_Files.size(); ++i) {
    COperationObj& f = m_Files[i];
    const std::string path = f.m_Path.str();
    const std::string keep_name = m_UncoKeepCopy ? free_keep_name(path) : std::string();
    vdstore::UncheckoutOptions un;
    un.keep_copy = m_UncoKeepCopy != 0;
    if (Status s = store->uncheckout(path, un); !s) {
      batch.fail(f, s.message());
      continue;
    }
    if (!keep_name.empty() && GetFileAttributesA(keep_name.c_str()) != INVALID_FILE_ATTRIBUTES)
      progress("Private version of " + quoted(path) + " saved in " + quoted(keep_name) + ".");
    progress("Checkout cancelled for " + quoted(path) + ".");
  }
  return batch.finish();
}

int CFileOperationList::UncheckoutWithOptions(const CString& path, CWnd* parent) {
  SetSingle(path);
  return UncheckoutWithOptions(parent);
}

int CFileOperationList::CheckinWithOptions(CWnd* parent) {
  Batch batch(m_Files, "check in", parent);
  Store* store = m_Files.empty() ? nullptr : batch.open();
  for (size_t i = 0; store && i < m_Files.size(); ++i) {
    COperationObj& f = m_Files[i];
    const std::string path = f.m_Path.str();
    vdstore::CheckinOptions ci;
    ci.identical = m_CiIdentical != 0;
    ci.preserve_time = m_CiPreserveTime != 0;
    if (m_CiQueryComment) {
      AFX_MANAGE_STATE(AfxGetStaticModuleState());
      CCheckinCommentDialog dlg(parent, f.m_Path, CString(checkout_comment(*store, path)));
      if (dlg.DoModal() != IDOK) {
        batch.cancel_from(i);
        break;
      }
      ci.comment = dlg.m_Comment.str();
    } else if (!m_CiNoComment) {
      ci.comment = m_CIComment.str();
    }
    // An empty comment keeps the check-out's comment.
    if (Status s = store->checkin(path, ci); !s) {
      batch.fail(f, s.message());
      continue;
    }
    progress(with_version("Checked in " + quoted(path), "", selected_version(*store, path)));
  }
  return batch.finish();
}

int CFileOperationList::CheckinWithOptions(const CString& path, CWnd* parent) {
  SetSingle(path);
  return CheckinWithOptions(parent);
}
