// The registrar: parses a registry script into keys and values, then writes or removes them.
#include "com/registrar.h"

#include <cctype>
#include <new>
#include <string>

#include "com/server.h"
#include "com/variant.h"
#include "win/machine.h"
#include "win/winmodule.h"

namespace com::regscript {

namespace {

struct Token {
  enum class Kind { Bare, Quoted, Open, Close, Equals };
  Kind kind = Kind::Bare;
  std::string text;
  int line = 1;
};

class Parser {
 public:
  Parser(std::string_view text, const std::vector<RegMapEntry>& substitutions)
      : text_(text), substitutions_(substitutions) {}

  std::optional<Script> run(std::string& error) {
    Script script;
    if (!tokenize() || !parse_script(script)) {
      error = "line " + std::to_string(error_line_) + ": " + error_;
      return std::nullopt;
    }
    return script;
  }

 private:
  bool fail(int line, std::string reason) {
    error_line_ = line;
    error_ = std::move(reason);
    return false;
  }

  // Replaces %NAME% and %% in one token's text as it is read.
  bool substitute(const std::string& raw, int line, std::string& out) {
    out.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '%') {
        out += raw[i];
        continue;
      }
      const size_t end = raw.find('%', i + 1);
      if (end == std::string::npos) return fail(line, "a % without its closing %");
      const std::string name = raw.substr(i + 1, end - i - 1);
      i = end;
      if (name.empty()) {
        out += '%';
        continue;
      }
      const RegMapEntry* found = nullptr;
      for (const RegMapEntry& e : substitutions_)
        if (win::iequals(e.key, name)) found = &e;
      if (!found) return fail(line, "no substitution for %" + name + "%");
      out += found->data;
    }
    return true;
  }

  bool tokenize() {
    int line = 1;
    size_t i = 0;
    const size_t n = text_.size();
    while (i < n) {
      const char c = text_[i];
      if (c == '\0') return fail(line, "a NUL character");
      if (c == '\n') {
        ++line;
        ++i;
        continue;
      }
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++i;
        continue;
      }
      Token t;
      t.line = line;
      std::string raw;
      if (c == '\'') {
        t.kind = Token::Kind::Quoted;
        ++i;
        for (;;) {
          if (i >= n) return fail(t.line, "quoted text without its closing quote");
          if (text_[i] == '\0') return fail(line, "a NUL character");
          if (text_[i] == '\'') {
            if (i + 1 < n && text_[i + 1] == '\'') {
              raw += '\'';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          if (text_[i] == '\n') ++line;
          raw += text_[i++];
        }
      } else {
        // Tokens are separated by blanks only, so that "{guid}" is one name.
        while (i < n && !std::isspace(static_cast<unsigned char>(text_[i])) && text_[i] != '\'' && text_[i] != '\0')
          raw += text_[i++];
        if (raw == "{" || raw == "}" || raw == "=") {
          t.kind = raw == "{" ? Token::Kind::Open : raw == "}" ? Token::Kind::Close : Token::Kind::Equals;
          tokens_.push_back(std::move(t));
          continue;
        }
      }
      if (!substitute(raw, t.line, t.text)) return false;
      tokens_.push_back(std::move(t));
    }
    end_line_ = line;
    return true;
  }

  const Token* peek() const { return next_ < tokens_.size() ? &tokens_[next_] : nullptr; }
  const Token* take() { return next_ < tokens_.size() ? &tokens_[next_++] : nullptr; }
  int line_here() const { return next_ < tokens_.size() ? tokens_[next_].line : end_line_; }
  static bool is_word(const Token* t) { return t && (t->kind == Token::Kind::Bare || t->kind == Token::Kind::Quoted); }
  static bool is_keyword(const Token* t, const char* word) {
    return t && t->kind == Token::Kind::Bare && win::iequals(t->text, word);
  }

  bool parse_script(Script& script) {
    while (const Token* t = take()) {
      Root root;
      if (!is_word(t)) return fail(t->line, "a root key expected");
      if (win::iequals(t->text, "HKCR") || win::iequals(t->text, "HKEY_CLASSES_ROOT")) root.hkey = HKEY_CLASSES_ROOT;
      else if (win::iequals(t->text, "HKCU") || win::iequals(t->text, "HKEY_CURRENT_USER")) root.hkey = HKEY_CURRENT_USER;
      else if (win::iequals(t->text, "HKLM") || win::iequals(t->text, "HKEY_LOCAL_MACHINE")) root.hkey = HKEY_LOCAL_MACHINE;
      else return fail(t->line, "\"" + t->text + "\" is no root key");
      const Token* open = take();
      if (!open || open->kind != Token::Kind::Open) return fail(open ? open->line : end_line_, "{ expected after the root key");
      std::vector<Value> none;
      if (!parse_block(root.keys, none, 1)) return false;
      script.roots.push_back(std::move(root));
    }
    return true;
  }

  bool parse_value(Value& value) {
    const Token* type = take();
    if (!type || type->kind != Token::Kind::Bare) return fail(type ? type->line : end_line_, "a value type (s, d or b) expected");
    const Token* data = take();
    if (!data || data->kind != Token::Kind::Quoted)
      return fail(data ? data->line : end_line_, "the value's data in single quotes expected");
    if (win::iequals(type->text, "s")) {
      value.type = Value::Type::String;
      value.text = data->text;
      return true;
    }
    if (win::iequals(type->text, "d")) {
      value.type = Value::Type::Dword;
      const std::string& d = data->text;
      const bool hex = d.size() > 2 && d[0] == '0' && (d[1] == 'x' || d[1] == 'X');
      const size_t start = hex ? 2 : 0;
      if (d.size() == start) return fail(data->line, "a number expected");
      uint64_t v = 0;
      for (size_t i = start; i < d.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(d[i]);
        int digit = -1;
        if (std::isdigit(c)) digit = c - '0';
        else if (hex && std::isxdigit(c)) digit = std::tolower(c) - 'a' + 10;
        if (digit < 0) return fail(data->line, "\"" + d + "\" is no number");
        v = v * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        if (v > 0xFFFFFFFFu) return fail(data->line, "\"" + d + "\" does not fit in 32 bits");
      }
      value.number = static_cast<uint32_t>(v);
      return true;
    }
    if (win::iequals(type->text, "b")) {
      value.type = Value::Type::Binary;
      const std::string& d = data->text;
      if (d.size() % 2) return fail(data->line, "binary data needs two hex digits a byte");
      for (size_t i = 0; i < d.size(); i += 2) {
        const unsigned char hi = static_cast<unsigned char>(d[i]), lo = static_cast<unsigned char>(d[i + 1]);
        if (!std::isxdigit(hi) || !std::isxdigit(lo)) return fail(data->line, "\"" + d + "\" is no hex data");
        auto nibble = [](unsigned char c) { return std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10; };
        value.bytes.push_back(static_cast<uint8_t>(nibble(hi) * 16 + nibble(lo)));
      }
      return true;
    }
    return fail(type->line, "\"" + type->text + "\" is no value type (s, d or b)");
  }

  // The entries of a block up to its closing brace.
  bool parse_block(std::vector<Key>& keys, std::vector<Value>& values, int depth) {
    for (;;) {
      const Token* t = take();
      if (!t) return fail(end_line_, "} missing at the end");
      if (t->kind == Token::Kind::Close) return true;
      Mode mode = Mode::Normal;
      if (is_keyword(t, "ForceRemove") || is_keyword(t, "NoRemove")) {
        mode = is_keyword(t, "ForceRemove") ? Mode::ForceRemove : Mode::NoRemove;
        t = take();
        if (!t) return fail(end_line_, "a key expected after ForceRemove or NoRemove");
      }
      if (is_keyword(t, "val")) {
        if (depth == 1) return fail(t->line, "a value directly below a root key");
        if (mode == Mode::ForceRemove) return fail(t->line, "ForceRemove applies to keys only");
        Value v;
        v.mode = mode;
        const Token* name = take();
        if (!is_word(name)) return fail(name ? name->line : end_line_, "a value name expected after val");
        v.name = name->text;
        const Token* eq = take();
        if (!eq || eq->kind != Token::Kind::Equals) return fail(eq ? eq->line : end_line_, "= expected after the value name");
        if (!parse_value(v)) return false;
        values.push_back(std::move(v));
        continue;
      }
      if (!is_word(t)) return fail(t->line, "a key name expected");
      // How long a name may be is the registry's to say.
      if (t->text.empty()) return fail(t->line, "an empty key name");
      for (unsigned char c : t->text)
        if (c < 0x20 || c == '\\') return fail(t->line, "the key name \"" + t->text + "\" holds a backslash or a control character");
      Key key;
      key.name = t->text;
      key.mode = mode;
      if (const Token* eq = peek(); eq && eq->kind == Token::Kind::Equals) {
        take();
        Value v;
        if (!parse_value(v)) return false;
        key.default_value = std::move(v);
      }
      if (const Token* open = peek(); open && open->kind == Token::Kind::Open) {
        take();
        if (depth >= kMaxDepth) return fail(open->line, "keys nested too deep");
        if (!parse_block(key.keys, key.values, depth + 1)) return false;
      }
      keys.push_back(std::move(key));
    }
  }

  std::string_view text_;
  const std::vector<RegMapEntry>& substitutions_;
  std::vector<Token> tokens_;
  size_t next_ = 0;
  int end_line_ = 1;
  int error_line_ = 0;
  std::string error_;
};

bool gone(LONG rc) { return rc == ERROR_FILE_NOT_FOUND || rc == ERROR_PATH_NOT_FOUND; }

LONG set_value(HKEY key, const Value& v) {
  const char* name = v.name.empty() ? nullptr : v.name.c_str();
  switch (v.type) {
    case Value::Type::String:
      return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.text.c_str()),
                            static_cast<DWORD>(v.text.size() + 1));
    case Value::Type::Dword: {
      const DWORD d = v.number;
      return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&d), sizeof d);
    }
    case Value::Type::Binary:
      return RegSetValueExA(key, name, 0, REG_BINARY, v.bytes.data(), static_cast<DWORD>(v.bytes.size()));
  }
  return ERROR_INVALID_PARAMETER;
}

class KeyHandle {
 public:
  KeyHandle() = default;
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;
  ~KeyHandle() {
    if (key_) RegCloseKey(key_);
  }
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

LONG write_block(HKEY parent, const std::vector<Key>& keys, const std::vector<Value>& values) {
  for (const Value& v : values)
    if (LONG rc = set_value(parent, v); rc != ERROR_SUCCESS) return rc;
  for (const Key& k : keys) {
    if (k.mode == Mode::ForceRemove)
      if (LONG rc = RegDeleteTreeA(parent, k.name.c_str()); rc != ERROR_SUCCESS && !gone(rc)) return rc;
    KeyHandle key;
    if (LONG rc = RegCreateKeyExA(parent, k.name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                                  nullptr, key.out(), nullptr);
        rc != ERROR_SUCCESS)
      return rc;
    if (k.default_value)
      if (LONG rc = set_value(key.get(), *k.default_value); rc != ERROR_SUCCESS) return rc;
    if (LONG rc = write_block(key.get(), k.keys, k.values); rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

// Nothing left in the key that the script did not write: no subkey, no value but the default
// one when the script gives it.
bool holds_only_the_scripts(HKEY key, bool script_default) {
  DWORD subkeys = 0, values = 0;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                       nullptr) != ERROR_SUCCESS)
    return false;
  if (subkeys != 0) return false;
  if (values == 0) return true;
  if (values > 1 || !script_default) return false;
  char name[2] = {};
  DWORD chars = sizeof name;
  return RegEnumValueA(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS && chars == 0;
}

LONG remove_block(HKEY parent, const std::vector<Key>& keys, const std::vector<Value>& values) {
  LONG first = ERROR_SUCCESS;
  auto note = [&](LONG rc) {
    if (first == ERROR_SUCCESS && rc != ERROR_SUCCESS && !gone(rc)) first = rc;
  };
  for (const Value& v : values)
    if (v.mode != Mode::NoRemove) note(RegDeleteValueA(parent, v.name.empty() ? nullptr : v.name.c_str()));
  for (const Key& k : keys) {
    if (k.mode == Mode::ForceRemove) {
      note(RegDeleteTreeA(parent, k.name.c_str()));
      continue;
    }
    bool remove = false;
    {
      KeyHandle key;
      const LONG rc = RegOpenKeyExA(parent, k.name.c_str(), 0, KEY_READ | KEY_WRITE, key.out());
      if (rc != ERROR_SUCCESS) {
        note(rc);
        continue;
      }
      note(remove_block(key.get(), k.keys, k.values));
      remove = k.mode == Mode::Normal && holds_only_the_scripts(key.get(), k.default_value.has_value());
    }
    if (remove) note(RegDeleteKeyA(parent, k.name.c_str()));
  }
  return first;
}

LONG unregister(const Script& script) {
  LONG first = ERROR_SUCCESS;
  for (const Root& r : script.roots) {
    const LONG rc = remove_block(r.hkey, r.keys, {});
    if (first == ERROR_SUCCESS) first = rc;
  }
  return first;
}

HRESULT hresult(LONG rc) { return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(rc)); }

}  // namespace

std::optional<Script> parse(std::string_view text, const std::vector<RegMapEntry>& substitutions, std::string& error) {
  try {
    return Parser(text, substitutions).run(error);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return std::nullopt;
  }
}

HRESULT run(const Script& script, bool register_it) noexcept {
  try {
    if (!register_it) return hresult(unregister(script));
    for (const Root& r : script.roots) {
      if (const LONG rc = write_block(r.hkey, r.keys, {}); rc != ERROR_SUCCESS) {
        // Half a registration is none.
        unregister(script);
        return hresult(rc);
      }
    }
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace com::regscript

namespace com {

HRESULT UpdateRegistryFromResource(HMODULE module, UINT id, BOOL bRegister,
                                   std::initializer_list<RegMapEntry> substitutions) noexcept {
  try {
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), "REGISTRY");
    if (!resource) return HRESULT_FROM_WIN32(GetLastError());
    const void* data = LockResource(LoadResource(module, resource));
    if (!data) return HRESULT_FROM_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND);
    const std::string_view text(static_cast<const char*>(data), SizeofResource(module, resource));
    std::vector<RegMapEntry> all(substitutions);
    all.push_back({"MODULE", module_path(module)});
    std::string error;
    std::optional<regscript::Script> script = regscript::parse(text, all, error);
    if (!script)
      return set_error_info(HRESULT_FROM_WIN32(ERROR_INVALID_DATA),
                            "registry script " + std::to_string(id) + ", " + error, "registrar");
    return regscript::run(*script, bRegister != FALSE);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace com
