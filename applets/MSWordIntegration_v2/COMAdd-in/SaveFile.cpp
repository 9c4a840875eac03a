#include "SaveFile.h"

#include <vector>

#include "AddinState.h"
#include "office/office.h"
#include "ui/winui.h"

namespace vdmsoaddin {

const char* const kPowerPointFilter =
    "Presentation (*.ppt)|*.ppt|"
    "Web Page (*.htm;*.html)|*.htm;*.html|"
    "PowerPoint 95 (*.ppt)|*.ppt|"
    "PowerPoint 97-2000 & 95 Presentation (*.ppt)|*.ppt|"
    "PowerPoint 4.0 (*.ppt)|*.ppt|"
    "Design Template (*.pot)|*.pot|"
    "PowerPoint Show (*.pps)|*.pps|"
    "PowerPoint Add-In (*.ppa)|*.ppa|"
    "GIF Graphics Interchange Format (*.gif)|*.gif|"
    "JPEG File Interchange Format (*.jpg)|*.jpg|"
    "PNG  Portable Network Graphics Format (*.png)|*.png|"
    "Device Independent Bitmap (*.bmp)|*.bmp|"
    "Windows Metafile (*.wmf)|*.wmf|"
    "Outline/RTF (*.rtf)|*.rtf|"
    "Tag Image File Format (*.tif;*.tiff)|*.tif;*tiff|";

namespace {

// The common dialog control's Save dialog: the chosen file name; a cancel raises 32755.
std::string show_save_dialog(const std::string& file_name, const std::string& filter, int filter_index) {
  std::string pairs;  // "a|b|" -> "a\0b\0\0"
  for (char c : filter) pairs += c == '|' ? '\0' : c;
  pairs += '\0';
  std::vector<char> file(260, '\0');
  if (file_name.size() < file.size()) std::copy(file_name.begin(), file_name.end(), file.begin());
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = pairs.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(filter_index);
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  if (GetSaveFileNameA(&ofn)) return std::string(file.data());
  if (CommDlgExtendedError() == 0) vb::Raise(vb::kCancelError, "Cancel was selected.");
  vb::Raise(vb::kInvalidCall, "The Save As dialog failed.");
}

}  // namespace

SaveOutcome SaveFile(vb::ErrObject& err) {
  err.Clear();
  AddinState& s = state();
  std::string name;
  bool cancelled = false;
  vb::Try(err, [&] { name = s.gApp.Get("Name").to_string(); });
  std::string word, excel, powerpoint;
  vb::Try(err, [&] { word = ResString(301); });
  vb::Try(err, [&] { excel = ResString(302); });
  vb::Try(err, [&] { powerpoint = ResString(303); });
  if (name == word) {
    vb::Try(err, [&] { s.gActiveDoc.Call("Save"); });
  } else if (name == excel) {
    std::string path;
    vb::Try(err, [&] { path = s.gActiveDoc.Get("Path").to_string(); });
    if (path.empty()) {
      // The dialog says whether the user saved: False is a cancel.
      vb::Try(err, [&] {
        cancelled = !s.gApp.Obj("Dialogs", {static_cast<int32_t>(office::xlDialogSaveAs)}).Call("Show").to_bool();
      });
    } else {
      vb::Try(err, [&] { s.gActiveDoc.Call("Save"); });
    }
  } else if (name == powerpoint) {
    std::string path;
    vb::Try(err, [&] { path = s.gActiveDoc.Get("Path").to_string(); });
    if (!path.empty()) {
      vb::Try(err, [&] { s.gActiveDoc.Call("Save"); });
    } else {
      std::string doc_name, chosen;
      vb::Try(err, [&] { doc_name = s.gActiveDoc.Get("Name").to_string(); });
      vb::ErrObject dialog;
      if (vb::Try(dialog, [&] { chosen = show_save_dialog(doc_name, kPowerPointFilter, 1); })) {
        vb::Try(err, [&] { s.gActiveDoc.Call("SaveAs", {}, {{"FileName", chosen}}); });
      } else if (dialog.Number == vb::kCancelError) {
        cancelled = true;
      } else {
        err = dialog;
      }
    }
  } else {
    return err.Number != 0 ? SaveOutcome::Failed : SaveOutcome::Saved;  // no host of ours: nothing to do
  }
  if (err.Number != 0) return SaveOutcome::Failed;
  if (cancelled) return SaveOutcome::Cancelled;
  std::string folder;
  if (!vb::Try(err, [&] { folder = s.gActiveDoc.Get("Path").to_string(); })) return SaveOutcome::Failed;
  if (folder.empty()) return SaveOutcome::Cancelled;  // the user left the dialog without a file
  return SaveOutcome::Saved;
}

}  // namespace vdmsoaddin
