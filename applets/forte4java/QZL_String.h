// The class library's string: a small handle on a shared, reference-counted body. Copies share the
// body; a change is made in the body only while nobody else holds it. Texts are bytes in the
// process's multibyte code page (UTF-8); positions and lengths count bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <new>

// Counted body. The count starts at 0; the first handle that takes the body makes it 1.
// Counts are plain integers: a body and all its handles belong to one thread at a time.
class QZL_Body {
 public:
  QZL_Body() = default;
  QZL_Body(const QZL_Body&) = delete;
  QZL_Body& operator=(const QZL_Body&) = delete;
  virtual ~QZL_Body();

  // Defined here so that a handle's call can be resolved and inlined where the body's kind is
  // plain to the compiler.
  virtual void Retain() { ++m_count; }
  // Deletes the body when the count reaches 0.
  virtual void Release() {
    if (--m_count == 0) delete this;
  }
  virtual int32_t Count() const { return m_count; }
  virtual bool IsEmpty() const;
  virtual bool Equal(const QZL_Body& other) const = 0;
  // Current indentation, "Reference Count: <n>" and a line end.
  virtual std::ostream& Print(std::ostream& out) const;

 protected:
  // The count without a virtual call, for the class library's own copy-on-write tests.
  int32_t CountNow() const { return m_count; }

 private:
  int32_t m_count = 0;
};

// The string body. Invariant: capacity > length, so the terminator always fits.
class QZL_StringRep : public QZL_Body {
 public:
  // A body of `length` bytes copied from `source` (when not null), its capacity from the growth
  // rule for `length` and `requested` capacity (0: none), its buffer allocated apart. Throws
  // std::bad_alloc or std::length_error when it cannot be made.
  QZL_StringRep(uint32_t length, uint32_t requested, const char* source);
  // The same body with its buffer in the body's own allocation: one allocation per text.
  static QZL_StringRep* Make(uint32_t length, uint32_t requested, const char* source) {
    const uint32_t capacity = GrowthCapacity(length, requested);
    void* memory = ::operator new(sizeof(QZL_StringRep) + capacity);
    return ::new (memory) QZL_StringRep(InPlace{}, length, capacity, source);
  }
  ~QZL_StringRep() override;
  // Bodies from Make and from new alike come from the heap and go back to it unsized.
  static void* operator new(std::size_t size) { return ::operator new(size); }
  static void operator delete(void* p) { ::operator delete(p); }

  bool IsEmpty() const override;
  bool Equal(const QZL_Body& other) const override;

  // Capacity that the growth rule gives for a length and a requested capacity (0: none).
  static uint32_t GrowthCapacity(uint32_t length, uint32_t requested) {
    const uint64_t r = requested > length ? uint64_t{requested} : uint64_t{length} + 1;
    uint64_t capacity = r < 64 ? 2 * r : r < 256 ? r + r / 2 : r + r / 4;
    if (capacity < 8) capacity = 8;
    if (capacity < r) capacity = r;
    if (capacity > UINT32_MAX) TooLong();
    return static_cast<uint32_t>(capacity);
  }
  // The process-wide empty body (length 0, capacity 8); made on first request, never freed.
  static QZL_StringRep* SharedEmpty();

  uint32_t Length() const { return m_length; }
  uint32_t Capacity() const { return m_capacity; }
  char* Data() { return m_data; }
  const char* Data() const { return m_data; }
  // The text with a NUL written at data[length].
  const char* Terminated() const {
    m_data[m_length] = '\0';
    return m_data;
  }
  void SetLength(uint32_t length) { m_length = length; }
  // Whether the text may be changed in place: nobody else holds the body.
  bool IsOwnedOnce() const { return CountNow() < 2; }

 private:
  [[noreturn]] static void TooLong();
  struct InPlace {};
  QZL_StringRep(InPlace, uint32_t length, uint32_t capacity, const char* source)
      : m_length(length), m_capacity(capacity), m_data(InlineData()) {
    if (source && length) std::memcpy(m_data, source, length);
    m_data[length] = '\0';
  }
  char* InlineData() { return reinterpret_cast<char*>(this) + sizeof(QZL_StringRep); }

  uint32_t m_length;
  uint32_t m_capacity;
  char* m_data;
};

// Untyped handle; a null body is the empty string.
class QZL_HandleBase {
 public:
  QZL_HandleBase() = default;
  QZL_HandleBase(const QZL_HandleBase& other) : m_body(other.m_body) {
    if (m_body) m_body->Retain();
  }
  QZL_HandleBase(QZL_HandleBase&& other) noexcept : m_body(other.m_body) { other.m_body = nullptr; }
  QZL_HandleBase& operator=(const QZL_HandleBase& other) {
    SetBodyPtr(other.m_body);
    return *this;
  }
  QZL_HandleBase& operator=(QZL_HandleBase&& other) noexcept {
    if (this != &other) {
      QZL_Body* old = m_body;
      m_body = other.m_body;
      other.m_body = nullptr;
      if (old) old->Release();
    }
    return *this;
  }
  ~QZL_HandleBase() {
    if (m_body) m_body->Release();
  }

  // Same body, or bodies that are Equal; a missing body reads as the empty text.
  bool operator==(const QZL_HandleBase& other) const;

  QZL_Body* Body() const { return m_body; }

 protected:
  explicit QZL_HandleBase(QZL_Body* body) : m_body(body) {  // retains a non-null body
    if (m_body) m_body->Retain();
  }
  // Retains the new body first: it may be the one that the release would free.
  void SetBodyPtr(QZL_Body* body) {
    if (body) body->Retain();
    QZL_Body* old = m_body;
    m_body = body;
    if (old) old->Release();
  }

  QZL_Body* m_body = nullptr;
};

// Handle typed on the string body.
class QZL_HandleQZL_StringRep : public QZL_HandleBase {
 public:
  QZL_HandleQZL_StringRep() = default;
  explicit QZL_HandleQZL_StringRep(QZL_StringRep* body) : QZL_HandleBase(body) {}

  void SetBody(QZL_StringRep* body) { SetBodyPtr(body); }
  QZL_StringRep* Rep() const { return static_cast<QZL_StringRep*>(m_body); }
};

class QZL_String : public QZL_HandleQZL_StringRep {
 public:
  static constexpr uint32_t npos = 2147483647;

  QZL_String() = default;
  // A null text is the empty text; npos takes the text up to its NUL; length 0 makes no body.
  QZL_String(const char* text, uint32_t length = npos);  // NOLINT: converts from text
  // The first `length` bytes (npos: all) of another string.
  QZL_String(const QZL_String& other, uint32_t length);
  QZL_String(char fill, uint32_t count);
  // Shares the body of a handle that holds a string body (no body otherwise).
  explicit QZL_String(const QZL_HandleBase& handle);
  QZL_String(const QZL_String&) = default;
  QZL_String(QZL_String&&) noexcept = default;
  QZL_String& operator=(const QZL_String&) = default;
  QZL_String& operator=(QZL_String&&) noexcept = default;
  QZL_String& operator=(const char* text) { return Assign(text, npos); }

  // A string on the shared empty body.
  static QZL_String SharedEmpty();

  // ---- Reading ----
  // NUL-terminated text; stays valid while the body lives unchanged.
  const char* Text() const {
    // Empty bodies are not written to: the shared one may be read by any thread.
    return Length() ? Rep()->Terminated() : "";
  }
  uint32_t Length() const { return Rep() ? Rep()->Length() : 0; }
  bool IsEmpty() const { return Length() == 0; }
  // The byte at pos; NUL at or past the length.
  char CharAt(uint32_t pos) const { return pos < Length() ? Rep()->Data()[pos] : '\0'; }
  char operator[](uint32_t pos) const { return CharAt(pos); }
  // <0, 0, >0: bytes over the shorter length, then the shorter text first.
  int Compare(const QZL_String& other) const;
  QZL_String SubString(uint32_t pos, uint32_t length = npos) const;
  // Copies up to `length` bytes from pos into buffer (no NUL added); returns the bytes copied.
  uint32_t Copy(char* buffer, uint32_t length, uint32_t pos = 0) const;

  // ---- Searching: whole multibyte characters; npos when nothing is found. ----
  uint32_t Find(const QZL_String& pattern, uint32_t pos = 0) const;
  // The last match that starts at or before pos.
  uint32_t RFind(const QZL_String& pattern, uint32_t pos = npos) const;
  uint32_t FindFirstOf(const QZL_String& set, uint32_t pos = 0) const;
  uint32_t FindFirstNotOf(const QZL_String& set, uint32_t pos = 0) const;
  uint32_t FindLastOf(const QZL_String& set, uint32_t pos = npos) const;
  uint32_t FindLastNotOf(const QZL_String& set, uint32_t pos = npos) const;

  // ---- Changing (copy on write). Positions past the end are taken as the end. ----
  QZL_String& Assign(const QZL_String& other, uint32_t length = npos);
  QZL_String& Assign(const char* text, uint32_t length = npos);
  QZL_String& Assign(char fill, uint32_t count);
  QZL_String& Append(const QZL_String& other);
  QZL_String& Append(const char* text, uint32_t length = npos);
  QZL_String& Append(char c) {
    QZL_StringRep* rep = Rep();
    if (rep && rep->IsOwnedOnce()) {
      // The common case: room in a body of our own. The length is read once: the byte written
      // could otherwise be taken to change it.
      const uint32_t n = rep->Length();
      if (n + 1 < rep->Capacity()) {
        rep->SetLength(n + 1);
        rep->Data()[n] = c;
        return *this;
      }
    }
    return AppendGrowing(c);
  }
  QZL_String& Append(uint32_t count, char c);
  QZL_String& operator+=(const QZL_String& other) { return Append(other); }
  QZL_String& operator+=(const char* text) { return Append(text); }
  QZL_String& operator+=(char c) { return Append(c); }
  QZL_String& Insert(uint32_t pos, const QZL_String& text);
  QZL_String& Erase(uint32_t pos = 0, uint32_t length = npos);
  // Erases the range and puts what was there into `into`.
  QZL_String& Cut(uint32_t pos, uint32_t length, QZL_String& into);
  QZL_String& Replace(uint32_t pos, uint32_t length, const QZL_String& text);
  // Setting at the position equal to the length appends.
  void SetAt(uint32_t pos, char c);
  // Makes room for `capacity` bytes without changing the text.
  void Reserve(uint32_t capacity);

  // ---- Line ends and style characters ----
  // Removes every CR.
  QZL_String& RemoveCR();
  // Removes every CR, then turns every LF into CR LF.
  QZL_String& ToCRLF();
  // True when the text holds CR LF or LF CR.
  bool HasCRLF() const;
  // Removes the message facility's style characters.
  QZL_String& StripStyleChars();

  // ---- Hashes ----
  uint32_t Hash() const;
  uint32_t HashFoldCase() const;

  // ---- Streams ----
  // Skips white space, then reads up to the next white space.
  std::istream& ReadWord(std::istream& in);
  // Reads up to the delimiter, which is taken and dropped.
  std::istream& ReadLine(std::istream& in, char delimiter = '\n');

 private:
  QZL_String& AppendGrowing(char c);
  // Puts `count` bytes of `source` (or `count` copies of `fill` when source is null) in place of
  // the range [pos, pos + length).
  void Splice(uint32_t pos, uint32_t length, const char* source, uint32_t count, char fill = 0);
};

QZL_String operator+(const QZL_String& a, const QZL_String& b);
// As handle equality; a missing body reads as the empty text. Both bodies are string bodies: the
// bytes are compared without the virtual Equal.
inline bool operator==(const QZL_String& a, const QZL_String& b) {
  if (a.Rep() == b.Rep()) return true;
  const uint32_t n = a.Length();
  return n == b.Length() && (n == 0 || std::memcmp(a.Rep()->Data(), b.Rep()->Data(), n) == 0);
}
inline bool operator<(const QZL_String& a, const QZL_String& b) { return a.Compare(b) < 0; }
std::ostream& operator<<(std::ostream& out, const QZL_String& s);
std::istream& operator>>(std::istream& in, QZL_String& s);
