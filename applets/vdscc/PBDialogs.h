// The PowerBuilder prompts (the library of an object, the application of a project) and the
// PowerBuilder page of the options sheet.
#pragma once

#include <afxdlgs.h>
#include <afxwin.h>

enum {
  IDD_PB_OPTIONS = 110,
  IDD_PBL_PROMPT = 120,
  IDD_PBL_PROMPT_APP = 121,
  IDC_PB_VERSION_LIBRARIES = 2060,
  IDC_PBL_PROMPT_TEXT = 1017,
  IDC_PBL_LIBRARY = 1020,
  IDC_PBL_APP_APPLICATION = 1022,
  IDC_PBL_APP_LIBRARY = 1024,
  IDC_PBL_APP_BROWSE = 1026,
};

class CPBLPrompt : public CDialog {
 public:
  explicit CPBLPrompt(CWnd* pParent = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;

  CButton m_OK;
  CStatic m_PromptText;
  CString m_LibraryName;
  CString m_ObjectName;
  CString m_Title;

 private:
  void OnChangeLibrary();
};

class CPBLPromptApp : public CDialog {
 public:
  explicit CPBLPromptApp(CWnd* pParent = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;

  CEdit m_LibraryEdit;
  CEdit m_ApplicationEdit;
  CButton m_OK;
  CButton m_Browse;
  CString m_Application;
  CString m_Library;
  CString m_Title;

 private:
  void UpdateOK();
  void OnBrowse();
};

class CPowerBuilderOptions : public CPropertyPage {
 public:
  CPowerBuilderOptions();
  void DoDataExchange(CDataExchange* pDX) override;

  int m_VersionLibraries;
};

// The library name last confirmed in a library prompt, for the rest of the process.
extern CString g_LastLibraryName;
