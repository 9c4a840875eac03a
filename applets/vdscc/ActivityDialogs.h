// The activity of a WKF view: the combo, page and dialogs with which the user chooses the activity
// that records new versions, and their counterparts for views whose project is bound to Ravelle,
// where the activity comes from a Ravelle record.
#pragma once

#include <afxdlgs.h>
#include <afxole.h>
#include <afxtempl.h>
#include <afxwin.h>

#include "sum/sum.h"

enum {
  IDD_SELECT_ACTIVITY = 129,
  IDD_ACTIVITY_PAGE = 130,
  IDD_NEW_ACTIVITY = 24343,
  IDD_SELECT_RV_ENTITY = 24344,
  IDD_RV_ENTITY_PAGE = 24345,

  IDC_ACTIVITY_COMBO = 1007,
  IDC_ACTIVITY_NEW = 1008,
  IDC_ACTIVITY_BROWSE = 1009,
  IDC_RV_RECORDS = 1014,
  IDC_RV_BROWSE = 1015,
  IDC_RV_NEW = 1016,
  IDC_ACTIVITY_HELP = 10104,
  IDC_NEW_ACTIVITY_NAME = 24643,

  IDS_MUST_SELECT_ACTIVITY = 2058,
  IDS_SETACT_NO_VIEW_CONTEXT = 57350,
  IDS_SETACT_NO_VIEW = 57351,
  IDS_SETACT_NOT_WKF = 57352,
  IDS_SETACT_RV_UNKNOWN = 57353,
};

// The host's OLE busy and not-responding dialogs off while the product's Ravelle windows or
// preamble run; each switch is put back as it was.
class CMessageFilterQuiet {
 public:
  explicit CMessageFilterQuiet(COleMessageFilter* filter);
  ~CMessageFilterQuiet();
  CMessageFilterQuiet(const CMessageFilterQuiet&) = delete;
  CMessageFilterQuiet& operator=(const CMessageFilterQuiet&) = delete;

 private:
  COleMessageFilter* m_Filter;
  BOOL m_Busy = TRUE;
  BOOL m_NotResponding = TRUE;
};

// ---- Activities of a WKF stream ----

class CStreamActivities : public CComboBox {
 public:
  CStreamActivities();
  ~CStreamActivities() override;

  void SetStream(const SUM_Stream& stream) { m_Stream = stream; }
  // 0 when added or already there (with bSkipDuplicates); 1001 when the item cannot keep its data.
  int AddActivity(const SUM_Activity& activity, BOOL bSkipDuplicates);
  int SelectActivity(const SUM_Activity& activity);
  SUM_Activity* GetSelectedActivity() const;
  void Fill();
  void OnDropDown();
  BOOL GetToolTipText(NMHDR* pNMHDR, LRESULT* pResult);

  SUM_Stream m_Stream;
  CArray<SUM_Activity*, SUM_Activity*> m_ItemActivities;
  int m_Loaded = 0;

 private:
  void DeleteItemData();
};

class CActivityPage : public CPropertyPage {
 public:
  CActivityPage();
  BOOL OnInitDialog() override;
  BOOL OnApply() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void OnBrowse();
  void OnNew();

  SUM_View m_View;
  CStreamActivities m_Activities;
};

class CSelectActivityDialog : public CDialog {
 public:
  explicit CSelectActivityDialog(CWnd* pParent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void OnBrowse();
  void OnNew();
  void OnHelp();

  // Copied in by the opener.
  SUM_View m_View;
  CStreamActivities m_Activities;
};

class CNewActivityDialog : public CDialog {
 public:
  explicit CNewActivityDialog(CWnd* pParent = nullptr);
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnHelp();

  SUM_Stream m_Stream;
  SUM_Activity m_Activity;
  CString m_Name;
};

// ---- Ravelle records ----

class CRVActivitiesCombo : public CComboBox {
 public:
  // Between a record's display name and its headline in an item's text.
  static const char* const RVSeparator;

  CRVActivitiesCombo();
  ~CRVActivitiesCombo() override;

  int SetStream(const SUM_Stream& stream) {
    m_Stream = stream;
    return 0;
  }
  int AddEntry(const SUM_RVEntityID& record, const char* headline);
  void GetSelectedRecord(SUM_RVEntityID& record) const;
  int SelectRecord(const SUM_RVEntityID& record);
  int AddAndSelectRecord(const SUM_RVEntityID& record, const char* headline);
  int SelectBoundRecord(const SUM_Activity& activity);
  void OnDropDown();
  BOOL GetToolTipText(NMHDR* pNMHDR, LRESULT* pResult);

  SUM_Stream m_Stream;
  SUM_RVEntityID m_FirstRecord;
  CArray<SUM_RVEntityID*, SUM_RVEntityID*> m_ItemRecords;
  int m_Loaded = 0;

 private:
  int FindRecord(const SUM_RVEntityID& record) const;
};

class CBrowseRVEntityButton : public CButton {
 public:
  CBrowseRVEntityButton();
  int Init(CRVActivitiesCombo* combo, const SUM_Stream& stream, CWnd* pWnd);
  void OnClicked();

  CRVActivitiesCombo* m_Combo = nullptr;
  SUM_Project m_Project;
  CWnd* m_Wnd = nullptr;
};

// A push button that shows a popup menu when clicked.
class CMenuButton : public CButton {
 public:
  CMenuButton();
  virtual void ShowMenu();
  // 1: show the menu.
  virtual int FillMenu(HMENU /*menu*/) { return 1; }
  virtual void AfterMenu() {}
  virtual void OnClicked() { ShowMenu(); }
};

class CNewRVEntityButton : public CMenuButton {
 public:
  int Init(CRVActivitiesCombo* combo, const SUM_Stream& stream, int unused, CWnd* pWnd);
  void OnClicked() override;
  int FillMenu(HMENU menu) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // 1 when the form ended without error, 0 after an error.
  int CreateRecord(const SUM_String& recordType);

  CRVActivitiesCombo* m_Combo = nullptr;
  SUM_Project m_Project;
  SUM_RVEntityDefNameList m_RecordTypes;
  int m_TypesLoaded = 0;
  CWnd* m_Wnd = nullptr;
};

// What the Ravelle page and dialog share: their controls and the view they set.
class CRVEntityChooser {
 public:
  SUM_View m_View;
  SUM_Activity m_Activity;
  CRVActivitiesCombo m_Records;
  CNewRVEntityButton m_NewButton;
  CBrowseRVEntityButton m_BrowseButton;

 protected:
  // Binds the controls and shows the record of the current activity; FALSE after ending `self`.
  BOOL InitChooser(CDialog* self);
  // Starts work on the selected record and makes its activity the view's: false to stay open.
  bool Confirm();
};

class CRVEntityPage : public CPropertyPage, public CRVEntityChooser {
 public:
  CRVEntityPage();
  BOOL OnInitDialog() override;
  BOOL OnApply() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CSelectRVEntityDialog : public CDialog, public CRVEntityChooser {
 public:
  explicit CSelectRVEntityDialog(CWnd* pParent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void OnHelp();
};

// Lets the user choose the current activity of the view of the tag ("" or null: the view of the
// current folder). 1 when a current activity was confirmed, else 0.
__attribute__((visibility("default"))) int vdsccSetActivityOp(char* viewTag);
