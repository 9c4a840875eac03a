// The registrar: what a registry script writes and removes, its substitutions, and the scripts
// it refuses before writing anything.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "com/registrar.h"
#include "win/winreg.h"

namespace {

using com::regscript::parse;
using com::regscript::run;

// The value as text ("<missing>" when the key or value is not there); numbers in decimal, bytes in hex.
std::string value(HKEY root, const std::string& key, const char* name = nullptr) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return "<missing>";
  unsigned char buf[512] = {};
  DWORD size = sizeof buf - 1, type = 0;
  const LSTATUS rc = RegQueryValueExA(k, name, nullptr, &type, buf, &size);
  RegCloseKey(k);
  if (rc != ERROR_SUCCESS) return "<missing>";
  if (type == REG_DWORD) {
    DWORD d = 0;
    std::memcpy(&d, buf, sizeof d);
    return std::to_string(d);
  }
  if (type == REG_BINARY) {
    std::string hex;
    for (DWORD i = 0; i < size; ++i) hex += "0123456789abcdef"[buf[i] >> 4], hex += "0123456789abcdef"[buf[i] & 15];
    return hex;
  }
  return reinterpret_cast<const char*>(buf);
}

bool exists(HKEY root, const std::string& key) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

void put(HKEY root, const std::string& key, const char* name, const std::string& text) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(k);
}

HRESULT run_text(const std::string& text, bool register_it, const std::vector<com::RegMapEntry>& subs = {}) {
  std::string error;
  auto script = parse(text, subs, error);
  if (!script) ADD_FAILURE() << error;
  return script ? run(*script, register_it) : E_FAIL;
}

const char* const kScript = R"(
HKCR
{
  Lib.Widget.1 = s 'Widget'
  {
    CLSID = s '{1}'
  }
  NoRemove CLSID
  {
    ForceRemove {1} = s 'Widget'
    {
      'Programmable'
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
    }
  }
}
HKEY_CURRENT_USER
{
  NoRemove Software
  {
    Lib
    {
      val Count = d '0x10'
      val Mask = b '00ff7A'
      NoRemove val Kept = d '42'
    }
  }
}
)";

TEST(Registrar, WritesTheScriptAndRemovesOnlyWhatItWrote) {
  const std::vector<com::RegMapEntry> subs = {{"MODULE", "C:\\it's {here}\\%MODULE%.so"}};
  put(HKEY_CLASSES_ROOT, "CLSID\\{1}\\Stale", nullptr, "from an older registration");
  put(HKEY_CLASSES_ROOT, "CLSID\\Other", nullptr, "another class");
  ASSERT_EQ(run_text(kScript, true, subs), S_OK);

  EXPECT_EQ(value(HKEY_CLASSES_ROOT, "Lib.Widget.1"), "Widget");
  EXPECT_EQ(value(HKEY_CLASSES_ROOT, "Lib.Widget.1\\CLSID"), "{1}");
  EXPECT_EQ(value(HKEY_CLASSES_ROOT, "CLSID\\{1}"), "Widget");
  EXPECT_TRUE(exists(HKEY_CLASSES_ROOT, "CLSID\\{1}\\Programmable"));
  EXPECT_EQ(value(HKEY_CLASSES_ROOT, "CLSID\\{1}\\InprocServer32"), "C:\\it's {here}\\%MODULE%.so")
      << "substituted text is data, never script";
  EXPECT_EQ(value(HKEY_CLASSES_ROOT, "CLSID\\{1}\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_FALSE(exists(HKEY_CLASSES_ROOT, "CLSID\\{1}\\Stale")) << "ForceRemove writes the key anew";
  EXPECT_EQ(value(HKEY_CURRENT_USER, "Software\\Lib", "Count"), "16");
  EXPECT_EQ(value(HKEY_CURRENT_USER, "Software\\Lib", "Mask"), "00ff7a");
  EXPECT_EQ(value(HKEY_CURRENT_USER, "Software\\Lib", "Kept"), "42");
  ASSERT_EQ(run_text(kScript, true, subs), S_OK) << "registering again";

  // What someone else put into a key the script names keeps that key.
  put(HKEY_CLASSES_ROOT, "Lib.Widget.1", "Note", "the user's");
  ASSERT_EQ(run_text(kScript, false, subs), S_OK);
  EXPECT_FALSE(exists(HKEY_CLASSES_ROOT, "CLSID\\{1}"));
  EXPECT_FALSE(exists(HKEY_CLASSES_ROOT, "Lib.Widget.1\\CLSID"));
  EXPECT_EQ(value(HKEY_CLASSES_ROOT, "Lib.Widget.1", "Note"), "the user's");
  EXPECT_EQ(value(HKEY_CLASSES_ROOT, "CLSID\\Other"), "another class") << "a NoRemove key and its other keys stay";
  EXPECT_EQ(value(HKEY_CURRENT_USER, "Software\\Lib", "Count"), "<missing>");
  EXPECT_EQ(value(HKEY_CURRENT_USER, "Software\\Lib", "Kept"), "42") << "a NoRemove value stays, and its key";
  EXPECT_EQ(run_text(kScript, false, subs), S_OK) << "unregistering again: what is gone is no failure";

  put(HKEY_CLASSES_ROOT, "Lib.Widget.1", "Note", "");
  ASSERT_EQ(RegDeleteTreeA(HKEY_CLASSES_ROOT, "Lib.Widget.1"), ERROR_SUCCESS);
  ASSERT_EQ(run_text("HKCR { A = s 'x' { B } }", true), S_OK);
  ASSERT_EQ(run_text("HKCR { A = s 'x' { B } }", false), S_OK);
  EXPECT_FALSE(exists(HKEY_CLASSES_ROOT, "A")) << "a key left with nothing but its own default value goes";
}

TEST(Registrar, ARegistrationThatFailsHalfWayTakesBackWhatItWrote) {
  const std::string script = "HKCR { First = s '1' Second { " + std::string(300, 'n') + " } }";
  std::string error;
  auto parsed = parse(script, {}, error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(run(*parsed, true), HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER)) << "the registry refuses the long name";
  EXPECT_FALSE(exists(HKEY_CLASSES_ROOT, "First"));
  EXPECT_FALSE(exists(HKEY_CLASSES_ROOT, "Second"));
}

TEST(Registrar, RefusesABrokenScriptNamingItsLine) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"HKXX { }", "line 1: \"HKXX\" is no root key"},
      {"HKCR\n{\n  A = s 'x'\n", "line 4: } missing at the end"},
      {"HKCR { A = s 'unterminated }", "line 1: quoted text without its closing quote"},
      {"HKCR { A = s '%NOPE%' }", "line 1: no substitution for %NOPE%"},
      {"HKCR { A = s '%MODULE' }", "line 1: a % without its closing %"},
      {"HKCR { A = q 'x' }", "line 1: \"q\" is no value type (s, d or b)"},
      {"HKCR { A = s x }", "line 1: the value's data in single quotes expected"},
      {"HKCR { A { val N = d '4294967296' } }", "line 1: \"4294967296\" does not fit in 32 bits"},
      {"HKCR { A { val N = d '12ab' } }", "line 1: \"12ab\" is no number"},
      {"HKCR { A { val N = b 'abc' } }", "line 1: binary data needs two hex digits a byte"},
      {"HKCR { 'A\\B' }", "line 1: the key name \"A\\B\" holds a backslash or a control character"},
      {"HKCR { '' }", "line 1: an empty key name"},
      {"HKCR { val N = s 'x' }", "line 1: a value directly below a root key"},
      {"HKCR { A { ForceRemove val N = s 'x' } }", "line 1: ForceRemove applies to keys only"},
      {"HKCR { A { val = s 'x' } }", "line 1: a value name expected after val"},
      {"HKCR { A = }", "line 1: a value type (s, d or b) expected"},
      {"HKCR }", "line 1: { expected after the root key"},
      {"HKCR { A }\n}", "line 2: a root key expected"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(parse(c.script, {{"MODULE", "m"}}, error)) << c.script;
    EXPECT_EQ(error, c.error) << c.script;
  }
  std::string deep = "HKCR {";
  for (int i = 0; i < com::regscript::kMaxDepth + 1; ++i) deep += " K {";
  deep += std::string(com::regscript::kMaxDepth + 2, '}');
  std::string error;
  EXPECT_FALSE(parse(deep, {}, error));
  EXPECT_EQ(error, "line 1: keys nested too deep");
  EXPECT_FALSE(parse(std::string("HKCR { A\0 }", 11), {}, error));
  EXPECT_EQ(error, "line 1: a NUL character");
}

TEST(Registrar, QuotesDoubledInsideQuotedTextAndPercentSignsDoubled) {
  ASSERT_EQ(run_text("HKCU { 'It''s' = s '100%% ''sure''' { 'val' } }", true), S_OK);
  EXPECT_EQ(value(HKEY_CURRENT_USER, "It's"), "100% 'sure'");
  EXPECT_TRUE(exists(HKEY_CURRENT_USER, "It's\\val")) << "a quoted keyword is a key name";
}

}  // namespace
