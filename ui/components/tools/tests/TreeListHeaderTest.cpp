#include <gtest/gtest.h>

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

}  // namespace
