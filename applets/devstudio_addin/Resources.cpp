// The add-in's own texts (its description, the command texts and its messages), the toolbar
// pictures, one glyph per 16 or 32 pixels from the left, and its registry script.
#include "Resources.h"
#include "VandAddIn.h"
#include "win/winmodule.h"

namespace {

const vd_string_resource kStrings[] = {
    {IDS_ADDIN_DESCRIPTION, "Provides additional Vandrel commands."},
    {4, "\nC&reate View...\nCreate a Vandrel view\nCreate View"},
    {5, "\nStar&t View...\nStart a Vandrel view and map the view to a network drive\nStart View"},
    {6, "\nSto&p View...\nStop a Vandrel view\nStop View"},
    {7, "\n&Edit View Properties...\nEdit the properties of the current view.\nEdit View Properties"},
    {8, "\n&Mount VOB...\nMake a Vandrel VOB accessible in a view\nMount VOB"},
    {9, "\nU&nmount VOB...\nMakes a Vandrel VOB no longer accessible from a view\nUnmount VOB"},
    {10, "\nMer&ge Manager\nFind files which require a merge\nMerge Manager"},
    {11, "\n&Version Tree\nDisplay a version tree of the currently active file\nVersion Tree"},
    {12, "\nVandrel &Help\nHelp on using Vandrel\nVandrel Help"},
    {13, "\nProject &Checkouts\nShow checkouts for the active project\nProject Checkouts"},
    {14, "\n&Setup Private Branch\nSet up a private branch based on this view's profile\nSetup Private Branch"},
    {15, "\n&Finish Private Branch\nMerge or discontinue use of this view's private branch\nFinish Private Branch"},
    {16, "\n&Update View\nUpdate the contents of a snapshot view\nUpdate View"},
    {19, "\nVandrel &Build\nBuild the active project using Vandrel\nVandrel Build"},
    {IDS_LAUNCH_FAILED, "Failed to start %1 <%2>.\n Error %3!d!"},
    {IDS_NO_ACTIVE_PROJECT, "This command requires that you are using an active project."},
    {IDS_NO_VBUILD_TOOL,
     "Unable to find VBuild tool in the Tools menu.  Add the VBuild command to the tools menu and try again."},
    {IDS_NO_DEVSTUDIO_ROOT, "Couldn't find DevStudio root registry key."},
    {IDS_CANNOT_OPEN_KEY, "Error %1!d!: Unable to open registry key %2."},
    {25, "\n&Deliver Stream\nDeliver changes in this stream to the project\nDeliver Stream"},
    {26, "\n&Rebase Stream\nUpdate this stream with changes in the project\nRebase Stream"},
    {IDS_NO_STREAM, "Unable to determine the stream used by this project."},
    {IDS_SNAPSHOT_ONLY, "Update View is only valid in Snapshot views."},
    {IDS_APP_TITLE, "Vandrel"},
};

// The registration of the add-in's class under HKEY_CLASSES_ROOT; %MODULE% is the library's path.
const char kRegistryScript[] = R"(HKCR
{
	VandAddIn.DSAddIn.1 = s 'Vandrel'
	{
		CLSID = s '{6C0ABFD5-7F6A-11D0-9F87-00A024B6BC4C}'
	}
	VandAddIn.DSAddIn = s 'Vandrel'
	{
		CurVer = s 'VandAddIn.DSAddIn.1'
		CLSID = s '{6C0ABFD5-7F6A-11D0-9F87-00A024B6BC4C}'
	}
	NoRemove CLSID
	{
		ForceRemove {6C0ABFD5-7F6A-11D0-9F87-00A024B6BC4C} = s 'Vandrel'
		{
			ProgID = s 'VandAddIn.DSAddIn.1'
			VersionIndependentProgID = s 'VandAddIn.DSAddIn'
			ForceRemove 'Programmable'
			InprocServer32 = s '%MODULE%'
			{
				val ThreadingModel = s 'Apartment'
			}
		}
	}
}
)";

}  // namespace

extern "C" __attribute__((visibility("default"))) const vd_resource_table* vd_module_resources(void) {
  static const vbres::PictureTable pictures = [] {
    vbres::PictureTable t;
    t.add(RT_BITMAP, IDR_TOOLBAR_MEDIUM, vbres::make_bitmap(352, 16, 4, IDR_TOOLBAR_MEDIUM));
    t.add(RT_BITMAP, IDR_TOOLBAR_LARGE, vbres::make_bitmap(672, 32, 4, IDR_TOOLBAR_LARGE));
    t.add("REGISTRY", IDR_VANDADDIN, std::vector<uint8_t>(kRegistryScript, kRegistryScript + sizeof kRegistryScript - 1));
    return t;
  }();
  static const vd_resource_table table = {kStrings, sizeof kStrings / sizeof kStrings[0], pictures.data(), pictures.size()};
  return &table;
}
