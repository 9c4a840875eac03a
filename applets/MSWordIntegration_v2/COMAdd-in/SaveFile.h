// Saving the active document the way of its host, so that it exists on disk under its final name.
#pragma once

#include "vb.h"

namespace vdmsoaddin {

enum class SaveOutcome {
  Saved,      // the document is saved and has a folder
  Cancelled,  // the user cancelled a Save As dialog: nothing saved, no failure
  Failed,     // a step failed: the failure is in err
};

// The PowerPoint Save As filter: fifteen filters, each a description and a pattern.
extern const char* const kPowerPointFilter;

// Word: Save. Excel: Save, or Excel's Save As dialog for a new workbook. PowerPoint: Save, or a
// Save As dialog with PowerPoint's file types for a new presentation. A document that still has
// no folder afterwards never counts as saved.
SaveOutcome SaveFile(vb::ErrObject& err);

}  // namespace vdmsoaddin
