// The add-in's shared procedures: the current error and its error box, the resource provider,
// the environment's Java test, the launcher and its quoting, the host queries and the element test.
#pragma once

#include <exception>
#include <string>

#include "com/com.h"
#include "vb.h"

namespace vdvsaddin {

class VDControl;

// The current error: set when a step fails, shown and reset by ReportError.
vb::ErrObject& Err();
// Makes the failure the current error; errors of the add-in's own code name the add-in as source.
void SetError(const com::Error& e);
void SetError(const std::exception& e);
// Raises an error of the add-in's own code.
[[noreturn]] void RaiseOwn(int number, const std::string& description);
// Error 666, of a tag that names no command.
[[noreturn]] void RaiseUnknownCommand();
// The error box for the current error, for the procedure; then the current error is none.
void ReportError(const std::string& procedure);

// Runs `body`; a failure becomes the current error and is shown in the error box for the
// procedure. True when it failed.
template <class F>
bool Guarded(const char* procedure, F&& body) {
  try {
    body();
    return false;
  } catch (const com::Error& e) {
    SetError(e);
  } catch (const std::exception& e) {
    SetError(e);
  }
  ReportError(procedure);
  return true;
}

bool LoadAddinResources(vb::Object& provider);

std::string GetSelectedItemKind(const vb::Object& dte);
std::string GetSelectedProjectKind(const vb::Object& dte);
bool isJavaCurrent(const vb::Object& dte);

bool MyShell(const std::string& command_line);
bool isDebug();
// A path for a command line: enclosed in double quotes (a trailing backslash doubled, so that
// the closing quote stays one), or unchanged when one pair already encloses it. A path with any
// other double quote or a control character raises 5.
std::string QuoteIfNeeded(const std::string& text);

bool GetActiveFile(const VDControl& control, std::string& path);
bool GetProjectDir(const VDControl& control, std::string& path);
bool IsElement(const std::string& path);

}  // namespace vdvsaddin
