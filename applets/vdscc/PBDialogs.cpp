#include "PBDialogs.h"

#include "PBVDSccSrvr.h"

CString g_LastLibraryName;

// ---- The library of an object ----

CPBLPrompt::CPBLPrompt(CWnd* pParent) : CDialog(IDD_PBL_PROMPT, pParent) {
  MapChange(IDC_PBL_LIBRARY, [this] { OnChangeLibrary(); });
}

void CPBLPrompt::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDOK, m_OK);
  DDX_Control(pDX, IDC_PBL_PROMPT_TEXT, m_PromptText);
  DDX_Text(pDX, IDC_PBL_LIBRARY, m_LibraryName);
  DDV_MaxChars(pDX, m_LibraryName, 80);
}

BOOL CPBLPrompt::OnInitDialog() {
  CDialog::OnInitDialog();
  CString text;
  AfxFormatString1(text, IDS_PB_LIBRARY_PROMPT, m_ObjectName);
  m_PromptText.SetWindowText(text);
  if (!g_LastLibraryName.IsEmpty()) SetDlgItemText(IDC_PBL_LIBRARY, g_LastLibraryName);
  OnChangeLibrary();
  if (!m_Title.IsEmpty()) SetWindowText(m_Title);
  return TRUE;
}

void CPBLPrompt::OnChangeLibrary() {
  CWnd* edit = GetDlgItem(IDC_PBL_LIBRARY);
  m_OK.EnableWindow(edit && edit->GetWindowTextLength() > 0);
}

void CPBLPrompt::OnOK() {
  GetDlgItemText(IDC_PBL_LIBRARY, g_LastLibraryName);
  CDialog::OnOK();
}

// ---- The application of a project ----

CPBLPromptApp::CPBLPromptApp(CWnd* pParent) : CDialog(IDD_PBL_PROMPT_APP, pParent) {
  MapChange(IDC_PBL_APP_APPLICATION, [this] { UpdateOK(); });
  MapChange(IDC_PBL_APP_LIBRARY, [this] { UpdateOK(); });
  MapClicked(IDC_PBL_APP_BROWSE, [this] { OnBrowse(); });
}

void CPBLPromptApp::DoDataExchange(CDataExchange* pDX) {
  DDX_Control(pDX, IDC_PBL_APP_LIBRARY, m_LibraryEdit);
  DDX_Control(pDX, IDC_PBL_APP_APPLICATION, m_ApplicationEdit);
  DDX_Control(pDX, IDOK, m_OK);
  DDX_Control(pDX, IDC_PBL_APP_BROWSE, m_Browse);
  DDX_Text(pDX, IDC_PBL_APP_APPLICATION, m_Application);
  DDV_MaxChars(pDX, m_Application, 80);
  DDX_Text(pDX, IDC_PBL_APP_LIBRARY, m_Library);
  DDV_MaxChars(pDX, m_Library, 120);
}

BOOL CPBLPromptApp::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_Title.IsEmpty()) SetWindowText(m_Title);
  UpdateOK();
  return TRUE;
}

void CPBLPromptApp::UpdateOK() {
  m_OK.EnableWindow(m_ApplicationEdit.GetWindowTextLength() > 0 && m_LibraryEdit.GetWindowTextLength() > 0);
}

void CPBLPromptApp::OnBrowse() {
  CFileDialog dialog(TRUE, "*.pbl", nullptr, OFN_EXPLORER | OFN_PATHMUSTEXIST, "PB Libraries|*.pbl||", this);
  CString title;
  title.LoadString(IDS_PB_SELECT_LIBRARY);
  dialog.m_ofn.lpstrTitle = title;
  if (dialog.DoModal() != IDOK) return;
  m_LibraryEdit.SetWindowText(dialog.GetPathName());
  UpdateOK();
}

// ---- The PowerBuilder page ----

CPowerBuilderOptions::CPowerBuilderOptions() : CPropertyPage(IDD_PB_OPTIONS), m_VersionLibraries(1) {}

void CPowerBuilderOptions::DoDataExchange(CDataExchange* pDX) {
  DDX_Check(pDX, IDC_PB_VERSION_LIBRARIES, m_VersionLibraries);
}
