// The common file dialogs over the user layer's file prompts.
#include <afxdlgs.h>

#include <cstring>

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : m_ofn{}, m_bOpenFileDialog(bOpenFileDialog), m_szFileName(MAX_PATH * 4, '\0') {
  // "A|*.a|B|*.b||" becomes the zero-separated pairs that the dialog takes.
  if (lpszFilter) {
    m_strFilter = lpszFilter;
    for (char& c : m_strFilter)
      if (c == '|') c = '\0';
    m_strFilter.push_back('\0');
  }
  if (lpszDefExt) m_strDefExt = lpszDefExt;
  if (lpszFileName) std::strncpy(m_szFileName.data(), lpszFileName, m_szFileName.size() - 1);
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.hwndOwner = pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr;
  m_ofn.lpstrFilter = lpszFilter ? m_strFilter.c_str() : nullptr;
  m_ofn.lpstrFile = m_szFileName.data();
  m_ofn.nMaxFile = static_cast<DWORD>(m_szFileName.size());
  m_ofn.lpstrDefExt = lpszDefExt ? m_strDefExt.c_str() : nullptr;
  m_ofn.Flags = dwFlags;
}

INT_PTR CFileDialog::DoModal() {
  BOOL chosen = m_bOpenFileDialog ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
  return chosen ? IDOK : IDCANCEL;
}
