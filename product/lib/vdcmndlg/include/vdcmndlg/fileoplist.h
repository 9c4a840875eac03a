// A batch of files and one element operation on them (add, check-out, undo check-out, check-in),
// run on the repository with the product's own dialogs.
//
// Progress lines ("Checked out "M:\dev\src\a.c" from version "\main\1".") go to the message
// facility's normal output; for every file that fails, a line goes to its error output, and at the
// end of the batch one error box (caption "Vandrel Error") lists the failed files with the
// repository's reason. A failure never touches the user's copy of a file.
//
// The list forms run on every file added with AddFile and return nonzero when every file was done,
// 0 when any failed or the user cancelled. The one-file forms make the list that one file (files
// added before are dropped) and return the same way; GetAt(0) then tells what happened to it.
#pragma once

#include <vector>

#include <afx.h>
#include "vdcmndlg/useroptions.h"

class CWnd;

// Status words of COperationObj.
enum : int {
  VDOP_DONE = 0,
  VDOP_FAILED = 1,     // the repository refused; GetErrorText says why
  VDOP_CANCELLED = 2,  // the user cancelled the operation before this file was done
};

class VDCMNDLG_EXPORT COperationObj {
 public:
  COperationObj() = default;
  explicit COperationObj(const CString& path) : m_Path(path) {}

  const CString& GetPath() const { return m_Path; }
  int GetStatus() const { return m_Status; }
  const CString& GetErrorText() const { return m_ErrorText; }

  CString m_Path;
  int m_Status = VDOP_DONE;  // of the last operation run on the list
  CString m_ErrorText;       // empty unless m_Status is VDOP_FAILED
};

class VDCMNDLG_EXPORT CFileOperationList {
 public:
  // Ids of the dialogs the list shows (resources of this library).
  enum : int {
    IDD_ADD_TO_SOURCE = 3100,  // AddToSrc: the comment and the keep-checked-out option
    IDC_ADD_COMMENT = 3101,
    IDC_ADD_KEEP_CHECKED_OUT = 3102,
    IDD_CHECKIN_COMMENT = 3110,  // check-in, query comment per file: one prompt per file
    IDC_CHECKIN_FILE = 3111,     // static: the file's path
    IDC_CHECKIN_COMMENT = 3112,
  };
  static constexpr const char* kErrorCaption = "Vandrel Error";

  // The option fields start from the user's stored defaults (CUserOptions).
  CFileOperationList();
  ~CFileOperationList();
  CFileOperationList(const CFileOperationList&) = delete;
  CFileOperationList& operator=(const CFileOperationList&) = delete;

  // Nonzero when added; 0 for a null or empty path. flags must be 0.
  int AddFile(LPCTSTR path, int flags);
  int GetCount() const { return static_cast<int>(m_Files.size()); }
  // Null for an index out of range.
  COperationObj* GetAt(int index);
  const COperationObj* GetAt(int index) const;

  void SetATSComment(const CString& comment) { m_ATSComment = comment; }
  void SetCOComment(const CString& comment) { m_COComment = comment; }
  void SetCIComment(const CString& comment) { m_CIComment = comment; }

  // Asks for the comment and the keep-checked-out option, then adds.
  int AddToSrc(CWnd* parent);
  // Adds with the ATS comment and the add fields. The parent folder of each file is checked out
  // for the add and checked in again, unless it was checked out already.
  int AddToSrcWithOptions(CWnd* parent);
  int CheckoutWithOptions(CWnd* parent);
  int CheckoutWithOptions(const CString& path, CWnd* parent);
  int UncheckoutWithOptions(CWnd* parent);
  int UncheckoutWithOptions(const CString& path, CWnd* parent);
  int CheckinWithOptions(CWnd* parent);
  int CheckinWithOptions(const CString& path, CWnd* parent);

  // ---- Option fields, in this order. ----
  int m_CiIdentical;       // check in even if identical to the predecessor
  int m_CiNoComment;       // the CI comment is not used (the check-out's comment is kept)
  int m_CiQueryComment;    // ask for a comment for each file
  int m_CiPreserveTime;    // the new version keeps the file's modification time
  int m_AtsKeepCheckedOut; // the new element stays checked out
  int m_AtsPreserveTime;
  int m_CoReserved;
  int m_CoUnreservedIfReserved;  // another view holds the reserved check-out: check out unreserved
  int m_CoNonmastered;     // the branch is mastered elsewhere: check out unreserved, nonmastered
  int m_CoPreserveTime;    // else the checked-out file's modification time becomes the check-out time
  int m_UncoKeepCopy;      // save the checked-out file as <name>.keep first
  int m_UncoOptionsFlag;   // passed by callers; changes nothing here

 private:
  void SetSingle(const CString& path);

  std::vector<COperationObj> m_Files;
  CString m_ATSComment;
  CString m_COComment;
  CString m_CIComment;
};
