// The COM and OLE automation calls of the system (see com/com.h).
#pragma once

#include "com/com.h"
