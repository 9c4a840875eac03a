// The fifteen command procedures of the popup, and the conventions they share: the document
// they act on, the three ways a product tool runs, the reopening and the message boxes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "VbForm.h"
#include "vb.h"

namespace vdmsoaddin {

void VD_Explorer();
void VD_FindCheckouts();
void VD_UpdateView();
void VD_CheckOut();
void VD_CheckIn();
void VD_UndoCheckOut();
void VD_AddToVersionControl();
void VD_History();
void VD_VersionTree();
void VD_Diff();
void VD_Merge();
void VD_VersionProperties();
void VD_ElementProperties();
void VD_ShowHelp();
void VD_About();

// ---- Shared by the procedures ----

// Run mode S: the command line started with its window shown and activated, not waited for.
// A program that cannot be started raises, with the system's reason.
void StartShown(const std::string& command_line);
// The subcommand run in process by a new command object of the automation component: its output.
std::string RunSubcommand(const std::string& subcommand);
// Opens the file again: in Word through Documents with the file name, elsewhere through gDocs;
// SuppressEvents is on for the open call only (when asked), and off again on every path.
bool Reopen(const std::string& full_name, vb::ErrObject& err, bool suppress_events = true);
// The help launcher of the product home's doc folder with the topic, hidden; nothing without a home.
void ShowHelpTopic(const std::string& topic);

inline constexpr const char* kOfficeHelpTopic = "\\com.kelto.tolvar.vandrel.int.doc\\topics\\office_int\\default_topic.htm";
inline constexpr const char* kMergeHelpTopic = "\\com.kelto.tolvar.vandrel.int.doc\\topics\\office_int\\t_mrg_vers_file.htm";

// ---- The About form ----
enum AboutFormControl {
  kAboutOKButton = 1,  // IDOK
  kAboutLabel = 301,
  kAboutNotice1 = 302,
  kAboutNotice2 = 303,
  kAboutTolvarImage = 304,
  kAboutFormImage = 305,
};
inline constexpr int kAboutFormId = 403;

class frmAboutVandrelIntegration : public VbForm {
 public:
  frmAboutVandrelIntegration();
  void OKButton_Click() { Hide(); }
  vb::Object TolvarImage;
  vb::Object FormImage;
};

// The forms shown modeless that are still open (the add-in keeps them, as Basic keeps a shown form).
std::vector<std::shared_ptr<VbForm>>& open_forms();

// ---- The merge form ----
enum MergeFormControl {
  kMergeOk = 1,      // IDOK
  kMergeCancel = 2,  // IDCANCEL
  kMergeHelp = 9,    // IDHELP
  kVersionTreeView = 201,
  kToVersionTextBox = 202,
  kMergeLabel = 203,
};
inline constexpr int kMergeFormId = 402;

class frmMerge : public VbForm {
 public:
  frmMerge();
  // Fills the tree from lsvtree and shows the form modally, or reports why it cannot.
  void ShowFrm();
  void cmdOk_Click();
  void cmdCancel_Click() { Hide(); }
  void cmdHelp_Click();
  static bool EndsWithCheckedOut(const std::string& line);
  static std::string BranchOf(const std::string& line);

  std::string lsvtree;
  std::string to_version;
  std::string selected_version;
  vb::Object Icon;

  // The tree as filled: each node's text and its parent's index (-1 on top), in the order added;
  // the tree control lists them depth-first, indented by two blanks a level.
  struct Node {
    std::string text;
    int parent = -1;
  };
  std::vector<Node> nodes;
  // The tree of a listing: lines ending in `checked_out` and lines whose branch (the text before
  // the last `separator`) has no node yet are left out, as are repeated lines; the first line
  // kept is the top.
  static std::vector<Node> TreeOf(const std::string& listing, const std::string& checked_out,
                                  const std::string& separator);
  int scrolled_into_view = -1;  // the node made visible after filling
  std::vector<int> shown_order;  // tree item index -> node

 private:
  void fill_tree_control();
};

}  // namespace vdmsoaddin
