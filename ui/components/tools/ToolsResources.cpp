#include "ui/components/tools/ToolsResources.h"

#include <array>

#include "platform/mfc/WinGdi.h"
#include "ui/components/tools/ToolsLibrary.h"

namespace {

constexpr int kArrowsWidth = 32, kArrowsHeight = 15;
using Pixels = std::array<win::DWORD, kArrowsWidth * kArrowsHeight>;

// Grey 192; triangles 8 wide and 7 high in rows 4 to 10, columns 5 to 12 of
// the up arrow and 4 to 11 of the down arrow: the left sides dark grey, the
// right sides white, the up arrow's base white and the down arrow's top dark.
constexpr Pixels arrowPixels()
{
    Pixels px{};
    for (auto& p : px) p = 0xC0C0C0;
    constexpr win::DWORD dark = 0x808080, white = 0xFFFFFF;
    auto set = [&px](int x, int y, win::DWORD c) { px[static_cast<std::size_t>(y * kArrowsWidth + x)] = c; };
    for (int r = 0; r < 7; ++r) {
        const int y = 4 + r, half = (r + 1) / 2;
        set(8 - half, y, dark), set(9 + half, y, white);
        set(20 + half, y, dark), set(27 - half, y, white);
    }
    for (int x = 5; x <= 12; ++x) set(x, 10, white);
    for (int x = 20; x <= 27; ++x) set(x, 4, dark);
    return px;
}

constexpr Pixels kArrows = arrowPixels();

const win::BitmapResourceRegistration g_arrows(uitools::moduleInstance(), IDB_TREELIST_ARROWS, kArrowsWidth,
                                               kArrowsHeight, kArrows.data());

constexpr int kSortWidth = 9, kSortHeight = 5;
using SortPixels = std::array<win::DWORD, kSortWidth * kSortHeight>;

// Row r of the up triangle is 2r + 1 pixels wide around the middle column;
// the down triangle is its mirror image.
constexpr SortPixels sortPixels(bool up)
{
    SortPixels px{};
    for (auto& p : px) p = 0xFFFFFF;
    for (int r = 0; r < kSortHeight; ++r) {
        const int y = up ? r : kSortHeight - 1 - r;
        for (int x = 4 - r; x <= 4 + r; ++x) px[static_cast<std::size_t>(y * kSortWidth + x)] = 0x000000;
    }
    return px;
}

constexpr SortPixels kSortUp = sortPixels(true), kSortDown = sortPixels(false);

const win::BitmapResourceRegistration g_sortUp(uitools::moduleInstance(), IDB_LIST_SORT_UP, kSortWidth, kSortHeight,
                                               kSortUp.data());
const win::BitmapResourceRegistration g_sortDown(uitools::moduleInstance(), IDB_LIST_SORT_DOWN, kSortWidth,
                                                 kSortHeight, kSortDown.data());

}  // namespace
