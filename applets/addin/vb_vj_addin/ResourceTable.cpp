// The add-in's own resources: the captions, tags and names of its toolbar and popup, and the
// button faces. Its class Resources serves them.
#include <string>
#include <vector>

#include "Resources.h"
#include "win/winmodule.h"

namespace {

const vd_string_resource kStrings[] = {
    {101, "Version &Tree"},         {102, "Version Tree"},
    {103, "&Project Checkouts"},    {104, "Project Checkouts"},
    {105, "&Create View"},          {106, "Create View"},
    {107, "&Edit View Properties"}, {108, "Edit View Properties"},
    {109, "Up&date View"},          {110, "Update View"},
    {111, "Setup Pr&ivate Branch"}, {112, "Setup Private Branch"},
    {113, "Finish Priv&ate Branch"}, {114, "Finish Private Branch"},
    {115, "De&liver Stream"},       {116, "Deliver Stream"},
    {117, "Re&base Stream"},        {118, "Rebase Stream"},
    {119, "Start &View"},           {120, "Start View"},
    {121, "&Stop View"},            {122, "Stop View"},
    {123, "&Mount VOB"},            {124, "Mount VOB"},
    {125, "&Unmount VOB"},          {126, "Unmount VOB"},
    {127, "Mer&ge Manager"},        {128, "Merge Manager"},
    {129, "Vandrel &Help"},         {130, "Vandrel Help"},
    {131, "Vandrel &Tools"},        {132, "Vandrel Tools"},
};

vbres::PictureTable make_pictures() {
  vbres::PictureTable t;
  // The faces 101 to 115: 16 by 16 at 256 colours, but 107 (15 by 16) and 108, 109 (32 by 32 at 16 colours).
  for (int id = 101; id <= 115; ++id) {
    const unsigned seed = static_cast<unsigned>(id) + 50;
    if (id == 107) t.add(RT_BITMAP, id, vbres::make_bitmap(15, 16, 8, seed));
    else if (id == 108 || id == 109) t.add(RT_BITMAP, id, vbres::make_bitmap(32, 32, 4, seed));
    else t.add(RT_BITMAP, id, vbres::make_bitmap(16, 16, 8, seed));
  }
  return t;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const vd_resource_table* vd_module_resources(void) {
  static const vbres::PictureTable pictures = make_pictures();
  static const vd_resource_table table = {kStrings, sizeof kStrings / sizeof kStrings[0], pictures.data(), pictures.size()};
  return &table;
}
