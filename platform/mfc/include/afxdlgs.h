// Property pages and sheets.
#pragma once

#include <vector>

#include "afxwin.h"
#include "ui/winui.h"

#ifndef OFN_EXPLORER
#define OFN_EXPLORER 0x00080000u
#endif

#define PSH_DEFAULT 0x00000000u
#define PSH_PROPTITLE 0x00000001u
#define PSH_USEHICON 0x00000002u
#define PSH_PROPSHEETPAGE 0x00000008u
#define PSH_NOAPPLYNOW 0x00000080u
#define PSH_HASHELP 0x00000200u
#define PSP_DEFAULT 0x00000000u
#define PSP_USETITLE 0x00000008u
#define PSP_HASHELP 0x00000020u
#define ID_APPLY_NOW 0x3021

struct PROPSHEETHEADERA {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  LPCSTR pszCaption;
  UINT nPages;
  UINT nStartPage;
};
struct PROPSHEETPAGEA {
  DWORD dwSize;
  DWORD dwFlags;
  LPCSTR pszTemplate;
  LPCSTR pszTitle;
};

class CPropertySheet;

class CPropertyPage : public CDialog {
 public:
  explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
  ~CPropertyPage() override;

  // The page's sheet hears of the change (its Apply button, when it has one).
  void SetModified(BOOL bChanged = TRUE) { m_bModified = bChanged; }
  BOOL IsModified() const { return m_bModified; }

  virtual BOOL OnSetActive() { return TRUE; }
  virtual BOOL OnKillActive() { return TRUE; }
  // OK and Apply: runs OnOK, clears the modified flag.
  virtual BOOL OnApply();
  virtual void OnReset() { OnCancel(); }
  virtual BOOL OnQueryCancel() { return TRUE; }
  // The page's share of closing the sheet; the default does nothing.
  void OnOK() override {}
  void OnCancel() override {}
  // A page is no dialog of its own: DoModal is refused.
  INT_PTR DoModal() override { return -1; }

  PROPSHEETPAGEA m_psp;
  CPropertySheet* GetSheet() const { return m_pSheet; }
  // The caption string given at construction (empty when the template's caption is used).
  const CString& GetTitle() const { return m_strCaption; }

 private:
  friend class CPropertySheet;
  friend class afx::ModalHost;
  CPropertySheet* m_pSheet = nullptr;
  UINT m_nIDCaption;
  CString m_strCaption;
  BOOL m_bModified = FALSE;
  BOOL m_bCreated = FALSE;
};

class CPropertySheet : public CWnd {
 public:
  explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  explicit CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  ~CPropertySheet() override;

  void AddPage(CPropertyPage* pPage);
  void RemovePage(CPropertyPage* pPage);
  int GetPageCount() const { return static_cast<int>(m_pages.size()); }
  CPropertyPage* GetPage(int nPage) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const { return m_nActive; }
  // Shows the sheet: one ui::Page per page. OK exchanges the data of every page that was shown
  // and runs their OnApply, then returns IDOK; Cancel returns IDCANCEL with no member changed.
  // -1 when a page template cannot be found, the sheet has no page or is already shown.
  virtual INT_PTR DoModal();
  void EndDialog(int nEndID);
  BOOL SetActivePage(int nPage);
  void SetTitle(LPCTSTR lpszText, UINT nStyle = 0);

  PROPSHEETHEADERA m_psh;

 private:
  friend class afx::ModalHost;
  std::vector<CPropertyPage*> m_pages;
  afx::ModalHost* m_pHost = nullptr;
  CString m_strCaption;
  UINT m_nIDCaption = 0;
  int m_nActive = 0;
};

// The common file-open and file-save dialogs. The filter is written as "Text|*.ext|...||".
class CFileDialog {
 public:
  explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr);
  virtual ~CFileDialog() = default;
  CFileDialog(const CFileDialog&) = delete;
  CFileDialog& operator=(const CFileDialog&) = delete;

  // IDOK with the chosen path, IDCANCEL when the user cancelled or the dialog failed.
  virtual INT_PTR DoModal();
  CString GetPathName() const { return CString(m_szFileName.data()); }

  OPENFILENAMEA m_ofn;

 private:
  BOOL m_bOpenFileDialog;
  std::string m_strFilter;
  std::string m_strDefExt;
  std::vector<char> m_szFileName;
};
