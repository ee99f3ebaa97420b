// The 2D detector page: the rights of the levels, the real boxes read
// strictly as they lose the focus, the check of the number of blobs, the
// sorted lists chosen by item data, and a received 0.0 shown.
#include "tools/prefpages/Detect2DSettPage.h"
#include "tools/prefpages/PrefPagesResources.h"
#include "tools/prefpages/tests/MeasuringPagesFixture.h"

using namespace prefpagestest;
using namespace prefpages;

namespace detect2dpagetest {

using S = Detector2DSettings;

// As both lists are read in parallel, entry i of each is item i and bit i of the masks. The check
// boxes and the list of models have no separate caption and name the same control twice.
class Detect2DPage : public PageFixture<CDetect2DSettPage, S> {
protected:
    const std::vector<unsigned> labels{IDC_D2D_BIN_LABEL,          IDC_D2D_BLOB_MAX_LABEL, IDC_D2D_BLOB_MIN_LABEL,
                                       IDC_D2D_ASPECT_RATIO_LABEL, IDC_D2D_BW_RATIO_LABEL, IDC_D2D_BINLABEL_ENC_LABEL,
                                       IDC_D2D_BLOB_COUNT_LABEL,   IDC_D2D_SUBPIXEL,       IDC_D2D_PAIRING_LABEL,
                                       IDC_D2D_RESIDUALS,          IDC_D2D_GAUSS_MODEL};
    const std::vector<unsigned> values{IDC_D2D_BIN,        IDC_D2D_BLOB_MAX,     IDC_D2D_BLOB_MIN, IDC_D2D_ASPECT_RATIO,
                                       IDC_D2D_BW_RATIO,   IDC_D2D_BINLABEL_ENC, IDC_D2D_BLOB_COUNT,
                                       IDC_D2D_SUBPIXEL,   IDC_D2D_PAIRING,      IDC_D2D_RESIDUALS,
                                       IDC_D2D_GAUSS_MODEL};
};

TEST_F(Detect2DPage, EachLevelSeesTheItemsOfItsMask)
{
    open();
    // 64 is bit 6, the number of blobs. 320 is 256 + 64 and adds bit 8, the pairing threshold;
    // level 3 sees no more than level 2. 2047 is all 11 items.
    const std::uint32_t masks[] = {0, 64, 320, 320, 2047};
    for (int level = 0; level < 5; ++level) EXPECT_EQ(shownMask(level, labels, values), masks[level]) << "level " << level;
    EXPECT_EQ(text(IDC_D2D_BIN_LABEL), "P23");
    EXPECT_EQ(text(IDC_D2D_RESIDUALS), "P34");
    // Real fields are shown with six decimals, whole numbers such as the 300 below without any.
    EXPECT_EQ(text(IDC_D2D_BIN), "30.000000");
    EXPECT_EQ(text(IDC_D2D_BLOB_MAX), "300");
}

TEST_F(Detect2DPage, RealBoxesAreReadStrictlyWithinTheirLimitsWhenLeft)
{
    open();
    const auto aspect = [](const S& s) { return s._AspectRatio; };
    const auto bin = [](const S& s) { return s._binaryThreshold; };
    const auto bw = [](const S& s) { return s._BWRatio; };
    const auto pairing = [](const S& s) { return s._pairingThreshold; };
    const auto count = [](const S& s) { return double(s._maxBlobCount); };
    const int M = CSettPage::Modified, U = CSettPage::Unchanged;
    // While a real box is being edited its field is held at 0.0, as the row that does not leave
    // the box shows; the number is read on leaving. A refused real, such as 1.5, 0,5 or an empty
    // text for the aspect ratio, goes back to the applied value without a message. The number of
    // blobs differs: 201 is stored as it is typed, and leaving the box with 19 or 201 shows P35
    // and restores 50. The pairing threshold takes even 1e3, whereas the binary threshold ends at
    // 255.
    runEdits({
                 {IDC_D2D_ASPECT_RATIO, "0.5", true, aspect, 0.5, "0.500000", M, nullptr},
                 {IDC_D2D_ASPECT_RATIO, "0.5", false, aspect, 0.0, "0.5", M, nullptr},
                 {IDC_D2D_ASPECT_RATIO, "1.5", true, aspect, 0.4, "0.400000", U, nullptr},
                 {IDC_D2D_ASPECT_RATIO, "0,5", true, aspect, 0.4, "0.400000", U, nullptr},
                 {IDC_D2D_ASPECT_RATIO, "", true, aspect, 0.4, "0.400000", U, nullptr},
                 {IDC_D2D_BIN, "30 ", true, bin, 30.0, "30.000000", U, nullptr},
                 {IDC_D2D_BIN, "255", true, bin, 255.0, "255.000000", M, nullptr},
                 {IDC_D2D_BIN, "255.5", true, bin, 30.0, "30.000000", U, nullptr},
                 {IDC_D2D_BW_RATIO, "1", true, bw, 1.0, "1.000000", M, nullptr},
                 {IDC_D2D_BW_RATIO, "-0.1", true, bw, 0.4, "0.400000", U, nullptr},
                 {IDC_D2D_PAIRING, "1e3", true, pairing, 1000.0, "1000.000000", M, nullptr},
                 {IDC_D2D_PAIRING, "-0.1", true, pairing, 0.2, "0.200000", U, nullptr},
                 {IDC_D2D_BLOB_COUNT, "19", true, count, 50, "50", U, "P35"},
                 {IDC_D2D_BLOB_COUNT, "201", true, count, 50, "50", U, "P35"},
                 {IDC_D2D_BLOB_COUNT, "20", true, count, 20, "20", M, nullptr},
                 {IDC_D2D_BLOB_COUNT, "201", false, count, 201, "201", M, nullptr},
             },
             IDC_D2D_BLOB_MIN);
}

TEST_F(Detect2DPage, SortedListsAreChosenByItemData)
{
    open();
    // Sorting by text separates the place in the list from the model number: CANNY is at place 0
    // but stands for model 1, and GAUSS at place 1 stands for model 0. The number is therefore
    // kept as item data.
    EXPECT_EQ(entries(IDC_D2D_GAUSS_MODEL),
              (std::vector<std::pair<std::string, win::LPARAM>>{{"CANNY", 1}, {"GAUSS", 0}, {"TANH", 2}}));
    // Using the model number 1 as a place would select GAUSS instead.
    EXPECT_EQ(selection(IDC_D2D_GAUSS_MODEL), 0) << "model 1 (CANNY) received";
    choose(IDC_D2D_GAUSS_MODEL, 2);
    EXPECT_EQ(user()._eGaussModelType, 2);
    choose(IDC_D2D_BINLABEL_ENC, 0);
    EXPECT_EQ(user()._binLabelEncoding, 0) << "P29 sorts first";
    EXPECT_EQ(page.Status(), CSettPage::Modified);

    // Values outside the lists leave them without a selection.
    S odd;
    // Neither 3 nor -1 is the item data of an entry. The page must then select nothing, rather
    // than show an entry that the group does not contain.
    odd._eGaussModelType = 3;
    odd._binLabelEncoding = -1;
    page.Update(odd.toString());
    EXPECT_EQ(selection(IDC_D2D_GAUSS_MODEL), -1);
    EXPECT_EQ(selection(IDC_D2D_BINLABEL_ENC), -1);

    // The group just received still has its default here, with the model in use, so one click
    // switches it off.
    win::SendMessage(item(IDC_D2D_SUBPIXEL), win::BM_CLICK, 0, 0);
    EXPECT_FALSE(user()._useGaussModel);
}

TEST_F(Detect2DPage, AReceivedZeroIsShownAndCancellingShowsTheAppliedZero)
{
    open();
    S zero;
    // Since 0.0 is also what a field holds during typing, the page must not take a received zero
    // for an unfinished edit and leave the old text in the box.
    zero._pairingThreshold = 0.0;
    page.Update(zero.toString());
    EXPECT_EQ(text(IDC_D2D_PAIRING), "0.000000");

    // An applied 0.0 comes back into the box on cancel; leaving the box
    // then keeps it.
    type(IDC_D2D_PAIRING, "2");
    // Leaving the box stores the 2, so the cancel below has a real change to undo.
    leave(IDC_D2D_BLOB_MIN);
    EXPECT_EQ(text(IDC_D2D_PAIRING), "2.000000");
    page.CancelModified();
    EXPECT_EQ(text(IDC_D2D_PAIRING), "0.000000");
    // The box needs the focus first, or leaving it would not run its check. The text 0.000000 is
    // then read again and gives the same 0.0, so the page stays unmodified.
    win::SetFocus(item(IDC_D2D_PAIRING));
    leave(IDC_D2D_BLOB_MIN);
    EXPECT_EQ(user()._pairingThreshold, 0.0);
    EXPECT_EQ(page.Status(), CSettPage::Unchanged);
}

TEST_F(Detect2DPage, ScreenshotAtLevelFour)
{
    // The shipped texts are chosen before the page is opened, and at level four all 11 items
    // appear in the picture.
    useShippedTexts();
    open();
    screenshot("CDetect2DSettPage");
}

}  // namespace detect2dpagetest
