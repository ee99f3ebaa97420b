/*
 * Shows two numbers of the rigid-body edition settings and takes the operator's input back into
 * the user copy. Notifications reach OnCommand, which picks a handler; the handler changes the
 * user copy and calls Update, which rewrites the boxes and posts the page's state through
 * endUpdate. _bUpdating breaks the loop, since writing a box raises EN_CHANGE again. The radius is
 * stored at each change of its text, while the threshold is parsed only when its box loses the
 * focus.
 */
#include "tools/prefpages/RBEditSettPage.h"

#include <cstdlib>

#include "tools/prefpages/PrefPagesLibrary.h"
#include "tools/prefpages/PrefPagesResources.h"
#include "tools/prefpages/PageControls.h"

using namespace prefpages;

const CRuntimeClass classRBEditSettPage{"RBEditSettPage", &classCPropertyPage, nullptr};

namespace {

// Only the lower bound is given, so the upper one stays at infinity; parseRealStrictly still
// refuses an infinite value.
constexpr RealLimits kRbEditRealLimits{0.0};

afx::DialogTemplate rbEditPageTemplate()
{
    using namespace win;
    const DWORD label = WS_CHILD | WS_VISIBLE | SS_CENTER;
    const DWORD number = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER;
    afx::DialogTemplate t;
    t.rect = RECT{0, 0, 309, 220};
    t.style = WS_CHILD;  // the window that holds the page shows it
    t.fontFace = "MS Shell Dlg";
    t.pointSize = 8;
    t.items = {
        {"STATIC", IDC_RBEDIT_DIST_LABEL, RECT{7, 91, 7 + 138, 91 + 8}, label, "Distance au Stylet"},
        {"EDIT", IDC_RBEDIT_DIST, RECT{163, 88, 163 + 72, 88 + 14}, number, ""},
        {"STATIC", IDC_RBEDIT_CONFUSED_LABEL, RECT{7, 113, 7 + 138, 113 + 8}, label,
         "Seuil de confusion des r\xE9" "flecteurs"},
        // Digits only: the operator types whole numbers.
        {"EDIT", IDC_RBEDIT_CONFUSED, RECT{163, 110, 163 + 72, 110 + 14}, number, ""},
    };
    return t;
}

// The initialiser runs for its side effect: it registers the template under the id that the
// constructor passes to Construct.
const bool g_rbEditPageTemplate = addDialogTemplate(IDD_RBEDIT_SETT_PAGE, rbEditPageTemplate());

}  // namespace

RBEditSettPage::RBEditSettPage()
{
    Construct(IDD_RBEDIT_SETT_PAGE);
    // Called here because a virtual call from the base constructor would reach the empty defineIds
    // of CSettPage.
    defineIds();
    _pDiskSett = std::make_shared<RBEditSettings>();
    _pAppliedSett = std::make_shared<RBEditSettings>();
    _pModifiedSett = std::make_shared<RBEditSettings>();
    _bUpdating = false;
}

RBEditSettPage::~RBEditSettPage() = default;

unsigned int RBEditSettPage::GetId() const { return IDD_RBEDIT_SETT_PAGE; }

void RBEditSettPage::defineIds()
{
    _vLabelIds = {IDC_RBEDIT_DIST_LABEL, IDC_RBEDIT_CONFUSED_LABEL};
    _vDataIds = {IDC_RBEDIT_DIST, IDC_RBEDIT_CONFUSED};
    // Bit 0 is the radius and bit 1 the threshold, so mask 3 shows both.
    _nRights = {0, 0, 1, 1, 3};
}

RBEditSettings* RBEditSettPage::userData() const { return static_cast<RBEditSettings*>(_pModifiedSett.get()); }
RBEditSettings* RBEditSettPage::appliedData() const { return static_cast<RBEditSettings*>(_pAppliedSett.get()); }

BOOL RBEditSettPage::OnInitDialog()
{
    CSettPage::OnInitDialog();
    setCaptions({76, 77});
    return TRUE;
}

void RBEditSettPage::Update()
{
    _bUpdating = true;
    const RBEditSettings& user = *userData();
    showNumber(IDC_RBEDIT_DIST, static_cast<int>(user._probeDetectRadius));
    showReal(*this, IDC_RBEDIT_CONFUSED, user._dConfusedTargetsThreshold, _bCopiesReplaced);
    endUpdate();
}

BOOL RBEditSettPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == EN_CHANGE && id == IDC_RBEDIT_DIST) OnEnChangeRbeditDist();
    else if (code == EN_CHANGE && id == IDC_RBEDIT_CONFUSED) OnEnChangeRbeditConfusedtargetsthreshold();
    else if (code == EN_KILLFOCUS && id == IDC_RBEDIT_CONFUSED) OnEnKillfocusRbeditConfusedtargetsthreshold();
    else return CSettPage::OnCommand(wParam, lParam);
    return TRUE;
}

void RBEditSettPage::OnEnChangeRbeditDist()
{
    if (_bUpdating) return;
    // An emptied box gives 0, which Update writes back as "0"; "007" becomes "7".
    userData()->_probeDetectRadius = static_cast<std::uint32_t>(std::atoi(controlText(IDC_RBEDIT_DIST).c_str()));
    Update();
}

void RBEditSettPage::OnEnChangeRbeditConfusedtargetsthreshold()
{
    if (_bUpdating) return;
    // Holds the field at 0, the value showRealBox leaves unwritten, until the kill-focus check
    // parses the finished text.
    userData()->_dConfusedTargetsThreshold = 0.0;
    Update();
}

void RBEditSettPage::OnEnKillfocusRbeditConfusedtargetsthreshold()
{
    if (_bUpdating) return;
    checkRealBox(*this, IDC_RBEDIT_CONFUSED, kRbEditRealLimits, userData()->_dConfusedTargetsThreshold,
                 appliedData()->_dConfusedTargetsThreshold);
}
