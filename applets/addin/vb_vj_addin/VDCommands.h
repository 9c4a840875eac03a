// The fifteen commands, each starting one of the product's tools (or its help), and the
// dispatcher that finds a clicked control's command by its tag.
#pragma once

#include <string>

namespace vdvsaddin {

class VDControl;

bool VD_VersionTree(VDControl& c);
bool VD_ProjectCheckouts(VDControl& c);
bool VD_CreateView(VDControl& c);
bool VD_EditViewProps(VDControl& c);
bool VD_UpdateView(VDControl& c);
bool VD_SetupPrivateBranch(VDControl& c);
bool VD_FinishPrivateBranch(VDControl& c);
bool VD_DeliverStream(VDControl& c);
bool VD_RebaseStream(VDControl& c);
bool VD_StartView(VDControl& c);
bool VD_StopView(VDControl& c);
bool VD_MountVOB(VDControl& c);
bool VD_UnmountVOB(VDControl& c);
bool VD_MergeManager(VDControl& c);
bool VD_Help(VDControl& c);

// The help launcher's command line for the product home.
std::string HelpCommandLine(const std::string& home);

}  // namespace vdvsaddin
