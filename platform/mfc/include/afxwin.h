// The application framework: module state, application and thread objects, windows over the
// user layer's controls, dialogs and data exchange, and the framework's message boxes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "afx.h"
#include "afxcoll.h"
#include "afxtempl.h"
#include "ui/user.h"
#include "ui/winui.h"

class CWinApp;
class CWinThread;
class CWnd;
class CDialog;
class CDataExchange;
class COleMessageFilter;

// ---- Module state ----
// One per module (the program and each library); the current one is per thread.
struct AFX_MODULE_STATE {
  explicit AFX_MODULE_STATE(HINSTANCE hModule)
      : m_hCurrentInstanceHandle(hModule), m_hCurrentResourceHandle(hModule) {}
  AFX_MODULE_STATE(const AFX_MODULE_STATE&) = delete;
  AFX_MODULE_STATE& operator=(const AFX_MODULE_STATE&) = delete;

  CWinApp* m_pCurrentWinApp = nullptr;
  HINSTANCE m_hCurrentInstanceHandle;
  HINSTANCE m_hCurrentResourceHandle;
  LPCTSTR m_lpszCurrentAppName = nullptr;
  // Set by the module initialiser: InitInstance ran and succeeded; ExitInstance is still due.
  BOOL m_bInitialized = FALSE;
};

// The state of the module that calls it: each library compiles its own copy of this function.
__attribute__((visibility("hidden"))) inline AFX_MODULE_STATE* AfxGetStaticModuleState() {
  static AFX_MODULE_STATE state(win_this_module());
  return &state;
}

// The module state current on this thread (the program's when no library made its own current).
AFX_MODULE_STATE* AFXAPI AfxGetModuleState();
// Makes a state current on this thread; returns the one that was.
AFX_MODULE_STATE* AFXAPI AfxSetModuleState(AFX_MODULE_STATE* pNewState);

// Makes a module state current for its lifetime and restores the previous one when it goes,
// whichever way the scope ends.
class AFX_MAINTAIN_STATE2 {
 public:
  explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pNewState) : m_pPrevModuleState(AfxSetModuleState(pNewState)) {}
  ~AFX_MAINTAIN_STATE2() { AfxSetModuleState(m_pPrevModuleState); }
  AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
  AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

 private:
  AFX_MODULE_STATE* m_pPrevModuleState;
};
typedef AFX_MAINTAIN_STATE2 AFX_MAINTAIN_STATE;
#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p);

// Runs the module's application object: InitInstance now (the library is being loaded) and
// ExitInstance when it goes (the library is being unloaded). Both run with the module's state
// current; an exception from either counts as a failure and goes no further.
class AfxModuleInitializer {
 public:
  explicit AfxModuleInitializer(AFX_MODULE_STATE* pModuleState);
  ~AfxModuleInitializer();
  AfxModuleInitializer(const AfxModuleInitializer&) = delete;
  AfxModuleInitializer& operator=(const AfxModuleInitializer&) = delete;

 private:
  AFX_MODULE_STATE* m_pModuleState;
};
// Put once in a library, in the source file of its application object and after it.
#define AFX_MODULE_INITIALIZER() static AfxModuleInitializer _afxModuleInitializer(AfxGetStaticModuleState());

// ---- Command targets and message-map-lite ----
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)((((DWORD)(WORD)(h)) << 16) | (WORD)(l)))

class CCmdTarget : public CObject {
 public:
  // Registers the handler of a control's notification (BN_CLICKED, EN_CHANGE, CBN_SELCHANGE...);
  // a control object registers its own reflected notifications with nID 0.
  void MapCommand(UINT nID, UINT nCode, std::function<void()> handler) {
    m_handlers[{nID, nCode}] = std::move(handler);
  }
  void MapClicked(UINT nID, std::function<void()> handler) { MapCommand(nID, BN_CLICKED, std::move(handler)); }
  void MapChange(UINT nID, std::function<void()> handler) { MapCommand(nID, EN_CHANGE, std::move(handler)); }
  void MapSelChange(UINT nID, std::function<void()> handler) { MapCommand(nID, CBN_SELCHANGE, std::move(handler)); }
  // Runs the registered handler; FALSE when there is none.
  BOOL DispatchCommand(UINT nID, UINT nCode);

 private:
  std::map<std::pair<UINT, UINT>, std::function<void()>> m_handlers;
};

// ---- Threads and the application ----
class CWinThread : public CCmdTarget {
 public:
  CWinThread();
  ~CWinThread() override;
  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }

  DWORD m_nThreadID = 0;                // the thread that ran InitInstance
  COleMessageFilter* m_pMessageFilter;  // owned by the thread object
};

class CWinApp : public CWinThread {
 public:
  // The application object of the module whose state is given (by default the module that
  // constructs it). Without a name, the module's file name without its extension is the name.
  explicit CWinApp(LPCTSTR lpszAppName = nullptr, AFX_MODULE_STATE* pModuleState = AfxGetStaticModuleState());
  ~CWinApp() override;
  BOOL InitInstance() override { return TRUE; }
  int ExitInstance() override { return 0; }

  LPCTSTR m_pszAppName;
  HINSTANCE m_hInstance;

 private:
  AFX_MODULE_STATE* m_pModuleState;
  std::string m_strAppName;
};

CWinApp* AFXAPI AfxGetApp();
// The thread object of the current module for this thread: the application object on the thread
// that ran its InitInstance; null elsewhere.
CWinThread* AFXAPI AfxGetThread();
HINSTANCE AFXAPI AfxGetInstanceHandle();
HINSTANCE AFXAPI AfxGetResourceHandle();
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);
LPCTSTR AFXAPI AfxGetAppName();

// MessageBoxA with the application's name as caption. A string id that has no string shows
// nothing and returns 0 (GetLastError tells why).
int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);

// ---- Dialog templates: data resources (RT_DIALOG) of a module's resource table ----
struct AFX_DLGITEM {
  int id;            // 65535 (IDC_STATIC) for controls without an id
  const char* kind;  // as ui::Control::kind
  const char* text;
  DWORD style;       // CBS_SORT, CBS_DROPDOWNLIST, LBS_SORT, BS_AUTO3STATE, AFX_DLGITEM_HIDDEN; 0 otherwise
};
// A control that the template does not show; the dialog's code may show it.
#define AFX_DLGITEM_HIDDEN 0x40000000u
struct AFX_DLGTEMPLATE {
  DWORD signature;
  const char* caption;
  const AFX_DLGITEM* items;
  size_t count;
};
#define AFX_DLGTEMPLATE_SIGNATURE 0x564C4447u
#define AFX_DIALOG_TEMPLATE(caption, item_array) \
  { AFX_DLGTEMPLATE_SIGNATURE, caption, item_array, sizeof(item_array) / sizeof((item_array)[0]) }
// An entry of the module's vd_data_resource array.
#define AFX_DIALOG_RESOURCE(id, dlg_template) \
  { RT_DIALOG, MAKEINTRESOURCEA(id), &(dlg_template), sizeof(dlg_template) }

#define IDC_STATIC 65535
#define IDHELP 9
#define CBS_SIMPLE 0x0001
#define CBS_DROPDOWN 0x0002
#define CBS_DROPDOWNLIST 0x0003
#define CBS_SORT 0x0100
#define LBS_SORT 0x0002
#define BS_3STATE 0x0005
#define BS_AUTO3STATE 0x0006
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define BST_INDETERMINATE 2
#define CB_ERR (-1)
#define LB_ERR (-1)

// The template of a dialog resource of the current module's resource handle; null (with
// GetLastError) when there is none.
const AFX_DLGTEMPLATE* AFXAPI AfxLoadDialogTemplate(UINT nIDTemplate);

namespace afx {
struct DialogRuntime;
class ModalHost;
}  // namespace afx

// ---- Tooltips ----
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
#define TTN_NEEDTEXTA (0U - 520U)
#define TTN_NEEDTEXTW (0U - 530U)
#define TTF_IDISHWND 0x0001u
struct TOOLTIPTEXTA {
  NMHDR hdr;
  LPSTR lpszText;
  char szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
struct TOOLTIPTEXTW {
  NMHDR hdr;
  LPWSTR lpszText;
  WCHAR szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};

// The wait cursor from construction to Restore or destruction; nothing is drawn here.
class CWaitCursor {
 public:
  CWaitCursor() {}
  ~CWaitCursor() {}
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  void Restore() {}
};

// ---- Windows ----
// A dialog, a page or a sheet while it is shown, or one control of it. Controls are the user
// layer's ui::Control records; the operations on a control read and change that record.
class CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
  CWnd* GetParent() const { return m_pParentWnd; }

  // On a control.
  int GetDlgCtrlID() const { return m_nCtrlID; }
  BOOL IsDlgItem() const;
  // On a control: its text; on a dialog or sheet: its caption.
  void SetWindowText(LPCTSTR lpszString);
  void GetWindowText(CString& rString) const;
  int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
  int GetWindowTextLength() const;
  BOOL EnableWindow(BOOL bEnable = TRUE);  // nonzero when it was disabled before
  BOOL IsWindowEnabled() const;
  BOOL ShowWindow(int nCmdShow);  // nonzero when it was visible before
  BOOL IsWindowVisible() const;
  CWnd* SetFocus() { return nullptr; }
  // Button controls.
  int GetCheck() const;
  void SetCheck(int nCheck);

  // On a dialog or page: its controls. GetDlgItem gives null for an id it does not have.
  CWnd* GetDlgItem(int nID) const;
  void SetDlgItemText(int nID, LPCTSTR lpszString);
  int GetDlgItemText(int nID, CString& rString) const;
  int GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const;
  UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
  void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
  void CheckDlgButton(int nIDButton, UINT nCheck);
  UINT IsDlgButtonChecked(int nIDButton) const;
  void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
  int GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const;
  // Binds this object to a control of the parent while the parent is shown.
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);

  // Data exchange between the members and the controls; FALSE when a control could not be read.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  virtual void DoDataExchange(CDataExchange* /*pDX*/) {}

  int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = nullptr, UINT nType = MB_OK);
  // A control's notification or a button press: LOWORD the id, HIWORD the code.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  // A notification with a header (lParam: NMHDR*), such as a tooltip's request for its text;
  // TRUE when handled, with the result in *pResult.
  virtual BOOL OnNotify(WPARAM /*wParam*/, LPARAM /*lParam*/, LRESULT* /*pResult*/) { return FALSE; }
  // While on, resting the pointer on a control asks the dialog for its tooltip (TTN_NEEDTEXTA).
  BOOL EnableToolTips(BOOL bEnable = TRUE) {
    m_bToolTips = bEnable;
    return TRUE;
  }
  BOOL m_bToolTips = FALSE;

  // Framework internals, kept public for the framework's own classes.
  afx::DialogRuntime* m_pRuntime = nullptr;  // while a dialog or page is shown
  CWnd* m_pCtrlParent = nullptr;             // a control: its dialog or page while shown
  int m_nCtrlID = 0;
  CWnd* m_pParentWnd = nullptr;
  ui::Control* ControlRecord() const;
  ui::Control* ControlRecord(int nID) const;
};

class CButton : public CWnd {};
class CEdit : public CWnd {};
class CStatic : public CWnd {};

// Combo and list boxes over the control's items; item data is kept beside each item.
class CComboBox : public CWnd {
 public:
  int AddString(LPCTSTR lpszString);
  int InsertString(int nIndex, LPCTSTR lpszString);
  int DeleteString(UINT nIndex);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  int GetLBText(int nIndex, CString& rString) const;
  int GetLBTextLen(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData)); }
  void* GetItemDataPtr(int nIndex) const;
  int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const;
  int SelectString(int nStartAfter, LPCTSTR lpszString);
};
class CListBox : public CComboBox {
 public:
  int GetText(int nIndex, CString& rString) const { return GetLBText(nIndex, rString); }
};

// ---- Data exchange ----
class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  // Ends the exchange as failed (UpdateData returns FALSE).
  [[noreturn]] void Fail();
  // The control of the id, or Fail() when the dialog has none.
  ui::Control& Control(int nIDC);
};

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value);
// After the DDX_Text of a string: a longer text is refused with a message, never cut.
void AFXAPI DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// The index of the checked button in the group of radio buttons that starts at nIDC, -1 none.
void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void AFXAPI DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

// ---- Dialogs ----
class CDialog : public CWnd {
 public:
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // Shows the dialog to the user (ui::current_user().drive) and returns what EndDialog was
  // given; -1 when the template cannot be found or the dialog is already shown.
  virtual INT_PTR DoModal();
  void EndDialog(int nResult);
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  UINT m_nIDHelp = 0;
  UINT GetTemplateID() const { return m_nIDTemplate; }

 protected:
  UINT m_nIDTemplate;

 private:
  friend class afx::ModalHost;
  friend class CPropertySheet;
};
