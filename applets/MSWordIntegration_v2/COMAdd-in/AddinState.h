// The state the whole add-in shares, its host test and the texts it takes from the provider.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "com/com.h"
#include "vb.h"

namespace vdmsoaddin {

class clsCmdCtrl;
class AppEventsSink;

// Module-level variables: alive from the library's load to its unload. The host calls the
// add-in on its user-interface thread only.
struct AddinState {
  vb::Object gApp;
  vb::Object gAddInInst;
  com::Ptr<AppEventsSink> gAppEvents;
  int32_t gTracing = 0;
  vb::Object gRes;
  bool gResLoaded = false;
  bool gCommandRun = false;
  vb::Object gActiveDoc;
  vb::Object gDocs;
  vb::Object gActiveWindow;
  std::array<com::Ptr<clsCmdCtrl>, 16> gCmdCtrl;
};

AddinState& state();
// Drops every reference the state holds (the library goes away, or a test starts afresh).
void reset_state();

enum class Host { Word, Excel, PowerPoint };
// Word when gApp's Name is text 301, Excel when text 302, otherwise PowerPoint.
Host host();

// Provider text id (raises when there is no provider or no such text).
std::string ResString(int id);
// The library's own string table.
std::string OwnString(int id);

// The slot's holder, created when the slot is empty.
clsCmdCtrl& holder(int index);

}  // namespace vdmsoaddin
