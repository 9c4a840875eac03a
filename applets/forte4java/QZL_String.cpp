#include "QZL_String.h"

#include <windows.h>

#include <cstring>
#include <istream>
#include <locale>
#include <new>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "QZL_Debug.h"
#include "ks/imsg.h"
#include "ks/strutl.h"

// ---- QZL_Body ----

QZL_Body::~QZL_Body() = default;

bool QZL_Body::IsEmpty() const { return true; }

std::ostream& QZL_Body::Print(std::ostream& out) const {
  return out << QZL_IndentScope::Indentation() << "Reference Count: " << Count() << '\n';
}

// ---- QZL_StringRep ----

void QZL_StringRep::TooLong() { throw std::length_error("QZL_String: text too long"); }

QZL_StringRep::QZL_StringRep(uint32_t length, uint32_t requested, const char* source)
    : m_length(length), m_capacity(GrowthCapacity(length, requested)), m_data(new char[m_capacity]) {
  if (source && length) std::memcpy(m_data, source, length);
  m_data[length] = '\0';
}

QZL_StringRep::~QZL_StringRep() {
  if (m_data != InlineData()) delete[] m_data;
}

bool QZL_StringRep::IsEmpty() const { return m_length == 0; }

bool QZL_StringRep::Equal(const QZL_Body& other) const {
  const auto* rep = dynamic_cast<const QZL_StringRep*>(&other);
  return rep && rep->m_length == m_length && std::memcmp(rep->m_data, m_data, m_length) == 0;
}

QZL_StringRep* QZL_StringRep::SharedEmpty() {
  // Held for the whole process; made during load, before any thread can ask.
  static QZL_StringRep* const empty = [] {
    auto* body = Make(0, 0, nullptr);
    body->Retain();
    return body;
  }();
  return empty;
}

// ---- Handles ----

bool QZL_HandleBase::operator==(const QZL_HandleBase& other) const {
  if (m_body == other.m_body) return true;
  if (!m_body) return other.m_body->IsEmpty();
  if (!other.m_body) return m_body->IsEmpty();
  return m_body->Equal(*other.m_body);
}

// ---- QZL_String ----

namespace {

// The line ends, made at load and released at unload.
const QZL_String kCRLF("\r\n");
const QZL_String kLFCR("\n\r");
const QZL_String kLF("\n");
const QZL_String kCR("\r");

uint32_t TextLength(const char* text) {
  const size_t n = std::strlen(text);
  if (n >= QZL_String::npos) throw std::length_error("QZL_String: text too long");
  return static_cast<uint32_t>(n);
}

uint32_t Rot5(uint32_t h) { return (h << 5) | (h >> 31); }

// Whether the character of n bytes at p is one of the characters of set.
bool InSet(const char* p, int n, const char* set) {
  char one[8] = {};
  std::memcpy(one, p, static_cast<size_t>(n));
  return strutl_find_char_from(one, set) != nullptr;
}

}  // namespace

QZL_String::QZL_String(const char* text, uint32_t length) {
  if (!text) text = "";
  if (length == npos) length = TextLength(text);
  if (length) SetBody(QZL_StringRep::Make(length, 0, text));
}

QZL_String::QZL_String(const QZL_String& other, uint32_t length) {
  if (length >= other.Length())
    SetBody(other.Rep());
  else if (length)
    SetBody(QZL_StringRep::Make(length, 0, other.Rep()->Data()));
}

QZL_String::QZL_String(char fill, uint32_t count) { Splice(0, 0, nullptr, count, fill); }

QZL_String::QZL_String(const QZL_HandleBase& handle) { SetBody(dynamic_cast<QZL_StringRep*>(handle.Body())); }

QZL_String QZL_String::SharedEmpty() {
  QZL_String s;
  s.SetBody(QZL_StringRep::SharedEmpty());
  return s;
}

int QZL_String::Compare(const QZL_String& other) const {
  const uint32_t a = Length(), b = other.Length();
  const uint32_t n = a < b ? a : b;
  if (n) {
    const int c = std::memcmp(Rep()->Data(), other.Rep()->Data(), n);
    if (c) return c < 0 ? -1 : 1;
  }
  return a < b ? -1 : a > b ? 1 : 0;
}

QZL_String QZL_String::SubString(uint32_t pos, uint32_t length) const {
  const uint32_t n = Length();
  if (pos > n) pos = n;
  if (length > n - pos) length = n - pos;
  if (pos == 0 && length == n) return *this;
  return length ? QZL_String(Rep()->Data() + pos, length) : QZL_String();
}

uint32_t QZL_String::Copy(char* buffer, uint32_t length, uint32_t pos) const {
  const uint32_t n = Length();
  if (pos >= n) return 0;
  if (length > n - pos) length = n - pos;
  std::memcpy(buffer, Rep()->Data() + pos, length);
  return length;
}

uint32_t QZL_String::Find(const QZL_String& pattern, uint32_t pos) const {
  if (pos > Length()) return npos;
  const char* text = Text();
  const char* p = strutl_find_str(text + pos, pattern.Text());
  return p ? static_cast<uint32_t>(p - text) : npos;
}

uint32_t QZL_String::RFind(const QZL_String& pattern, uint32_t pos) const {
  const char* text = Text();
  const char* pat = pattern.Text();
  uint32_t last = npos;
  for (const char* p = strutl_find_str(text, pat); p && static_cast<uint32_t>(p - text) <= pos;) {
    last = static_cast<uint32_t>(p - text);
    const int step = strutl_mblen(p);
    if (step == 0) break;
    p = strutl_find_str(p + step, pat);
  }
  return last;
}

uint32_t QZL_String::FindFirstOf(const QZL_String& set, uint32_t pos) const {
  if (pos >= Length()) return npos;
  const char* text = Text();
  const char* p = strutl_find_char_from(text + pos, set.Text());
  return p ? static_cast<uint32_t>(p - text) : npos;
}

uint32_t QZL_String::FindFirstNotOf(const QZL_String& set, uint32_t pos) const {
  if (pos >= Length()) return npos;
  const char* text = Text();
  for (const char* p = text + pos; *p;) {
    const int n = strutl_mblen(p);
    if (!InSet(p, n, set.Text())) return static_cast<uint32_t>(p - text);
    p += n;
  }
  return npos;
}

namespace {
// The last character starting at or before `pos` whose membership of `set` is `in_set`.
uint32_t FindLastWhere(const char* text, const char* set, uint32_t pos, bool in_set) {
  uint32_t last = QZL_String::npos;
  for (const char* p = text; *p && static_cast<uint32_t>(p - text) <= pos;) {
    const int n = strutl_mblen(p);
    if (InSet(p, n, set) == in_set) last = static_cast<uint32_t>(p - text);
    p += n;
  }
  return last;
}
}  // namespace

uint32_t QZL_String::FindLastOf(const QZL_String& set, uint32_t pos) const {
  return FindLastWhere(Text(), set.Text(), pos, true);
}

uint32_t QZL_String::FindLastNotOf(const QZL_String& set, uint32_t pos) const {
  return FindLastWhere(Text(), set.Text(), pos, false);
}

void QZL_String::Splice(uint32_t pos, uint32_t length, const char* source, uint32_t count, char fill) {
  QZL_StringRep* rep = Rep();
  const uint32_t old_length = Length();
  if (pos > old_length) pos = old_length;
  if (length > old_length - pos) length = old_length - pos;
  const uint64_t new_length = uint64_t{old_length} - length + count;
  if (new_length >= npos) throw std::length_error("QZL_String: text too long");
  if (new_length == 0) {
    SetBody(nullptr);
    return;
  }
  if (source && rep && source >= rep->Data() && source < rep->Data() + rep->Capacity()) {
    const QZL_String copy(source, count);  // the text to put in would move under our feet
    Splice(pos, length, count ? copy.Rep()->Data() : nullptr, count, fill);
    return;
  }
  const uint32_t n = static_cast<uint32_t>(new_length);
  const uint32_t tail = old_length - pos - length;
  char* data;
  if (rep && rep->IsOwnedOnce() && n < rep->Capacity()) {
    data = rep->Data();
    std::memmove(data + pos + count, data + pos + length, tail);
  } else {
    rep = QZL_StringRep::Make(pos, n, rep ? rep->Data() : nullptr);
    data = rep->Data();
    if (tail) std::memcpy(data + pos + count, Rep()->Data() + pos + length, tail);
    SetBody(rep);
  }
  if (source)
    std::memcpy(data + pos, source, count);
  else
    std::memset(data + pos, fill, count);
  rep->SetLength(n);
}

QZL_String& QZL_String::Assign(const QZL_String& other, uint32_t length) {
  if (length >= other.Length()) {
    SetBody(other.Rep());
  } else {
    Splice(0, Length(), length ? other.Rep()->Data() : nullptr, length);
  }
  return *this;
}

QZL_String& QZL_String::Assign(const char* text, uint32_t length) {
  if (!text) text = "";
  if (length == npos) length = TextLength(text);
  Splice(0, Length(), text, length);
  return *this;
}

QZL_String& QZL_String::Assign(char fill, uint32_t count) {
  Splice(0, Length(), nullptr, count, fill);
  return *this;
}

QZL_String& QZL_String::Append(const QZL_String& other) {
  if (!Rep()) return Assign(other);
  if (other.Length()) Splice(Length(), 0, other.Rep()->Data(), other.Length());
  return *this;
}

QZL_String& QZL_String::Append(const char* text, uint32_t length) {
  if (!text) text = "";
  if (length == npos) length = TextLength(text);
  if (length) Splice(Length(), 0, text, length);
  return *this;
}

QZL_String& QZL_String::AppendGrowing(char c) {
  Splice(Length(), 0, &c, 1);
  return *this;
}

QZL_String& QZL_String::Append(uint32_t count, char c) {
  if (count) Splice(Length(), 0, nullptr, count, c);
  return *this;
}

QZL_String& QZL_String::Insert(uint32_t pos, const QZL_String& text) {
  if (text.Length()) Splice(pos, 0, text.Rep()->Data(), text.Length());
  return *this;
}

QZL_String& QZL_String::Erase(uint32_t pos, uint32_t length) {
  if (pos < Length() && length) Splice(pos, length, nullptr, 0);
  return *this;
}

QZL_String& QZL_String::Cut(uint32_t pos, uint32_t length, QZL_String& into) {
  QZL_String piece = SubString(pos, length);
  Erase(pos, length);
  into = piece;
  return *this;
}

QZL_String& QZL_String::Replace(uint32_t pos, uint32_t length, const QZL_String& text) {
  Splice(pos, length, text.Length() ? text.Rep()->Data() : nullptr, text.Length());
  return *this;
}

void QZL_String::SetAt(uint32_t pos, char c) {
  QZL_StringRep* rep = Rep();
  const uint32_t n = Length();
  if (pos >= n) {
    Append(c);
  } else if (rep->IsOwnedOnce()) {
    rep->Data()[pos] = c;
  } else {
    // Copy on write in one pass: the kept leading bytes are the body's length for the growth
    // rule, the whole length its requested capacity.
    QZL_StringRep* copy = QZL_StringRep::Make(pos, n, nullptr);
    std::memcpy(copy->Data(), rep->Data(), n);
    copy->Data()[pos] = c;
    copy->SetLength(n);
    SetBody(copy);
  }
}

void QZL_String::Reserve(uint32_t capacity) {
  QZL_StringRep* rep = Rep();
  if (capacity == 0 || (rep && capacity <= rep->Capacity())) return;
  SetBody(QZL_StringRep::Make(Length(), capacity, rep ? rep->Data() : nullptr));
}

QZL_String& QZL_String::RemoveCR() {
  if (Find(kCR) == npos) return *this;
  QZL_String out;
  out.Reserve(Length());
  const char* data = Rep()->Data();
  for (uint32_t i = 0, n = Length(); i < n; ++i)
    if (data[i] != kCR[0]) out.Append(data[i]);
  return *this = out;
}

QZL_String& QZL_String::ToCRLF() {
  RemoveCR();
  if (Find(kLF) == npos) return *this;
  QZL_String out;
  out.Reserve(Length() * 2);
  const char* data = Rep()->Data();
  for (uint32_t i = 0, n = Length(); i < n; ++i) {
    if (data[i] == kLF[0])
      out.Append(kCRLF);
    else
      out.Append(data[i]);
  }
  return *this = out;
}

bool QZL_String::HasCRLF() const { return Find(kCRLF) != npos || Find(kLFCR) != npos; }

QZL_String& QZL_String::StripStyleChars() {
  static const QZL_String style("\x01\x02\x03");  // IMSG_STYLE_BOLD, _EMPHASIS, _PLAIN
  if (FindFirstOf(style) == npos) return *this;
  // A body of our own, then strip in place (the text up to its first NUL).
  QZL_String own(Text(), Length());
  const uint32_t n = static_cast<uint32_t>(imsg_strip_style_chars(own.Rep()->Data()));
  own.Erase(n);
  return *this = own;
}

uint32_t QZL_String::Hash() const {
  const uint32_t n = Length();
  uint32_t h = n;
  if (!n) return h;
  const auto* data = reinterpret_cast<const unsigned char*>(Rep()->Data());
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const uint32_t word = uint32_t{data[i]} | uint32_t{data[i + 1]} << 8 | uint32_t{data[i + 2]} << 16 |
                          uint32_t{data[i + 3]} << 24;
    h = word ^ Rot5(h);
  }
  if (i < n) {
    uint32_t t = 0;
    for (; i < n; ++i)
      t = (t << 9) | static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(data[i])));
    h = t ^ Rot5(h);
  }
  return h;
}

uint32_t QZL_String::HashFoldCase() const {
  const uint32_t n = Length();
  uint32_t h = n;
  if (!n) return h;
  std::vector<char> scratch(size_t{n} * 2 + 16);
  for (;;) {
    const int rc = strutl_cvt_case_string(scratch.data(), Text(), scratch.size());
    if (rc == 0) break;
    if (rc != ERROR_INSUFFICIENT_BUFFER) throw std::bad_alloc();
    scratch.resize(scratch.size() * 2);
  }
  for (uint32_t i = 0; i < n && scratch[i]; ++i) h = static_cast<unsigned char>(scratch[i]) ^ Rot5(h);
  return h;
}

std::istream& QZL_String::ReadWord(std::istream& in) {
  Erase();
  const std::istream::sentry ok(in);  // skips white space
  if (!ok) return in;
  const std::ctype<char>& ctype = std::use_facet<std::ctype<char>>(in.getloc());
  std::streambuf* buf = in.rdbuf();
  char piece[32];
  uint32_t used = 0;
  bool any = false;
  for (;;) {
    const int c = buf->sgetc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit);
      break;
    }
    if (ctype.is(std::ctype_base::space, static_cast<char>(c))) break;
    piece[used++] = static_cast<char>(c);
    any = true;
    buf->sbumpc();
    if (used == sizeof piece) {
      Append(piece, used);
      used = 0;
    }
  }
  Append(piece, used);
  if (!any) in.setstate(std::ios::failbit);
  return in;
}

std::istream& QZL_String::ReadLine(std::istream& in, char delimiter) {
  Erase();
  const std::istream::sentry ok(in, true);
  if (!ok) return in;
  std::streambuf* buf = in.rdbuf();
  char piece[32];
  uint32_t used = 0;
  bool any = false;
  for (;;) {
    const int c = buf->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit);
      break;
    }
    any = true;
    if (static_cast<char>(c) == delimiter) break;
    piece[used++] = static_cast<char>(c);
    if (used == sizeof piece) {
      Append(piece, used);
      used = 0;
    }
  }
  Append(piece, used);
  if (!any) in.setstate(std::ios::failbit);
  return in;
}

QZL_String operator+(const QZL_String& a, const QZL_String& b) {
  QZL_String s(a);
  s.Append(b);
  return s;
}

std::ostream& operator<<(std::ostream& out, const QZL_String& s) {
  return out.write(s.Text(), static_cast<std::streamsize>(s.Length()));
}

std::istream& operator>>(std::istream& in, QZL_String& s) { return s.ReadWord(in); }
