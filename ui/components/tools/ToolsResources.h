#pragma once

#include "platform/win/WinTypes.h"

// The bitmaps of the library, registered under its module while it is loaded.

// The tree-list's sort arrows: 32 x 15, up then down, each 16 x 15 on grey 192.
constexpr win::UINT IDB_TREELIST_ARROWS = 1001;

// The extended list's sort icons: 9 x 5 triangles, black on white, up and down.
constexpr win::UINT IDB_LIST_SORT_UP = 1003;
constexpr win::UINT IDB_LIST_SORT_DOWN = 1004;
