// The pages and dialogs of SccGetCommandOptions: the check-out page (also used for add), the
// check-in and undo check-out dialogs, and the General and Operations pages of the provider's
// options. The command pages only hold check boxes that the opener seeds and reads back; the
// General and Operations pages write the user's defaults themselves when the sheet closes with OK.
#pragma once

#include <afxdlgs.h>
#include <afxwin.h>

// Dialog templates and their controls.
enum {
  IDD_GENERAL_OPTIONS = 102,
  IDD_VSNET_OPERATIONS = 106,
  IDD_CHECKIN_OPTIONS = 10000,
  IDD_CHECKOUT_OPTIONS = 10001,
  IDD_UNCHECKOUT_OPTIONS = 10002,
  IDD_OPERATIONS = 10003,

  IDC_GEN_POPULATE_LIST = 1000,
  IDC_GEN_GET_ENABLED = 1001,
  IDC_GEN_NOTE = 1028,

  IDC_CO_RESERVED = 1002,
  IDC_CO_UNRESERVED = 1013,
  IDC_CO_NONMASTERED = 1029,
  IDC_CO_PRESERVE_TIME = 1018,

  IDC_CI_IDENTICAL = 10001,
  IDC_CI_QUERY_COMMENT = 10002,
  IDC_CI_PRESERVE_TIME = 1021,

  IDC_UNCO_KEEP_COPY = 1004,

  IDC_OPS_KEEP_COPY = 1005,
  IDC_OPS_RESERVED = 1006,
  IDC_OPS_PROMPT_ACTIVITY = 1011,
  IDC_OPS_UNRESERVED = 1012,
  IDC_OPS_NONMASTERED = 1030,
  IDC_OPS_CO_PRESERVE_TIME = 1023,
  IDC_OPS_CI_PRESERVE_TIME = 1025,
  IDC_OPS_IDENTICAL = 1019,
};

class CCheckoutOptions : public CPropertyPage {
 public:
  CCheckoutOptions();
  void DoDataExchange(CDataExchange* pDX) override;

  int m_CoReserved;
  int m_CoUnreserved;
  int m_CoNonmastered;
  int m_CoPreserveTime;
};

class CCheckinOptions : public CDialog {
 public:
  explicit CCheckinOptions(CWnd* pParent = nullptr);
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;

  int m_CiQueryComment;
  int m_CiIdentical;
  int m_CiPreserveTime;
};

class CUncheckoutOptions : public CDialog {
 public:
  explicit CUncheckoutOptions(CWnd* pParent = nullptr);
  void DoDataExchange(CDataExchange* pDX) override;

  int m_KeepCopy;
};

class CGeneralOptionsPage : public CPropertyPage {
 public:
  CGeneralOptionsPage();
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_OptionsMode;
  CStatic m_NoteText;
  int m_PopulateList;
  int m_GetEnabled;
  int m_GetEnabledChanged;
};

class COperationsOptions : public CPropertyPage {
 public:
  COperationsOptions();
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_OptionsMode;
  int m_KeepCopy;
  int m_CoReserved;
  int m_PromptActivity;
  int m_CoUnreserved;
  int m_CoNonmastered;
  int m_CoPreserveTime;
  int m_CiPreserveTime;
  int m_CiIdentical;
};

class CVSNETOperationsOptions : public CPropertyPage {
 public:
  CVSNETOperationsOptions();
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;

  int m_OptionsMode;
  int m_CiIdentical;
  int m_PromptActivity;
};

// The general and operations pages as the options sheet shows them, seeded from the stored
// defaults.
void SeedGeneralPage(CGeneralOptionsPage& page, int mode);
void SeedOperationsPage(COperationsOptions& page, int mode);
