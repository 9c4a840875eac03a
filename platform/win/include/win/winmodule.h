#pragma once
#include "win/wintypes.h"
