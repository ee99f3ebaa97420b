#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/mfc/AfxCmn.h"
#include "ui/components/tools/NewHeaderCtrl.h"

namespace {

// A 600-pixel parent holding a header of three columns.
struct HeaderFixture {
    CWnd parent;
    CNewHeaderCtrl header;
    explicit HeaderFixture(const std::vector<int>& widths)
    {
        parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE, 0, 0, 600, 300, nullptr, nullptr);
        RECT r{0, 0, 600, 20};
        header.Create(WS_CHILD | WS_VISIBLE | HDS_BUTTONS, r, &parent, 337);
        for (std::size_t i = 0; i < widths.size(); ++i) {
            HDITEM item;
            item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
            item.cxy = widths[i];
            char text[] = "col";
            item.pszText = text;
            item.fmt = HDF_OWNERDRAW;
            header.InsertItem(static_cast<int>(i), &item);
        }
    }
    int width(int i)
    {
        HDITEM item;
        item.mask = HDI_WIDTH;
        header.GetItem(i, &item);
        return item.cxy;
    }
    void drag(int fromX, int toX)
    {
        header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(fromX, 5));
        header.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(toX, 5));
        header.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(toX, 5));
    }
};

TEST(TreeListHeader, AutofitRescalesTheOtherColumnsWhenADividerIsDragged)
{
    HeaderFixture f({100, 100, 200});
    f.header.SetAutofit(true);
    EXPECT_EQ(std::vector<int>({f.width(0), f.width(1), f.width(2)}), std::vector<int>({150, 150, 300}));
    for (int i = 0; i < 3; ++i) {
        HDITEM item;
        item.mask = HDI_WIDTH;
        item.cxy = i == 2 ? 200 : 100;
        f.header.SetItem(i, &item);
    }
    f.drag(100, 200);
    EXPECT_EQ(std::vector<int>({f.width(0), f.width(1), f.width(2)}), std::vector<int>({200, 133, 266}));

    HeaderFixture off({100, 100, 200});
    off.drag(100, 200);
    EXPECT_EQ(std::vector<int>({off.width(0), off.width(1), off.width(2)}), std::vector<int>({200, 100, 200}));
}

TEST(TreeListHeader, ZeroWidthsStayUnchanged)
{
    HeaderFixture f({0, 0});
    f.header.SetAutofit(true);
    EXPECT_EQ(f.width(0), 0);
    EXPECT_EQ(f.width(1), 0);
}

TEST(TreeListHeader, ItemImagesAndOwnerDraw)
{
    HeaderFixture f({100});
    EXPECT_EQ(f.header.GetItemImage(0), -1);
    f.header.SetItemImage(0, 1);
    EXPECT_EQ(f.header.GetItemImage(0), 1);
    f.header.SetItemImage(5, 0);  // no such column: the map only
    EXPECT_EQ(f.header.GetItemImage(5), 0);
    EXPECT_EQ(f.header.GetItemCount(), 1);
}

// The bounding box of the pixels of colour c in a w x h DC.
CRect boxOf(HDC dc, int w, int h, COLORREF c)
{
    CRect box(w, h, -1, -1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (GetPixel(dc, x, y) == c) {
                box.left = std::min<int>(box.left, x), box.top = std::min<int>(box.top, y);
                box.right = std::max<int>(box.right, x + 1), box.bottom = std::max<int>(box.bottom, y + 1);
            }
    return box;
}

// A pressed column moves its caption's rectangle one right and two down
// (the centred caption so moves one down) and its arrow one right, at the
// same height.
TEST(TreeListHeader, PressedItemShiftsCaptionAndArrow)
{
    HeaderFixture f({160});
    // Image 0: a red 4 x 4 square on black, which is the mask colour.
    std::vector<DWORD> px(16 * 15, 0);
    for (int y = 5; y < 9; ++y)
        for (int x = 6; x < 10; ++x) px[static_cast<std::size_t>(y * 16 + x)] = 0xFF0000;
    CBitmap square;
    ASSERT_TRUE(square.CreateBitmap(16, 15, 1, 32, px.data()));
    CImageList images;
    ASSERT_TRUE(images.Create(16, 15, ILC_COLOR24 | ILC_MASK, 1, 1));
    ASSERT_EQ(images.Add(&square, RGB(0, 0, 0)), 0);
    f.header.SetImageList(&images);
    f.header.SetItemImage(0, 0);
    HDITEM item;
    item.mask = HDI_TEXT;
    char text[] = "Name";
    item.pszText = text;
    f.header.SetItem(0, &item);

    constexpr int W = 160, H = 24;
    struct Drawn {
        CRect caption, arrow;
    };
    const auto draw = [&](UINT state) {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP canvas = CreateCompatibleBitmap(nullptr, W, H);
        HGDIOBJ old = SelectObject(dc, canvas);
        PatBlt(dc, 0, 0, W, H, WHITENESS);
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        DRAWITEMSTRUCT dis{};
        dis.CtlType = ODT_HEADER;
        dis.itemID = 0;
        dis.itemState = state;
        dis.hDC = dc;
        dis.rcItem = RECT{0, 0, W, H};
        f.header.DrawItem(&dis);
        SIZE space{};
        GetTextExtentPoint32(dc, " ", 1, &space);
        Drawn d{boxOf(dc, W, H, RGB(0, 0, 0)), boxOf(dc, W, H, RGB(255, 0, 0))};
        EXPECT_EQ(d.arrow.top, 2 * space.cx / 3 + 5);
        SelectObject(dc, old);
        DeleteObject(canvas);
        DeleteDC(dc);
        return d;
    };
    const Drawn up = draw(0), down = draw(ODS_SELECTED);
    ASSERT_FALSE(up.caption.IsRectEmpty());
    ASSERT_FALSE(up.arrow.IsRectEmpty());
    EXPECT_EQ(up.arrow.right, W - 1 - 16 + 10);
    EXPECT_EQ(down.caption, CRect(up.caption.left + 1, up.caption.top + 1, up.caption.right + 1, up.caption.bottom + 1));
    EXPECT_EQ(down.arrow, CRect(up.arrow.left + 1, up.arrow.top, up.arrow.right + 1, up.arrow.bottom));
    // Another state than exactly selected draws as released.
    const Drawn focused = draw(ODS_SELECTED | ODS_FOCUS);
    EXPECT_EQ(focused.caption, up.caption);
    EXPECT_EQ(focused.arrow, up.arrow);
}

}  // namespace
