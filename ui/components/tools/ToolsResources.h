#pragma once

#include "platform/win/WinTypes.h"

// The bitmaps of the library, registered under its module while it is loaded.

// The tree-list's sort arrows: 32 x 15, up then down, each 16 x 15 on grey 192.
constexpr win::UINT IDB_TREELIST_ARROWS = 1001;
