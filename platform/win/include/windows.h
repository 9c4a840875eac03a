// The Windows calls that the system makes, over Linux.
#pragma once

#include "win/wintypes.h"
#include "win/winfile.h"
#include "win/winreg.h"
#include "win/winproc.h"
#include "win/winsync.h"
#include "win/winenv.h"
#include "win/winmodule.h"
#include "win/winuser.h"
