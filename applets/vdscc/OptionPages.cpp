#include "OptionPages.h"

#include "SccOptions.h"
#include "VDSccSrvr.h"

namespace {

// The unreserved box only means something while reserved is on; turning reserved off clears it.
void UpdateReservedDependents(CWnd& page, const int& reserved, int& unreserved, int unreservedId) {
  page.UpdateData(TRUE);
  if (CWnd* box = page.GetDlgItem(unreservedId)) box->EnableWindow(reserved == 1);
  if (reserved == 0) {
    unreserved = 0;
    page.UpdateData(FALSE);
  }
}

}  // namespace

// ---- Check-out page ----

CCheckoutOptions::CCheckoutOptions()
    : CPropertyPage(IDD_CHECKOUT_OPTIONS), m_CoReserved(0), m_CoUnreserved(0), m_CoNonmastered(0),
      m_CoPreserveTime(0) {
  MapClicked(IDC_CO_RESERVED,
             [this] { UpdateReservedDependents(*this, m_CoReserved, m_CoUnreserved, IDC_CO_UNRESERVED); });
}

void CCheckoutOptions::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_CO_RESERVED, m_CoReserved);
  DDX_Check(pDX, IDC_CO_UNRESERVED, m_CoUnreserved);
  DDX_Check(pDX, IDC_CO_NONMASTERED, m_CoNonmastered);
  DDX_Check(pDX, IDC_CO_PRESERVE_TIME, m_CoPreserveTime);
}

// ---- Check-in dialog ----

CCheckinOptions::CCheckinOptions(CWnd* pParent)
    : CDialog(IDD_CHECKIN_OPTIONS, pParent), m_CiQueryComment(0), m_CiIdentical(0), m_CiPreserveTime(0) {}

void CCheckinOptions::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_CI_QUERY_COMMENT, m_CiQueryComment);
  DDX_Check(pDX, IDC_CI_IDENTICAL, m_CiIdentical);
  DDX_Check(pDX, IDC_CI_PRESERVE_TIME, m_CiPreserveTime);
}

void CCheckinOptions::OnOK() {
  if (UpdateData(TRUE)) EndDialog(IDOK);
}

// ---- Undo check-out dialog ----

CUncheckoutOptions::CUncheckoutOptions(CWnd* pParent) : CDialog(IDD_UNCHECKOUT_OPTIONS, pParent), m_KeepCopy(0) {}

void CUncheckoutOptions::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_UNCO_KEEP_COPY, m_KeepCopy);
}

// ---- General page ----

CGeneralOptionsPage::CGeneralOptionsPage()
    : CPropertyPage(IDD_GENERAL_OPTIONS), m_OptionsMode(0), m_PopulateList(0), m_GetEnabled(0),
      m_GetEnabledChanged(0) {
  MapClicked(IDC_GEN_GET_ENABLED, [this] {
    m_GetEnabledChanged = 1;
    SetModified(TRUE);
  });
  MapClicked(IDC_GEN_POPULATE_LIST, [this] { SetModified(TRUE); });
}

void CGeneralOptionsPage::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_GEN_NOTE, m_NoteText);
  DDX_Check(pDX, IDC_GEN_POPULATE_LIST, m_PopulateList);
  DDX_Check(pDX, IDC_GEN_GET_ENABLED, m_GetEnabled);
}

BOOL CGeneralOptionsPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  if (m_OptionsMode == CSccOptions::kModeVsNet) m_NoteText.ShowWindow(SW_SHOW);
  return TRUE;
}

void CGeneralOptionsPage::OnOK() {
  if (!UpdateData(TRUE)) return;
  if (m_GetEnabledChanged) {
    CString text, caption;
    text.LoadString(IDS_RESTART_FOR_GET);
    caption.LoadString(IDS_WARNING);
    MessageBox(text, caption, MB_OK);
  }
  CSccOptions options;
  options.SetGetEnabled(m_GetEnabled);
  options.SetPopulateList(m_PopulateList);
  CPropertyPage::OnOK();
}

// ---- Operations page ----

COperationsOptions::COperationsOptions()
    : CPropertyPage(IDD_OPERATIONS), m_OptionsMode(0), m_KeepCopy(0), m_CoReserved(0), m_PromptActivity(0),
      m_CoUnreserved(0), m_CoNonmastered(0), m_CoPreserveTime(0), m_CiPreserveTime(0), m_CiIdentical(0) {
  MapClicked(IDC_OPS_RESERVED, [this] {
    UpdateReservedDependents(*this, m_CoReserved, m_CoUnreserved, IDC_OPS_UNRESERVED);
    SetModified(TRUE);
  });
  for (int id : {IDC_OPS_KEEP_COPY, IDC_OPS_UNRESERVED, IDC_OPS_NONMASTERED, IDC_OPS_PROMPT_ACTIVITY,
                 IDC_OPS_CO_PRESERVE_TIME, IDC_OPS_CI_PRESERVE_TIME, IDC_OPS_IDENTICAL})
    MapClicked(static_cast<UINT>(id), [this] { SetModified(TRUE); });
}

void COperationsOptions::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_OPS_KEEP_COPY, m_KeepCopy);
  DDX_Check(pDX, IDC_OPS_RESERVED, m_CoReserved);
  DDX_Check(pDX, IDC_OPS_PROMPT_ACTIVITY, m_PromptActivity);
  DDX_Check(pDX, IDC_OPS_UNRESERVED, m_CoUnreserved);
  DDX_Check(pDX, IDC_OPS_NONMASTERED, m_CoNonmastered);
  DDX_Check(pDX, IDC_OPS_CO_PRESERVE_TIME, m_CoPreserveTime);
  DDX_Check(pDX, IDC_OPS_CI_PRESERVE_TIME, m_CiPreserveTime);
  DDX_Check(pDX, IDC_OPS_IDENTICAL, m_CiIdentical);
}

BOOL COperationsOptions::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  UpdateReservedDependents(*this, m_CoReserved, m_CoUnreserved, IDC_OPS_UNRESERVED);
  SetModified(TRUE);
  return TRUE;
}

void COperationsOptions::OnOK() {
  if (!UpdateData(TRUE)) return;
  CSccOptions options;
  options.SetMode(m_OptionsMode);
  options.SetCheckoutModes(m_CoReserved, m_CoUnreserved, m_CoNonmastered);
  options.SetUncheckoutKeep(m_KeepCopy);
  options.SetPromptActivity(m_PromptActivity);
  options.SetCiPreserveTime(m_CiPreserveTime);
  options.SetCoPreserveTime(m_CoPreserveTime);
  options.SetAllowIdentical(m_CiIdentical);
  CPropertyPage::OnOK();
}

// ---- Operations page of Visual Studio .NET ----

CVSNETOperationsOptions::CVSNETOperationsOptions()
    : CPropertyPage(IDD_VSNET_OPERATIONS), m_OptionsMode(0), m_CiIdentical(0), m_PromptActivity(0) {
  MapClicked(IDC_OPS_PROMPT_ACTIVITY, [this] { SetModified(TRUE); });
  MapClicked(IDC_OPS_IDENTICAL, [this] { SetModified(TRUE); });
}

void CVSNETOperationsOptions::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_OPS_IDENTICAL, m_CiIdentical);
  DDX_Check(pDX, IDC_OPS_PROMPT_ACTIVITY, m_PromptActivity);
}

void CVSNETOperationsOptions::OnOK() {
  if (!UpdateData(TRUE)) return;
  CSccOptions options;
  options.SetMode(m_OptionsMode);
  options.SetPromptActivity(m_PromptActivity);
  options.SetAllowIdentical(m_CiIdentical);
  CPropertyPage::OnOK();
}
