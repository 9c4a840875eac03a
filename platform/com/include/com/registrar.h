// The registrar: a server library's registry script, run at registration and unregistration.
//
//   HKCR
//   {
//     Lib.Widget.1 = s 'Widget'
//     {
//       CLSID = s '{...}'
//     }
//     NoRemove CLSID
//     {
//       ForceRemove {...} = s 'Widget'
//       {
//         InprocServer32 = s '%MODULE%'
//         {
//           val ThreadingModel = s 'Apartment'
//         }
//       }
//     }
//   }
//
// Tokens are separated by blanks (braces and = too). Roots: HKCR, HKCU, HKLM (or their HKEY_
// names). A key is a name, bare or in single quotes, with an optional default value and an
// optional block of subkeys and `val` entries; values are s 'text', d 'number' (decimal or 0x hex,
// 32 bits) and b 'hex bytes'; '' inside quotes is one quote.
// %NAME% in any token is replaced by its substitution and %% by %; what is put in is never read as
// script, so a substituted path cannot change the script's structure.
//
// Registration writes every key and value; a ForceRemove key is removed first, with everything
// below it. Unregistration goes the other way: a ForceRemove key goes whole; another key loses its
// `val` entries (unless marked NoRemove) and is removed once it holds nothing the script did not
// write (no subkeys, no value but the default one the script gives it); a NoRemove key stays.
// When registration fails half-way, what was written is unregistered again.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "com/comdef.h"
#include "win/winreg.h"

namespace com {

struct RegMapEntry {
  std::string key;   // the NAME of %NAME%
  std::string data;  // what stands for it
};

namespace regscript {

enum class Mode { Normal, ForceRemove, NoRemove };

struct Value {
  enum class Type { String, Dword, Binary };
  std::string name;  // empty: the key's default value
  Type type = Type::String;
  std::string text;            // String
  uint32_t number = 0;         // Dword
  std::vector<uint8_t> bytes;  // Binary
  Mode mode = Mode::Normal;    // NoRemove: kept at unregistration
};

struct Key {
  std::string name;
  Mode mode = Mode::Normal;
  std::optional<Value> default_value;
  std::vector<Value> values;
  std::vector<Key> keys;
};

struct Root {
  HKEY hkey = nullptr;
  std::vector<Key> keys;
};

struct Script {
  std::vector<Root> roots;
};

// Keys deeper than this below their root are refused (the registry allows no deeper trees).
inline constexpr int kMaxDepth = 32;

// The script, or nothing with the line and the reason in `error`.
std::optional<Script> parse(std::string_view text, const std::vector<RegMapEntry>& substitutions, std::string& error);

// Writes (register) or removes (unregister) what the script names. S_OK, or the first failure as
// an HRESULT of the Windows error; keys or values already gone are no failure.
HRESULT run(const Script& script, bool register_it) noexcept;

}  // namespace regscript

// Runs the registry script held as resource `id` of type "REGISTRY" in the module, with %MODULE%
// standing for the module's path besides the given substitutions. A script that does not parse is
// refused before anything is written (ERROR_INVALID_DATA, the reason in the error info).
HRESULT UpdateRegistryFromResource(HMODULE module, UINT id, BOOL bRegister,
                                   std::initializer_list<RegMapEntry> substitutions = {}) noexcept;

}  // namespace com
