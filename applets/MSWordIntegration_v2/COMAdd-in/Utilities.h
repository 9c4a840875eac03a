// Small services the add-in's parts share: the wait cursor, the registry switches, starting a
// program and waiting for it, quoting paths for command lines, the trace box and the font
// adjustment for a Japanese user interface.
#pragma once

#include <cstdint>
#include <string>

#include "com/com.h"

namespace vdmsoaddin {

// The host's wait cursor for the object's life (Word: System.Cursor 0, Excel: Cursor 2,
// PowerPoint: nothing). Also a creatable class of the library.
class clsWaitCursor : public com::DispatchImpl<> {
 public:
  clsWaitCursor();
  ~clsWaitCursor() override;

 private:
  int32_t before_ = 0;
  bool set_ = false;
};

class WaitCursor {
 public:
  WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  com::Ptr<clsWaitCursor> cursor_;
};

// A REG_DWORD under HKEY_CURRENT_USER; the default when it cannot be read or is of another type.
int32_t RegGetDword(const std::string& key, const std::string& name, int32_t def);
// Writes a REG_DWORD under HKEY_CURRENT_USER; a key that cannot be created leaves it unwritten.
void RegSetDword(const std::string& key, const std::string& name, int32_t value);

// Starts the command line (shown as the program decides) and waits for its end: its exit code.
// A program that cannot be started raises -1.
int32_t RunAndWait(const std::string& command_line);

// The absolute form of the path, ending in a backslash exactly when the path does.
std::string GetCorrectCase(const std::string& path);

// Who reads a quoted path: a child process's command line (the Windows rules) or a subcommand
// that the product's command object splits in process (^" and ^^).
enum class QuoteFor { CommandLine, Subcommand };
// Strips one leading and one trailing double quote, corrects the case (the caller's variable
// receives that form) and returns it in double quotes for its consumer. A path that cannot be
// quoted safely raises kUnsafePath.
std::string QuotePath(std::string& path, QuoteFor consumer = QuoteFor::CommandLine);
inline constexpr int kUnsafePath = 52;  // "Bad file name or number"

// "Trace [<place>] : <text>" in a box titled "Vandrel" when tracing is exactly 1.
void Trace(const std::string& place, const std::string& text);

// A form's font as the Japanese adjustment changes it.
struct FormFont {
  std::string Name = "MS Sans Serif";
  int Charset = 0;
  int Size = 8;
};
void SetJapaneseFont(FormFont& font, int16_t size);

}  // namespace vdmsoaddin
