// The add-in's own resources: its string table, the button faces, the About image and the
// forms' icon. The class Resources serves them.
#include <string>
#include <vector>

#include "Resources.h"
#include "win/winmodule.h"

namespace {

const vd_string_resource kStrings[] = {
    {101, "Vandrel E&xplorer"},
    {102, "Vandrel Explorer"},
    {103, "&Find Checkouts..."},
    {104, "Find Checkouts"},
    {105, "Update Vie&w..."},
    {106, "Update View"},
    {107, "Check &Out..."},
    {108, "Check Out"},
    {109, "Check &In..."},
    {110, "Check In"},
    {111, "&Undo Checkout..."},
    {112, "Undo Checkout"},
    {113, "&Add to Version Control..."},
    {114, "Add to Version Control"},
    {115, "&History"},
    {116, "History"},
    {117, "&Version Tree"},
    {118, "Version Tree"},
    {119, "&Compare with Previous Version"},
    {120, "Compare with Previous Version"},
    {121, "&Merge..."},
    {122, "Merge"},
    {123, "&Properties of Version"},
    {124, "Properties of Version"},
    {125, "Properties of &Element"},
    {126, "Properties of Element"},
    {127, "Tolvar Vandrel He&lp"},
    {128, "Tolvar Vandrel Help"},
    {129, "A&bout Vandrel Integration"},
    {130, "About Vandrel Integration"},
    {131, "&Vandrel"},
    {132, "Vandrel Menu"},
    {133, "Vandrel"},
    {134, "&Window"},
    {201, "Cannot start Vandrel Explorer."},
    {202, "Cannot start Find Checkouts."},
    {203, "Cannot start vandtool update -graphical."},
    {204, "Cannot check out element."},
    {205, "Cannot check in element."},
    {206, "Cannot undo checkout of element."},
    {207, "Cannot add file to version control."},
    {208, "Make sure the file resides in a VOB and re-try adding to source control."},
    {209, "Cannot start the History Browser."},
    {210, "Cannot start the Version Tree Browser."},
    {212, "The merge operation was cancelled or has failed."},
    {213, "Cannot show properties."},
    {215, "This file is not a Vandrel element."},
    {216, "This file is already a Vandrel element."},
    {217, "This element is not checked out."},
    {218, "This element is already checked out."},
    {219, "The current file was not saved."},
    {220, "The file must be checked out before this operation can be performed."},
    {222, "Cannot find the template vandrel.dot"},
    {223, "Re-run the Microsoft Office Integration Configuration program and re-start the Office application. "},
    {224, "You must make a selection."},
    {225, "Error accessing version information."},
    {226, "Cannot find resources to load.  Contact Tolvar Software Support for help."},
    {301, "Microsoft Word"},
    {302, "Microsoft Excel"},
    {303, "Microsoft PowerPoint"},
    {305, "Menu Bar"},
    {306, "Worksheet Menu Bar"},
    {401, "This file is checked-in under version control and has read-only attributes."},
    {402, "Click Yes if you want to disable the change tracking mechanism and accept all the revisions made to the "
          "current document before proceeding. "},
    {403, "Click No if you want to continue checking in or adding to source control the current document."},
    {405, "&Don't show this message next time an MS Office application opens a checked-in file."},
    {501, "The document contains pending tracked changes.  "},
    {502, "Checking in or adding to version control a file that contains unresolved changes will result in the "
          "loss of certain Vandrel functionalities."},
    {504, "The file was not added to source control."},
    {505, "Vandrel functions will not be available in Office while a file is being compared to another version or "
          "while a merge is being carried out."},
    {601, " --- Vandrel Version:  "},
    {602, " - [Checked out] - Vandrel Version:  "},
    {603, "CHECKEDOUT"},
    {604, "\\"},
    {605, "Vandrel Error"},
    {606, "Vandrel Warning"},
    {701, "OK"},
    {702, "Cancel"},
    {703, "Help"},
    {704, "About Vandrel Integration"},
    {705, "Vandrel Microsoft Office Integration 8.0.1.0"},
    {706, "Copyright Tolvar Software. All rights reserved."},
    {707, "Vandrel Merge"},
    {708, "From the list below choose a version which you want to merge into:"},
    {709, "This is the name of the version to which you will merge"},
    {710, "Press Ok to merge the versions"},
    {711, "Press Cancel to return to Word without merging"},
    {712, "This program is protected by copyright law and international treaties. Unauthorized reproduction or "
          "distribution of it may result in civil and criminal penalties."},
};

vbres::PictureTable make_pictures() {
  vbres::PictureTable t;
  // The button faces 101 to 112 and 114 (no 113: button 12 has none); 101 is 18 by 17 at 24 bits.
  for (int id = 101; id <= 114; ++id) {
    if (id == 113) continue;
    t.add(RT_BITMAP, id, id == 101 ? vbres::make_bitmap(18, 17, 24, 101) : vbres::make_bitmap(16, 16, 8, static_cast<unsigned>(id)));
  }
  t.add(RT_BITMAP, 115, vbres::make_bitmap(125, 130, 8, 115));  // the About form's image
  t.add(RT_GROUP_ICON, 101, vbres::make_icon({32, 16}, 101));    // the forms' icon
  return t;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const vd_resource_table* vd_module_resources(void) {
  static const vbres::PictureTable pictures = make_pictures();
  static const vd_resource_table table = {kStrings, sizeof kStrings / sizeof kStrings[0], pictures.data(), pictures.size()};
  return &table;
}
