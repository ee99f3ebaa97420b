/*
 * Edits two whole numbers, the mean grey level and the grey tolerance, in digit-only boxes. A
 * change of a box's text sends EN_CHANGE, and OnCommand passes it to a handler that has takeNumber
 * parse the text into the modified copy. Update runs the other way and writes that copy into the
 * boxes. _bUpdating keeps the two directions apart, since filling a box also sends EN_CHANGE.
 */
#include "tools/prefpages/ImagePreviewSettPage.h"

#include <cstdlib>

#include "tools/prefpages/PrefPagesLibrary.h"
#include "tools/prefpages/PrefPagesResources.h"
#include "tools/prefpages/TypedBoxes.h"

using namespace prefpages;

const CRuntimeClass classImagePreviewSettPage{"ImagePreviewSettPage", &classCPropertyPage, nullptr};

namespace {

afx::DialogTemplate imagePreviewPageTemplate()
{
    using namespace win;
    const auto at = [](int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; };
    const DWORD label = WS_CHILD | WS_VISIBLE | SS_CENTER;
    // ES_NUMBER refuses typed characters other than digits, so no minus sign can be keyed in.
    const DWORD number = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER;
    afx::DialogTemplate t;
    t.rect = RECT{0, 0, 309, 200};
    t.style = WS_CHILD;  // the window that holds the page shows it
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    // The split after \xe9 ends the hex escape: the f that follows is a hex digit and would
    // otherwise be taken into it.
    t.items = {
        {"STATIC", IDC_IP_GREYLEVELMEAN_LABEL, at(7, 83, 165, 8), label, "Label ndg moyen"},
        {"EDIT", IDC_IP_GREYLEVELMEAN, at(180, 80, 63, 14), number, ""},
        {"STATIC", IDC_IP_GREYTOLERANCE_LABEL, at(7, 109, 165, 8), label, "Seuil de confusion des r\xe9" "flecteurs"},
        {"EDIT", IDC_IP_GREYTOLERANCE, at(180, 106, 63, 14), number, ""},
    };
    return t;
}

const bool g_imagePreviewPageTemplate = addDialogTemplate(IDD_IMAGEPREVIEW_SETT_PAGE, imagePreviewPageTemplate());

}  // namespace

ImagePreviewSettPage::ImagePreviewSettPage()
{
    Construct(IDD_IMAGEPREVIEW_SETT_PAGE);
    defineIds();
    _pDiskSett = std::make_shared<ImagePreviewSettings>();
    _pAppliedSett = std::make_shared<ImagePreviewSettings>();
    _pModifiedSett = std::make_shared<ImagePreviewSettings>();
    _bUpdating = false;
}

ImagePreviewSettPage::~ImagePreviewSettPage() = default;

unsigned int ImagePreviewSettPage::GetId() const { return IDD_IMAGEPREVIEW_SETT_PAGE; }

void ImagePreviewSettPage::defineIds()
{
    _vLabelIds = {IDC_IP_GREYLEVELMEAN_LABEL, IDC_IP_GREYTOLERANCE_LABEL};
    _vDataIds = {IDC_IP_GREYLEVELMEAN, IDC_IP_GREYTOLERANCE};
    // 3 is 11 in binary: level 4 gets both boxes, levels 0 to 3 neither.
    _nRights = {0, 0, 0, 0, 3};
}

ImagePreviewSettings* ImagePreviewSettPage::userData() const
{
    return static_cast<ImagePreviewSettings*>(_pModifiedSett.get());
}

ImagePreviewSettings* ImagePreviewSettPage::appliedData() const
{
    return static_cast<ImagePreviewSettings*>(_pAppliedSett.get());
}

void ImagePreviewSettPage::DoDataExchange(CDataExchange* dx)
{
    CSettPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_IP_GREYLEVELMEAN, _edGreyLevelMean);
    DDX_Control(dx, IDC_IP_GREYTOLERANCE, _edGreyTolerance);
}

BOOL ImagePreviewSettPage::OnInitDialog()
{
    CSettPage::OnInitDialog();
    setCaptions({48, 49});
    return TRUE;
}

void ImagePreviewSettPage::Update()
{
    _bUpdating = true;
    showNumber(IDC_IP_GREYLEVELMEAN, userData()->_nGreyLevelMean);
    showNumber(IDC_IP_GREYTOLERANCE, userData()->_nGreyLevelTolerance);
    endUpdate();
}

BOOL ImagePreviewSettPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (HIWORD(wParam) == EN_CHANGE && id == IDC_IP_GREYLEVELMEAN) OnEnChangeImagepreviewpageDataGreylevelmean();
    else if (HIWORD(wParam) == EN_CHANGE && id == IDC_IP_GREYTOLERANCE) OnEnChangeImagepreviewpageDataGreytolerance();
    else return CSettPage::OnCommand(wParam, lParam);
    return TRUE;
}

void ImagePreviewSettPage::takeNumber(unsigned id, std::int32_t& field)
{
    // Without this test, a box being filled by Update would write back into the copy and start
    // another update while the page is half filled.
    if (_bUpdating) return;
    // atoi gives 0 for an empty box, so clearing 120 to type a new number stores 0 for a moment.
    // The field refers straight into the modified copy and must hold the new number before the
    // page is refreshed.
    field = std::atoi(controlText(id).c_str());
    updateAfterTyping(*this, id);
}

void ImagePreviewSettPage::OnEnChangeImagepreviewpageDataGreylevelmean()
{
    takeNumber(IDC_IP_GREYLEVELMEAN, userData()->_nGreyLevelMean);
}

void ImagePreviewSettPage::OnEnChangeImagepreviewpageDataGreytolerance()
{
    takeNumber(IDC_IP_GREYTOLERANCE, userData()->_nGreyLevelTolerance);
}
