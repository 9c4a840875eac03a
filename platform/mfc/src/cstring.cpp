#include <afx.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <vector>

#include "win/machine.h"
#include "afx_internal.h"

namespace {

const std::string kWhitespace = " \t\r\n\v\f";

// Runs `f` and hands back what it threw, so that the caller ends its argument list before rethrowing.
template <class F>
std::exception_ptr run_catching(F f) {
  try {
    f();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

size_t clamp_index(int n, size_t size) {
  if (n < 0) return 0;
  return std::min(static_cast<size_t>(n), size);
}

}  // namespace

CString::CString(LPCTSTR psz) {
  if (psz == nullptr) return;
  if (IS_INTRESOURCE(psz)) {
    LoadString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(psz)));
    return;
  }
  m_str = psz;
}

CString::CString(LPCTSTR pch, int nLength) {
  if (pch != nullptr && nLength > 0) m_str.assign(pch, static_cast<size_t>(nLength));
}

CString::CString(TCHAR ch, int nRepeat) {
  if (nRepeat > 0) m_str.assign(static_cast<size_t>(nRepeat), ch);
}

CString& CString::operator=(LPCTSTR psz) {
  m_str = psz ? psz : "";
  return *this;
}

CString& CString::operator=(TCHAR ch) {
  m_str.assign(1, ch);
  return *this;
}

TCHAR CString::GetAt(int nIndex) const {
  if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_str.size())
    throw std::out_of_range("CString index " + std::to_string(nIndex) + " outside a string of " +
                            std::to_string(m_str.size()));
  return m_str[static_cast<size_t>(nIndex)];
}

void CString::SetAt(int nIndex, TCHAR ch) {
  GetAt(nIndex);
  m_str[static_cast<size_t>(nIndex)] = ch;
}

CString& CString::operator+=(const CString& s) {
  m_str += s.m_str;
  return *this;
}
CString& CString::operator+=(LPCTSTR psz) {
  if (psz) m_str += psz;
  return *this;
}
CString& CString::operator+=(TCHAR ch) {
  m_str += ch;
  return *this;
}

int CString::Compare(LPCTSTR psz) const { return std::strcmp(m_str.c_str(), psz ? psz : ""); }

int CString::CompareNoCase(LPCTSTR psz) const { return win::icompare(m_str, psz ? psz : ""); }

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }

CString CString::Mid(int nFirst, int nCount) const {
  size_t first = clamp_index(nFirst, m_str.size());
  size_t count = nCount < 0 ? 0 : static_cast<size_t>(nCount);
  return CString(m_str.substr(first, count));
}

CString CString::Left(int nCount) const { return CString(m_str.substr(0, clamp_index(nCount, m_str.size()))); }

CString CString::Right(int nCount) const {
  size_t n = clamp_index(nCount, m_str.size());
  return CString(m_str.substr(m_str.size() - n));
}

int CString::Find(TCHAR ch, int nStart) const {
  if (nStart < 0) nStart = 0;
  if (static_cast<size_t>(nStart) >= m_str.size()) return -1;
  size_t at = m_str.find(ch, static_cast<size_t>(nStart));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(LPCTSTR pszSub, int nStart) const {
  if (pszSub == nullptr) return -1;
  if (nStart < 0) nStart = 0;
  if (static_cast<size_t>(nStart) > m_str.size()) return -1;
  size_t at = m_str.find(pszSub, static_cast<size_t>(nStart));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(TCHAR ch) const {
  size_t at = m_str.rfind(ch);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::FindOneOf(LPCTSTR pszCharSet) const {
  if (pszCharSet == nullptr || *pszCharSet == 0) return -1;
  size_t at = m_str.find_first_of(pszCharSet);
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

CString& CString::MakeUpper() {
  m_str = win::fold_case(m_str);
  return *this;
}

// Only ASCII letters: the platform has one folding, to upper case.
CString& CString::MakeLower() {
  for (char& c : m_str)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return *this;
}

CString& CString::MakeReverse() {
  std::reverse(m_str.begin(), m_str.end());
  return *this;
}

CString& CString::TrimLeft() { return TrimLeft(kWhitespace.c_str()); }
CString& CString::TrimLeft(TCHAR chTarget) {
  m_str.erase(0, std::min(m_str.find_first_not_of(chTarget), m_str.size()));
  return *this;
}
CString& CString::TrimLeft(LPCTSTR pszTargets) {
  if (pszTargets == nullptr || *pszTargets == 0) return *this;
  m_str.erase(0, std::min(m_str.find_first_not_of(pszTargets), m_str.size()));
  return *this;
}
CString& CString::TrimRight() { return TrimRight(kWhitespace.c_str()); }
CString& CString::TrimRight(TCHAR chTarget) {
  size_t last = m_str.find_last_not_of(chTarget);
  m_str.erase(last == std::string::npos ? 0 : last + 1);
  return *this;
}
CString& CString::TrimRight(LPCTSTR pszTargets) {
  if (pszTargets == nullptr || *pszTargets == 0) return *this;
  size_t last = m_str.find_last_not_of(pszTargets);
  m_str.erase(last == std::string::npos ? 0 : last + 1);
  return *this;
}

int CString::Replace(TCHAR chOld, TCHAR chNew) {
  int n = 0;
  for (char& c : m_str)
    if (c == chOld) {
      c = chNew;
      ++n;
    }
  return n;
}

int CString::Replace(LPCTSTR pszOld, LPCTSTR pszNew) {
  if (pszOld == nullptr || *pszOld == 0) return 0;
  std::string from = pszOld, to = pszNew ? pszNew : "";
  std::string out;
  int n = 0;
  size_t pos = 0;
  for (size_t at; (at = m_str.find(from, pos)) != std::string::npos; pos = at + from.size()) {
    out.append(m_str, pos, at - pos);
    out += to;
    ++n;
  }
  if (n == 0) return 0;
  out.append(m_str, pos, std::string::npos);
  m_str.swap(out);
  return n;
}

int CString::Remove(TCHAR ch) {
  size_t before = m_str.size();
  m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
  return static_cast<int>(before - m_str.size());
}

int CString::Insert(int nIndex, TCHAR ch) {
  m_str.insert(clamp_index(nIndex, m_str.size()), 1, ch);
  return GetLength();
}

int CString::Insert(int nIndex, LPCTSTR psz) {
  if (psz) m_str.insert(clamp_index(nIndex, m_str.size()), psz);
  return GetLength();
}

int CString::Delete(int nIndex, int nCount) {
  if (nIndex < 0) nIndex = 0;
  if (nCount > 0 && static_cast<size_t>(nIndex) < m_str.size())
    m_str.erase(static_cast<size_t>(nIndex), static_cast<size_t>(nCount));
  return GetLength();
}

void CString::FormatV(LPCTSTR pszFormat, va_list args) {
  if (pszFormat == nullptr) {
    m_str.clear();
    return;
  }
  std::vector<char> buf(256);
  for (;;) {
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(buf.data(), buf.size(), pszFormat, copy);
    va_end(copy);
    if (n < 0) throw std::invalid_argument("CString::Format: the format cannot be written");
    if (static_cast<size_t>(n) < buf.size()) {
      m_str.assign(buf.data(), static_cast<size_t>(n));
      return;
    }
    buf.resize(static_cast<size_t>(n) + 1);
  }
}

void CString::Format(LPCTSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  std::exception_ptr error = run_catching([&] { FormatV(pszFormat, args); });
  va_end(args);
  if (error) std::rethrow_exception(error);
}

void CString::Format(UINT nFormatID, ...) {
  CString format;
  if (!format.LoadString(nFormatID)) {
    m_str.clear();
    return;
  }
  va_list args;
  va_start(args, nFormatID);
  std::exception_ptr error = run_catching([&] { FormatV(format, args); });
  va_end(args);
  if (error) std::rethrow_exception(error);
}

namespace {

// One printf conversion of a message insert, e.g. "-8lu" of %1!-8lu!.
struct InsertSpec {
  std::string printf_spec = "s";
  enum Type { Text, Int, Long, LongLong } type = Text;
};

InsertSpec parse_insert_spec(const std::string& spec) {
  InsertSpec out;
  out.printf_spec = spec;
  size_t i = 0;
  while (i < spec.size() && std::strchr("-+ #0", spec[i])) ++i;
  while (i < spec.size() && std::isdigit(static_cast<unsigned char>(spec[i]))) ++i;
  if (i < spec.size() && spec[i] == '.') {
    ++i;
    while (i < spec.size() && std::isdigit(static_cast<unsigned char>(spec[i]))) ++i;
  }
  int longs = 0;
  bool half = false;
  while (i < spec.size() && (spec[i] == 'l' || spec[i] == 'h')) {
    if (spec[i] == 'l') ++longs; else half = true;
    ++i;
  }
  if (i + 1 != spec.size() || longs > 2 || (half && longs))
    throw std::invalid_argument("FormatMessage: unsupported insert conversion !" + spec + "!");
  char conv = spec[i];
  if (conv == 's') {
    if (longs || half) throw std::invalid_argument("FormatMessage: unsupported insert conversion !" + spec + "!");
    out.type = InsertSpec::Text;
  } else if (std::strchr("diouxXc", conv)) {
    out.type = longs == 2 ? InsertSpec::LongLong : longs == 1 ? InsertSpec::Long : InsertSpec::Int;
  } else {
    throw std::invalid_argument("FormatMessage: unsupported insert conversion !" + spec + "!");
  }
  return out;
}

struct Piece {
  bool insert = false;
  std::string text;  // literal text
  int index = 0;     // 1-based argument number
  InsertSpec spec;
};

std::vector<Piece> parse_message(const char* f) {
  std::vector<Piece> pieces;
  auto literal = [&](const std::string& t) {
    if (pieces.empty() || pieces.back().insert) pieces.push_back(Piece{});
    pieces.back().text += t;
  };
  for (const char* p = f; *p;) {
    if (*p != '%') {
      literal(std::string(1, *p++));
      continue;
    }
    char c = p[1];
    if (c >= '1' && c <= '9') {
      int index = c - '0';
      p += 2;
      if (*p >= '0' && *p <= '9') index = index * 10 + (*p++ - '0');
      Piece piece;
      piece.insert = true;
      piece.index = index;
      if (*p == '!') {
        const char* end = std::strchr(p + 1, '!');
        if (end == nullptr) throw std::invalid_argument("FormatMessage: insert conversion without its closing '!'");
        piece.spec = parse_insert_spec(std::string(p + 1, end));
        p = end + 1;
      }
      pieces.push_back(std::move(piece));
    } else if (c == '0') {
      break;
    } else if (c == 'n') {
      literal("\r\n");
      p += 2;
    } else if (c == 'r') {
      literal("\r");
      p += 2;
    } else if (c == 't') {
      literal("\t");
      p += 2;
    } else if (c == '%' || c == '!' || c == '.' || c == ' ' || c == '\\') {
      literal(std::string(1, c));
      p += 2;
    } else if (c == 0) {
      literal("%");
      ++p;
    } else {
      literal(std::string(1, '%'));
      ++p;
    }
  }
  return pieces;
}

}  // namespace

void CString::FormatMessageV(LPCTSTR pszFormat, va_list* pArgs) {
  if (pszFormat == nullptr) {
    m_str.clear();
    return;
  }
  std::vector<Piece> pieces = parse_message(pszFormat);
  // Arguments are read in order 1..max; each number's type comes from its inserts, which must agree.
  int max_index = 0;
  std::vector<const InsertSpec*> types(100, nullptr);
  for (const Piece& piece : pieces) {
    if (!piece.insert) continue;
    max_index = std::max(max_index, piece.index);
    const InsertSpec*& t = types[static_cast<size_t>(piece.index)];
    if (t && t->type != piece.spec.type)
      throw std::invalid_argument("FormatMessage: insert %" + std::to_string(piece.index) + " used with two types");
    t = &piece.spec;
  }
  struct Value {
    const char* text = nullptr;
    long long number = 0;
  };
  std::vector<Value> values(static_cast<size_t>(max_index) + 1);
  for (int i = 1; i <= max_index; ++i) {
    const InsertSpec* t = types[static_cast<size_t>(i)];
    // A number that no insert uses is still a text-sized argument in the list.
    InsertSpec::Type type = t ? t->type : InsertSpec::Text;
    switch (type) {
      case InsertSpec::Text: values[static_cast<size_t>(i)].text = va_arg(*pArgs, const char*); break;
      case InsertSpec::Int: values[static_cast<size_t>(i)].number = va_arg(*pArgs, int); break;
      case InsertSpec::Long: values[static_cast<size_t>(i)].number = va_arg(*pArgs, long); break;
      case InsertSpec::LongLong: values[static_cast<size_t>(i)].number = va_arg(*pArgs, long long); break;
    }
  }
  std::string out;
  for (const Piece& piece : pieces) {
    if (!piece.insert) {
      out += piece.text;
      continue;
    }
    const Value& v = values[static_cast<size_t>(piece.index)];
    std::string spec = "%" + piece.spec.printf_spec;
    CString one;
    switch (piece.spec.type) {
      case InsertSpec::Text:
        if (piece.spec.printf_spec == "s") {
          out += v.text ? v.text : "(null)";
          continue;
        }
        one.Format(spec.c_str(), v.text ? v.text : "(null)");
        break;
      case InsertSpec::Int: one.Format(spec.c_str(), static_cast<int>(v.number)); break;
      case InsertSpec::Long: one.Format(spec.c_str(), static_cast<long>(v.number)); break;
      case InsertSpec::LongLong: one.Format(spec.c_str(), v.number); break;
    }
    out += one.m_str;
  }
  m_str.swap(out);
}

void CString::FormatMessage(LPCTSTR pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  std::exception_ptr error = run_catching([&] { FormatMessageV(pszFormat, &args); });
  va_end(args);
  if (error) std::rethrow_exception(error);
}

void CString::FormatMessage(UINT nFormatID, ...) {
  CString format;
  if (!format.LoadString(nFormatID)) {
    m_str.clear();
    return;
  }
  va_list args;
  va_start(args, nFormatID);
  std::exception_ptr error = run_catching([&] { FormatMessageV(format, &args); });
  va_end(args);
  if (error) std::rethrow_exception(error);
}

BOOL CString::LoadString(UINT nID) {
  std::string text;
  if (!afx::load_string(afx::resource_handle(), nID, text)) {
    m_str.clear();
    return FALSE;
  }
  m_str.swap(text);
  return TRUE;
}

LPTSTR CString::GetBuffer(int nMinBufLength) {
  if (nMinBufLength > GetLength()) m_str.resize(static_cast<size_t>(nMinBufLength));
  return m_str.data();
}

LPTSTR CString::GetBufferSetLength(int nNewLength) {
  m_str.resize(nNewLength < 0 ? 0 : static_cast<size_t>(nNewLength));
  return m_str.data();
}

void CString::ReleaseBuffer(int nNewLength) {
  if (nNewLength < 0) nNewLength = static_cast<int>(strnlen(m_str.c_str(), m_str.size()));
  m_str.resize(std::min(static_cast<size_t>(nNewLength), m_str.size()));
}

CString operator+(const CString& a, const CString& b) { return CString(a.str() + b.str()); }
CString operator+(const CString& a, LPCTSTR b) { return CString(a) += b; }
CString operator+(LPCTSTR a, const CString& b) { return CString(a) += b; }
CString operator+(const CString& a, TCHAR b) { return CString(a) += b; }
CString operator+(TCHAR a, const CString& b) { return CString(a) += b; }

bool operator==(const CString& a, const CString& b) { return a.str() == b.str(); }
bool operator==(const CString& a, LPCTSTR b) { return a.Compare(b) == 0; }
bool operator==(LPCTSTR a, const CString& b) { return b.Compare(a) == 0; }
bool operator!=(const CString& a, const CString& b) { return !(a == b); }
bool operator!=(const CString& a, LPCTSTR b) { return !(a == b); }
bool operator!=(LPCTSTR a, const CString& b) { return !(a == b); }
bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
bool operator<(const CString& a, LPCTSTR b) { return a.Compare(b) < 0; }
bool operator<(LPCTSTR a, const CString& b) { return b.Compare(a) > 0; }
bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }

void AFXAPI AfxFormatStrings(CString& rString, LPCTSTR lpszFormat, LPCTSTR const* rglpsz, int nString) {
  std::string out;
  for (const char* p = lpszFormat ? lpszFormat : ""; *p; ++p) {
    if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
      int i = p[1] - '1';
      if (i < nString && rglpsz && rglpsz[i]) out += rglpsz[i];
      ++p;
    } else {
      out += *p;
    }
  }
  rString = CString(out);
}

void AFXAPI AfxFormatStrings(CString& rString, UINT nIDS, LPCTSTR const* rglpsz, int nString) {
  CString format;
  if (!format.LoadString(nIDS)) {
    rString.Empty();
    return;
  }
  AfxFormatStrings(rString, format, rglpsz, nString);
}

void AFXAPI AfxFormatString1(CString& rString, UINT nIDS, LPCTSTR lpsz1) {
  AfxFormatStrings(rString, nIDS, &lpsz1, 1);
}

void AFXAPI AfxFormatString2(CString& rString, UINT nIDS, LPCTSTR lpsz1, LPCTSTR lpsz2) {
  LPCTSTR texts[2] = {lpsz1, lpsz2};
  AfxFormatStrings(rString, nIDS, texts, 2);
}
