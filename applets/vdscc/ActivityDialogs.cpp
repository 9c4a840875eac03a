#include "ActivityDialogs.h"

#include <cstring>
#include <new>
#include <string>

#include "VDSccSrvr.h"
#include "cmd/cmd.h"
#include "ks/ks.h"
#include "nautrix/nautrixcore.h"
#include "ui/winui.h"
#include "vdcmndlg/activity.h"
#include "win/winfile.h"

namespace {

const int kAddFailed = 1001;

// The header of a tooltip request, ANSI or wide; null for any other notification.
bool IsToolTipRequest(LPARAM lParam) {
  const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
  return header && (header->code == TTN_NEEDTEXTA || header->code == TTN_NEEDTEXTW);
}

// Puts the text into the request's 80-character buffer (79 and the NUL), never splitting a
// character, and answers the request.
BOOL SupplyToolTip(const CComboBox& combo, NMHDR* pNMHDR, LRESULT* pResult, const char* text) {
  const bool wide = pNMHDR->code == TTN_NEEDTEXTW;
  size_t length = std::strlen(text);
  const size_t room = 79;
  if (length > room) {
    length = room;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  (void)combo;
  if (wide) {
    auto* request = reinterpret_cast<TOOLTIPTEXTW*>(pNMHDR);
    int n = length ? MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), request->szText, 79) : 0;
    request->szText[n > 0 ? n : 0] = 0;
    request->lpszText = request->szText;
  } else {
    auto* request = reinterpret_cast<TOOLTIPTEXTA*>(pNMHDR);
    std::memcpy(request->szText, text, length);
    request->szText[length] = 0;
    request->lpszText = request->szText;
  }
  *pResult = 0;
  return TRUE;
}

// The control a tooltip request is about.
int ToolId(const NMHDR* pNMHDR, const CWnd& control) {
  const UINT flags = pNMHDR->code == TTN_NEEDTEXTW ? reinterpret_cast<const TOOLTIPTEXTW*>(pNMHDR)->uFlags
                                                   : reinterpret_cast<const TOOLTIPTEXTA*>(pNMHDR)->uFlags;
  if (!(flags & TTF_IDISHWND)) return static_cast<int>(pNMHDR->idFrom);
  HWND tool = reinterpret_cast<HWND>(pNMHDR->idFrom);
  return tool && tool == control.GetSafeHwnd() ? control.GetDlgCtrlID() : 0;
}

void BrowseActivity(CWnd* parent, const SUM_View& view, CStreamActivities& combo) {
  SUM_Stream stream;
  view.stream(stream);
  SUM_Activity chosen;
  if (SUM_Activity* selected = combo.GetSelectedActivity()) chosen = *selected;
  if (vdBrowseForActivity(stream, chosen, parent->GetSafeHwnd(), 1, 0) != 0) return;
  if (combo.SelectActivity(chosen) < 0 && !chosen.is_null()) {
    combo.AddActivity(chosen, TRUE);
    combo.SelectActivity(chosen);
  }
}

void NewActivity(CWnd* parent, const SUM_View& view, CStreamActivities& combo, bool showStreamFailure) {
  CNewActivityDialog dialog(parent);
  {
    SUM_ImsgRedirector redirector;
    if (view.stream(dialog.m_Stream) != SUM_OK && showStreamFailure) ShowImsgMessages("", redirector);
  }
  if (dialog.DoModal() != IDOK) return;
  combo.AddActivity(dialog.m_Activity, TRUE);
  combo.SelectActivity(dialog.m_Activity);
  combo.SetFocus();
}

}  // namespace

CMessageFilterQuiet::CMessageFilterQuiet(COleMessageFilter* filter) : m_Filter(filter) {
  if (!m_Filter) return;
  m_Busy = m_Filter->IsBusyDialogEnabled();
  m_NotResponding = m_Filter->IsNotRespondingDialogEnabled();
  m_Filter->EnableBusyDialog(FALSE);
  m_Filter->EnableNotRespondingDialog(FALSE);
}

CMessageFilterQuiet::~CMessageFilterQuiet() {
  if (!m_Filter) return;
  m_Filter->EnableBusyDialog(m_Busy);
  m_Filter->EnableNotRespondingDialog(m_NotResponding);
}

// ---- CStreamActivities ----

CStreamActivities::CStreamActivities() { MapCommand(0, CBN_DROPDOWN, [this] { OnDropDown(); }); }

CStreamActivities::~CStreamActivities() { DeleteItemData(); }

void CStreamActivities::DeleteItemData() {
  for (INT_PTR i = 0; i < m_ItemActivities.GetSize(); ++i) delete m_ItemActivities[i];
  m_ItemActivities.RemoveAll();
}

int CStreamActivities::AddActivity(const SUM_Activity& activity, BOOL bSkipDuplicates) {
  if (bSkipDuplicates)
    for (INT_PTR i = 0; i < m_ItemActivities.GetSize(); ++i)
      if (*m_ItemActivities[i] == activity) return 0;
  SUM_String title;
  activity.title(title);
  const int index = AddString(title.c_str());
  SUM_Activity* copy = new (std::nothrow) SUM_Activity(activity);
  if (!copy || index < 0 || SetItemDataPtr(index, copy) == CB_ERR) {
    delete copy;
    if (index >= 0) DeleteString(static_cast<UINT>(index));
    return kAddFailed;
  }
  m_ItemActivities.Add(copy);
  return 0;
}

int CStreamActivities::SelectActivity(const SUM_Activity& activity) {
  for (int i = 0; i < GetCount(); ++i) {
    const auto* item = static_cast<const SUM_Activity*>(GetItemDataPtr(i));
    if (item && activity == *item) return SetCurSel(i);
  }
  return -1;
}

SUM_Activity* CStreamActivities::GetSelectedActivity() const {
  const int selected = GetCurSel();
  return selected == CB_ERR ? nullptr : static_cast<SUM_Activity*>(GetItemDataPtr(selected));
}

void CStreamActivities::Fill() {
  SUM_OsUser me;
  SUM_OsUser::current_user(me);
  SUM_Activity selected;
  if (SUM_Activity* current = GetSelectedActivity()) selected = *current;
  CWaitCursor wait;
  SUM_ActivityList list;
  if (m_Stream.activities(list) != SUM_OK) return;
  m_Loaded = 1;
  for (int i = 0; i < list.count(); ++i) {
    const SUM_Activity& activity = list[i];
    if (!selected.is_null() && activity == selected) continue;
    SUM_OsUser owner;
    if (activity.owner(owner) == SUM_OK && owner != me) continue;
    int obsolete = 0;
    if (activity.is_obsolete(obsolete) == SUM_OK && obsolete) continue;
    int local = 0;
    SUM_Replica master, here;
    if (activity.has_local_mastership(local, master, here) != SUM_OK || !local) continue;
    if (AddActivity(activity, TRUE) != 0) break;
  }
}

void CStreamActivities::OnDropDown() {
  if (!m_Loaded) Fill();
}

BOOL CStreamActivities::GetToolTipText(NMHDR* pNMHDR, LRESULT* pResult) {
  if (ToolId(pNMHDR, *this) != GetDlgCtrlID()) return FALSE;
  const int selected = GetCurSel();
  if (selected == CB_ERR) return FALSE;
  CString text;
  GetLBText(selected, text);
  return SupplyToolTip(*this, pNMHDR, pResult, text);
}

// ---- CActivityPage ----

CActivityPage::CActivityPage() : CPropertyPage(IDD_ACTIVITY_PAGE) {
  MapClicked(IDC_ACTIVITY_BROWSE, [this] { OnBrowse(); });
  MapClicked(IDC_ACTIVITY_NEW, [this] { OnNew(); });
}

BOOL CActivityPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  if (!m_Activities.SubclassDlgItem(IDC_ACTIVITY_COMBO, this)) {
    EndDialog(IDCANCEL);
    return FALSE;
  }
  SUM_ImsgRedirector redirector;
  SUM_Stream stream;
  if (m_View.stream(stream) != SUM_OK) {
    ShowImsgMessages("", redirector);
    EndDialog(IDCANCEL);
    return TRUE;
  }
  m_Activities.SetStream(stream);
  EnableToolTips(TRUE);
  SUM_Activity current;
  if (m_View.current_activity(current) == SUM_OK && !current.is_null()) {
    m_Activities.AddActivity(current, TRUE);
    m_Activities.SelectActivity(current);
  }
  return TRUE;
}

BOOL CActivityPage::OnApply() {
  if (SUM_Activity* selected = m_Activities.GetSelectedActivity()) {
    SUM_ImsgRedirector redirector;
    if (m_View.set_activity(*selected, nullptr, 0, 0) != SUM_OK) {
      // The sheet stays open: the user sees that the activity was not set.
      ShowImsgMessages("", redirector);
      return FALSE;
    }
  }
  return CPropertyPage::OnApply();
}

BOOL CActivityPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (IsToolTipRequest(lParam)) return m_Activities.GetToolTipText(reinterpret_cast<NMHDR*>(lParam), pResult);
  return CPropertyPage::OnNotify(wParam, lParam, pResult);
}

void CActivityPage::OnBrowse() { BrowseActivity(this, m_View, m_Activities); }

void CActivityPage::OnNew() { NewActivity(this, m_View, m_Activities, true); }

// ---- CSelectActivityDialog ----

CSelectActivityDialog::CSelectActivityDialog(CWnd* pParent) : CDialog(IDD_SELECT_ACTIVITY, pParent) {
  MapClicked(IDC_ACTIVITY_NEW, [this] { OnNew(); });
  MapClicked(IDC_ACTIVITY_BROWSE, [this] { OnBrowse(); });
  MapClicked(IDC_ACTIVITY_HELP, [this] { OnHelp(); });
}

BOOL CSelectActivityDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_Activities.SubclassDlgItem(IDC_ACTIVITY_COMBO, this)) {
    EndDialog(IDCANCEL);
    return FALSE;
  }
  SUM_Stream stream;
  m_View.stream(stream);
  m_Activities.SetStream(stream);
  SUM_Activity current;
  if (m_View.current_activity(current) == SUM_OK && !current.is_null()) {
    m_Activities.AddActivity(current, TRUE);
    m_Activities.SelectActivity(current);
  }
  EnableToolTips(TRUE);
  return TRUE;
}

void CSelectActivityDialog::OnOK() {
  SUM_ImsgRedirector redirector;
  SUM_Activity activity;
  if (SUM_Activity* selected = m_Activities.GetSelectedActivity()) {
    activity = *selected;
  } else {
    CString name;
    m_Activities.GetWindowText(name);
    if (name.IsEmpty()) {
      AfxMessageBox(IDS_MUST_SELECT_ACTIVITY, MB_OK | MB_ICONEXCLAMATION);
      m_Activities.SetFocus();
      return;
    }
    SUM_Stream stream;
    m_View.stream(stream);
    if (stream.create_activity(nullptr, name, nullptr, nullptr, activity) != SUM_OK) {
      ShowImsgMessages("", redirector);
      return;
    }
  }
  // The operation goes on only with the activity really set.
  if (m_View.set_activity(activity, nullptr, 0, 0) != SUM_OK) {
    ShowImsgMessages("", redirector);
    return;
  }
  EndDialog(IDOK);
}

BOOL CSelectActivityDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (IsToolTipRequest(lParam)) return m_Activities.GetToolTipText(reinterpret_cast<NMHDR*>(lParam), pResult);
  return CDialog::OnNotify(wParam, lParam, pResult);
}

void CSelectActivityDialog::OnBrowse() { BrowseActivity(this, m_View, m_Activities); }

void CSelectActivityDialog::OnNew() { NewActivity(this, m_View, m_Activities, false); }

void CSelectActivityDialog::OnHelp() { WinHelpA(m_hWnd, "scc_int.hlp", HELP_CONTEXT, 9004); }

// ---- CNewActivityDialog ----

CNewActivityDialog::CNewActivityDialog(CWnd* pParent) : CDialog(IDD_NEW_ACTIVITY, pParent) {
  MapClicked(IDC_ACTIVITY_HELP, [this] { OnHelp(); });
}

void CNewActivityDialog::DoDataExchange(CDataExchange* pDX) { DDX_Text(pDX, IDC_NEW_ACTIVITY_NAME, m_Name); }

void CNewActivityDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  SUM_ImsgRedirector redirector;
  if (m_Stream.create_activity(nullptr, m_Name, nullptr, nullptr, m_Activity) != SUM_OK) {
    ShowImsgMessages("", redirector);
    return;
  }
  EndDialog(IDOK);
}

void CNewActivityDialog::OnHelp() { WinHelpA(m_hWnd, "vd_exp.hlp", HELP_CONTEXT, 9003); }

// ---- CRVActivitiesCombo ----

const char* const CRVActivitiesCombo::RVSeparator = "   ";

CRVActivitiesCombo::CRVActivitiesCombo() { MapCommand(0, CBN_DROPDOWN, [this] { OnDropDown(); }); }

CRVActivitiesCombo::~CRVActivitiesCombo() {
  for (INT_PTR i = 0; i < m_ItemRecords.GetSize(); ++i) delete m_ItemRecords[i];
  m_ItemRecords.RemoveAll();
}

int CRVActivitiesCombo::AddEntry(const SUM_RVEntityID& record, const char* headline) {
  SUM_String name;
  record.display_name(name);
  CString text = name.c_str();
  text += RVSeparator;
  text += headline ? headline : "";
  const int index = AddString(text);
  SUM_RVEntityID* copy = new (std::nothrow) SUM_RVEntityID(record);
  if (!copy || index < 0 || SetItemDataPtr(index, copy) == CB_ERR) {
    delete copy;
    if (index >= 0) DeleteString(static_cast<UINT>(index));
    return kAddFailed;
  }
  m_ItemRecords.Add(copy);
  return 0;
}

void CRVActivitiesCombo::GetSelectedRecord(SUM_RVEntityID& record) const {
  record.set_null();
  const int selected = GetCurSel();
  if (selected == CB_ERR) return;
  if (const auto* item = static_cast<const SUM_RVEntityID*>(GetItemDataPtr(selected))) record = *item;
}

int CRVActivitiesCombo::FindRecord(const SUM_RVEntityID& record) const {
  for (int i = 0; i < GetCount(); ++i) {
    const auto* item = static_cast<const SUM_RVEntityID*>(GetItemDataPtr(i));
    if (item && *item == record) return i;
  }
  return -1;
}

int CRVActivitiesCombo::SelectRecord(const SUM_RVEntityID& record) {
  const int index = FindRecord(record);
  if (index >= 0) SetCurSel(index);
  return index;
}

int CRVActivitiesCombo::AddAndSelectRecord(const SUM_RVEntityID& record, const char* headline) {
  if (SelectRecord(record) >= 0) return 0;
  if (int rc = AddEntry(record, headline); rc != 0) return rc;
  if (SelectRecord(record) < 0) return kAddFailed;
  if (m_FirstRecord.is_null()) m_FirstRecord = record;
  return 0;
}

int CRVActivitiesCombo::SelectBoundRecord(const SUM_Activity& activity) {
  if (activity.is_null()) return 0;
  SUM_RVEntityID record;
  if (int rc = activity.bound_rv_entity_id(record, 1); rc != SUM_OK) return rc;
  SUM_String title;
  if (int rc = activity.title(title); rc != SUM_OK) return rc;
  return AddAndSelectRecord(record, title.c_str());
}

void CRVActivitiesCombo::OnDropDown() {
  if (m_Loaded) return;
  CWaitCursor wait;
  SUM_ImsgRedirector redirector;
  SUM_Project project;
  if (m_Stream.project(project) != SUM_OK) {
    ShowImsgMessages("", redirector);
    return;
  }
  SUM_RVEntityIDList records;
  SUM_StringList headlines;
  if (CNautrix_KA_GetInfo::GetAvailRVActivities(project, m_Stream, records, headlines) != NAUTRIX_OK) {
    ShowImsgMessages("", redirector);
    return;
  }
  // The lists are parallel; a shorter headline list ends the walk rather than being read past.
  const int count = records.count() < headlines.count() ? records.count() : headlines.count();
  for (int i = 0; i < count; ++i) {
    if (records[i] == m_FirstRecord || FindRecord(records[i]) >= 0) continue;
    // A failed add leaves the list to be walked again at the next drop-down.
    if (AddEntry(records[i], headlines[i].c_str()) != 0) return;
  }
  m_Loaded = 1;
}

BOOL CRVActivitiesCombo::GetToolTipText(NMHDR* pNMHDR, LRESULT* pResult) {
  if (ToolId(pNMHDR, *this) != GetDlgCtrlID()) return FALSE;
  const int selected = GetCurSel();
  if (selected == CB_ERR) return FALSE;
  CString text;
  GetLBText(selected, text);
  // The headline: after the first blank and the separator.
  const std::string item = static_cast<LPCTSTR>(text);
  const size_t blank = item.find(' ');
  std::string shown = item;
  if (blank != std::string::npos) {
    const size_t start = blank + std::strlen(RVSeparator);
    shown = start < item.size() ? item.substr(start) : std::string();
  }
  return SupplyToolTip(*this, pNMHDR, pResult, shown.c_str());
}

// ---- Buttons ----

CBrowseRVEntityButton::CBrowseRVEntityButton() { MapClicked(0, [this] { OnClicked(); }); }

int CBrowseRVEntityButton::Init(CRVActivitiesCombo* combo, const SUM_Stream& stream, CWnd* pWnd) {
  m_Combo = combo;
  const int rc = stream.project(m_Project);
  if (rc == SUM_OK) m_Wnd = pWnd;
  return rc;
}

void CBrowseRVEntityButton::OnClicked() {
  SUM_ImsgRedirector redirector;
  int chosen = 0;
  SUM_RVEntityID record;
  SUM_String headline;
  int rc;
  {
    CMessageFilterQuiet quiet(AfxOleGetMessageFilter());
    CWaitCursor wait;
    rc = CNautrix_KA_RV_UI::OpenRVActivityBrowser(m_Project, chosen, record, headline);
  }
  if (rc != NAUTRIX_OK) {
    ShowImsgMessages("", redirector);
  } else if (chosen && m_Combo) {
    m_Combo->AddAndSelectRecord(record, headline.c_str());
  }
}

CMenuButton::CMenuButton() { MapClicked(0, [this] { OnClicked(); }); }

void CMenuButton::ShowMenu() {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  if (FillMenu(menu) == 1) {
    // The chosen command comes back to the button, as its own menu's command.
    const int command = TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RETURNCMD, 0, 0, 0, m_hWnd, nullptr);
    if (command) OnCommand(static_cast<WPARAM>(command), 0);
    AfterMenu();
  }
  DestroyMenu(menu);
}

int CNewRVEntityButton::Init(CRVActivitiesCombo* combo, const SUM_Stream& stream, int /*unused*/, CWnd* pWnd) {
  m_Combo = combo;
  const int rc = stream.project(m_Project);
  if (rc == SUM_OK) m_Wnd = pWnd;
  return rc;
}

void CNewRVEntityButton::OnClicked() {
  if (!m_TypesLoaded) {
    SUM_ImsgRedirector redirector;
    CWaitCursor wait;
    if (CNautrix_KA_SUMProject::GetProjectRecordTypes(m_Project, m_RecordTypes) != NAUTRIX_OK) {
      wait.Restore();
      ShowImsgMessages("", redirector);
      return;
    }
    m_TypesLoaded = 1;
  }
  ShowMenu();
}

// A menu command of 0 means nothing was chosen, so the record type at position i has command i + 1.
int CNewRVEntityButton::FillMenu(HMENU menu) {
  for (int i = 0; i < m_RecordTypes.count(); ++i) {
    CString text = m_RecordTypes[i].c_str();
    text += "...";
    AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(i) + 1, text);
  }
  return 1;
}

BOOL CNewRVEntityButton::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (lParam == 0) {
    const int position = static_cast<int>(LOWORD(wParam)) - 1;
    if (position >= 0 && position < m_RecordTypes.count()) CreateRecord(m_RecordTypes[position]);
  }
  return CMenuButton::OnCommand(wParam, lParam);
}

int CNewRVEntityButton::CreateRecord(const SUM_String& recordType) {
  SUM_ImsgRedirector redirector;
  int created = 0;
  SUM_RVEntityID record;
  SUM_String headline;
  int rc;
  {
    CMessageFilterQuiet quiet(AfxOleGetMessageFilter());
    CWaitCursor wait;
    rc = CNautrix_KA_RV_UI::OpenNewRVActivityForm(recordType, m_Project, created, record, headline);
  }
  if (rc != NAUTRIX_OK) {
    ShowImsgMessages("", redirector);
    return 0;
  }
  if (created && m_Combo && m_Combo->AddAndSelectRecord(record, headline.c_str()) != 0) return 0;
  return 1;
}

// ---- Ravelle page and dialog ----

BOOL CRVEntityChooser::InitChooser(CDialog* self) {
  SUM_ImsgRedirector redirector;
  if (!m_Records.SubclassDlgItem(IDC_RV_RECORDS, self) || !m_NewButton.SubclassDlgItem(IDC_RV_NEW, self) ||
      !m_BrowseButton.SubclassDlgItem(IDC_RV_BROWSE, self)) {
    self->EndDialog(IDCANCEL);
    return FALSE;
  }
  SUM_Stream stream;
  int rc = m_View.stream(stream);
  if (rc == SUM_OK) {
    int enabled = 0;
    rc = m_View.is_rv_enabled(enabled);
  }
  if (rc == SUM_OK) {
    m_Records.SetStream(stream);
    self->EnableToolTips(TRUE);
    rc = m_View.current_activity(m_Activity);
    if (rc == SUM_E_NO_ACTIVITY) rc = SUM_OK;
    else if (rc == SUM_OK) rc = m_Records.SelectBoundRecord(m_Activity);
  }
  if (rc == SUM_OK) rc = m_NewButton.Init(&m_Records, stream, 0, nullptr);
  if (rc == SUM_OK) rc = m_BrowseButton.Init(&m_Records, stream, nullptr);
  if (rc != SUM_OK) {
    ShowImsgMessages("", redirector);
    self->EndDialog(IDCANCEL);
    return FALSE;
  }
  return TRUE;
}

bool CRVEntityChooser::Confirm() {
  SUM_RVEntityID record;
  m_Records.GetSelectedRecord(record);
  if (record.is_null()) {
    AfxMessageBox(IDS_MUST_SELECT_ACTIVITY, MB_OK | MB_ICONEXCLAMATION);
    m_Records.SetFocus();
    return false;
  }
  SUM_ImsgRedirector redirector;
  CWaitCursor wait;
  SUM_Activity started;
  int rc;
  {
    CMessageFilterQuiet quiet(AfxOleGetMessageFilter());
    rc = CNautrix_KA_StartWork::PreambleFromUI(record, SUM_String(""), m_View, 1, started, 1);
  }
  if (rc != NAUTRIX_OK) {
    wait.Restore();
    ShowImsgMessages("", redirector);
    return false;
  }
  m_Activity = started;
  rc = m_View.set_activity(m_Activity, nullptr, 0, 0);
  wait.Restore();
  if (rc != SUM_OK) {
    ShowImsgMessages("", redirector);
    return false;
  }
  return true;
}

CRVEntityPage::CRVEntityPage() : CPropertyPage(IDD_RV_ENTITY_PAGE) {}

BOOL CRVEntityPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  return InitChooser(this);
}

BOOL CRVEntityPage::OnApply() {
  if (!Confirm()) return FALSE;
  return CPropertyPage::OnApply();
}

BOOL CRVEntityPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (IsToolTipRequest(lParam)) return m_Records.GetToolTipText(reinterpret_cast<NMHDR*>(lParam), pResult);
  return CPropertyPage::OnNotify(wParam, lParam, pResult);
}

CSelectRVEntityDialog::CSelectRVEntityDialog(CWnd* pParent) : CDialog(IDD_SELECT_RV_ENTITY, pParent) {
  MapClicked(IDC_ACTIVITY_HELP, [this] { OnHelp(); });
}

BOOL CSelectRVEntityDialog::OnInitDialog() {
  if (!InitChooser(this)) return FALSE;
  return CDialog::OnInitDialog();
}

void CSelectRVEntityDialog::OnOK() {
  if (Confirm()) EndDialog(IDOK);
}

BOOL CSelectRVEntityDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (IsToolTipRequest(lParam)) return m_Records.GetToolTipText(reinterpret_cast<NMHDR*>(lParam), pResult);
  return CDialog::OnNotify(wParam, lParam, pResult);
}

void CSelectRVEntityDialog::OnHelp() { WinHelpA(m_hWnd, "scc_int.hlp", HELP_CONTEXT, 9005); }

// ---- The export ----

namespace {

CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

}  // namespace

int vdsccSetActivityOp(char* viewTag) {
  try {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    // Without a server in the process nothing has started the product's libraries yet.
    ks_system_init();
    SUM_ImsgRedirector redirector;
    SUM_View view;
    std::string tag = viewTag ? viewTag : "";
    if (tag.empty()) {
      char found[1024] = {};
      if (cmd_utl_get_view_tag(".", 1, sizeof found, found) != 0) {
        ShowImsgMessages(LoadText(IDS_SETACT_NO_VIEW_CONTEXT), redirector);
        return 0;
      }
      tag = found;
    }
    SUM_View::construct_from_tag(tag.c_str(), view);
    if (view.is_null()) {
      ShowImsgMessages(LoadText(IDS_SETACT_NO_VIEW), redirector);
      return 0;
    }
    int attached = 0;
    if (view.is_sum_view(attached) == SUM_OK && !attached) {
      // The tag takes the text's place holder as it stands, never read as a format.
      std::string text = static_cast<LPCTSTR>(LoadText(IDS_SETACT_NOT_WKF));
      if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, tag);
      ShowImsgMessages(text.c_str(), redirector);
      return 0;
    }
    int rvEnabled = 0;
    if (view.is_rv_enabled(rvEnabled) != SUM_OK) {
      ShowImsgMessages(LoadText(IDS_SETACT_RV_UNKNOWN), redirector);
      return 0;
    }
    if (rvEnabled) {
      CSelectRVEntityDialog dialog(nullptr);
      dialog.m_View = view;
      return dialog.DoModal() == IDOK ? 1 : 0;
    }
    CSelectActivityDialog dialog(nullptr);
    dialog.m_View = view;
    return dialog.DoModal() == IDOK ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
