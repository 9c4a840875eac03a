// The product's activity browser: the activities of a stream, one chosen.
#pragma once

#include "sum/sum.h"
#include "win/wintypes.h"

#define VDCMNDLG_ACTIVITY_EXPORT __attribute__((visibility("default")))

// Shows the stream's activities (the one in `activity`, when not null, marked as the current
// choice). 0 when the person chose one, which is then in `activity`; 1 when the browser was
// cancelled; another code, with its message printed, when the stream could not be listed or the
// choice names no activity of the stream. show_all and flags are accepted as the callers pass them.
VDCMNDLG_ACTIVITY_EXPORT int vdBrowseForActivity(const SUM_Stream& stream, SUM_Activity& activity, HWND parent,
                                                 int show_all, int flags);
