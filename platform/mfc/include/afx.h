// The framework's base: CObject, CString and the string-formatting helpers.
#pragma once

#include <cstdarg>
#include <string>

// The Windows declarations first, so that any name they map (A/W forms) maps here alike.
#include <windows.h>

#define AFXAPI
#define AFX_CDECL
#ifndef AFX_PRINTF_LIKE
#define AFX_PRINTF_LIKE(fmt, first) __attribute__((format(printf, fmt, first)))
#endif

class CObject {
 public:
  virtual ~CObject() = default;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

// A string of UTF-8 bytes. Indexes and lengths count bytes.
class CString {
 public:
  CString() = default;
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  // Null gives the empty string; a MAKEINTRESOURCE value loads that string resource.
  CString(LPCTSTR psz);
  CString(LPCTSTR pch, int nLength);
  CString(TCHAR ch, int nRepeat = 1);
  explicit CString(const std::string& s) : m_str(s) {}

  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(LPCTSTR psz);
  CString& operator=(TCHAR ch);

  int GetLength() const { return static_cast<int>(m_str.size()); }
  BOOL IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }

  // Out-of-range indexes throw std::out_of_range.
  TCHAR GetAt(int nIndex) const;
  void SetAt(int nIndex, TCHAR ch);
  TCHAR operator[](int nIndex) const { return GetAt(nIndex); }

  operator LPCTSTR() const { return m_str.c_str(); }
  const std::string& str() const { return m_str; }

  CString& operator+=(const CString& s);
  CString& operator+=(LPCTSTR psz);
  CString& operator+=(TCHAR ch);

  int Compare(LPCTSTR psz) const;
  int CompareNoCase(LPCTSTR psz) const;

  CString Mid(int nFirst) const;
  CString Mid(int nFirst, int nCount) const;
  CString Left(int nCount) const;
  CString Right(int nCount) const;

  int Find(TCHAR ch) const { return Find(ch, 0); }
  int Find(TCHAR ch, int nStart) const;
  int Find(LPCTSTR pszSub) const { return Find(pszSub, 0); }
  int Find(LPCTSTR pszSub, int nStart) const;
  int ReverseFind(TCHAR ch) const;
  int FindOneOf(LPCTSTR pszCharSet) const;

  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();

  CString& TrimLeft();
  CString& TrimLeft(TCHAR chTarget);
  CString& TrimLeft(LPCTSTR pszTargets);
  CString& TrimRight();
  CString& TrimRight(TCHAR chTarget);
  CString& TrimRight(LPCTSTR pszTargets);
  CString& Trim() { return TrimLeft().TrimRight(); }

  int Replace(TCHAR chOld, TCHAR chNew);
  int Replace(LPCTSTR pszOld, LPCTSTR pszNew);
  int Remove(TCHAR ch);
  int Insert(int nIndex, TCHAR ch);
  int Insert(int nIndex, LPCTSTR psz);
  int Delete(int nIndex, int nCount = 1);

  // printf-style; the result has no length limit.
  void Format(LPCTSTR pszFormat, ...) AFX_PRINTF_LIKE(2, 3);
  void FormatV(LPCTSTR pszFormat, va_list args);
  void Format(UINT nFormatID, ...);
  // Message-style inserts %1..%99: each argument is a text unless the insert names a printf
  // conversion (%1!d!). Inserted texts are never read as formats. Escapes: %n (CR LF), %r, %t,
  // %0 (end), %% and %. %! and "% ". Throws std::invalid_argument for a conversion it cannot
  // read safely.
  void AFX_CDECL FormatMessage(LPCTSTR pszFormat, ...);
  void AFX_CDECL FormatMessage(UINT nFormatID, ...);
  void FormatMessageV(LPCTSTR pszFormat, va_list* pArgs);

  // The string resource from the current module's resource handle; FALSE (string left empty)
  // when there is none.
  BOOL LoadString(UINT nID);

  // Room for at least nMinBufLength characters and a NUL; ReleaseBuffer(-1) ends the string at
  // its first NUL within the buffer.
  LPTSTR GetBuffer(int nMinBufLength);
  LPTSTR GetBuffer() { return GetBuffer(0); }
  LPTSTR GetBufferSetLength(int nNewLength);
  void ReleaseBuffer(int nNewLength = -1);

 private:
  std::string m_str;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, LPCTSTR b);
CString operator+(LPCTSTR a, const CString& b);
CString operator+(const CString& a, TCHAR b);
CString operator+(TCHAR a, const CString& b);

bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, LPCTSTR b);
bool operator==(LPCTSTR a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, LPCTSTR b);
bool operator!=(LPCTSTR a, const CString& b);
bool operator<(const CString& a, const CString& b);
bool operator<(const CString& a, LPCTSTR b);
bool operator<(LPCTSTR a, const CString& b);
bool operator>(const CString& a, const CString& b);
bool operator<=(const CString& a, const CString& b);
bool operator>=(const CString& a, const CString& b);

// Replaces %1..%9 in the format with the texts (a missing text inserts nothing); every other
// character, "%%" included, is copied as it is. The texts are never read as formats.
void AFXAPI AfxFormatStrings(CString& rString, LPCTSTR lpszFormat, LPCTSTR const* rglpsz, int nString);
void AFXAPI AfxFormatStrings(CString& rString, UINT nIDS, LPCTSTR const* rglpsz, int nString);
void AFXAPI AfxFormatString1(CString& rString, UINT nIDS, LPCTSTR lpsz1);
void AFXAPI AfxFormatString2(CString& rString, UINT nIDS, LPCTSTR lpsz1, LPCTSTR lpsz2);
