/*
 * Shows and edits the 3D detector settings on one property page. The constructor makes three
 * copies of the settings; Update writes the modified copy into the controls, and OnCommand routes
 * control notifications to handlers that work on that same copy. The two thresholds are checked
 * when their box loses focus, while the clipping planes and the check box are read as soon as they
 * change. Update raises _bUpdating while it fills the controls, and the focus handlers do nothing
 * while it is up.
 */
#include "tools/prefpages/Detect3DSettPage.h"

#include "tools/prefpages/PageControls.h"
#include "tools/prefpages/PrefPagesLibrary.h"
#include "tools/prefpages/PrefPagesResources.h"

using namespace prefpages;

const CRuntimeClass classCDetect3DSettPage{"CDetect3DSettPage", &classCPropertyPage, nullptr};

namespace {

// One row per item, caption on the left, value on the right.
afx::DialogTemplate detect3DPageTemplate()
{
    afx::DialogTemplate t = pageTemplate();
    // Each row lies 19 units below the last, and a box starts 3 units above its caption so that
    // the texts line up: caption at 29, box at 26. The last argument of editBox is false for the
    // two real thresholds and true for the planes, which are read as whole numbers.
    t.items = {
        centredText(IDC_D3D_PARALLAX_LABEL, 7, 10, 175, 8, "Seuil parallaxe"),
        editBox(IDC_D3D_PARALLAX, 183, 7, 73, 14, false),
        centredText(IDC_D3D_DISTID_LABEL, 7, 29, 175, 8, "Seuil identif. distance"),
        editBox(IDC_D3D_DISTID, 183, 26, 73, 14, false),
        centredText(IDC_D3D_NEAR_LABEL, 7, 48, 175, 8, "distance capteur min"),
        editBox(IDC_D3D_NEAR, 183, 45, 73, 14, true),
        centredText(IDC_D3D_FAR_LABEL, 7, 67, 175, 8, "Dist max capteur"),
        editBox(IDC_D3D_FAR, 183, 64, 73, 14, true),
        checkBox(IDC_D3D_CLIP, 7, 86, 194, 8, "Restriction aux distances"),
    };
    return t;
}

// Registered during static initialisation, so the template is in place before a page built at run
// time asks for it by its id.
const bool g_detect3DPageTemplate = addDialogTemplate(IDD_DETECT3D_SETT_PAGE, detect3DPageTemplate());

// Zero passes; a NaN fails, since any ordered comparison with it is false.
bool notNegative(double v) { return v >= 0.0; }

}  // namespace

CDetect3DSettPage::CDetect3DSettPage()
{
    Construct(IDD_DETECT3D_SETT_PAGE);
    defineIds();
    // All three copies must be Detector3DSettings: userData and appliedData cast down without a
    // check.
    _pDiskSett = std::make_shared<Detector3DSettings>();
    _pAppliedSett = std::make_shared<Detector3DSettings>();
    _pModifiedSett = std::make_shared<Detector3DSettings>();
    _bUpdating = false;
}

CDetect3DSettPage::~CDetect3DSettPage() = default;

unsigned int CDetect3DSettPage::GetId() const { return IDD_DETECT3D_SETT_PAGE; }

void CDetect3DSettPage::defineIds()
{
    // The check box carries its own caption, so its id stands in both lists.
    _vLabelIds = {IDC_D3D_PARALLAX_LABEL, IDC_D3D_DISTID_LABEL, IDC_D3D_NEAR_LABEL, IDC_D3D_FAR_LABEL, IDC_D3D_CLIP};
    _vDataIds = {IDC_D3D_PARALLAX, IDC_D3D_DISTID, IDC_D3D_NEAR, IDC_D3D_FAR, IDC_D3D_CLIP};
    // Indexed by user level; bit i stands for entry i of the id lists. 19 is 10011 in binary, so
    // levels 2 and 3 get both thresholds and the check box but not the planes, and 31 gives level
    // 4 all five.
    _nRights = {0, 0, 19, 19, 31};
}

Detector3DSettings* CDetect3DSettPage::userData() const { return static_cast<Detector3DSettings*>(_pModifiedSett.get()); }
Detector3DSettings* CDetect3DSettPage::appliedData() const
{
    return static_cast<Detector3DSettings*>(_pAppliedSett.get());
}

BOOL CDetect3DSettPage::OnInitDialog()
{
    CSettPage::OnInitDialog();
    setCaptions({36, 37, 38, 39, 40});
    return TRUE;
}

BOOL CDetect3DSettPage::PreTranslateMessage(MSG* msg) { return enterActsAsTab(*this, msg); }

void CDetect3DSettPage::Update()
{
    _bUpdating = true;
    const Detector3DSettings& user = *userData();
    showReal(*this, IDC_D3D_PARALLAX, user._parallaxThreshold, _bCopiesReplaced);
    showReal(*this, IDC_D3D_DISTID, user._IdentifyDistanceThreshold, _bCopiesReplaced);
    showNumber(IDC_D3D_NEAR, static_cast<std::int32_t>(user._nearClippingPlane));
    showNumber(IDC_D3D_FAR, static_cast<std::int32_t>(user._farClippingPlane));
    showCheck(IDC_D3D_CLIP, user._bConstrainToClipPlanes);
    endUpdate();
}

BOOL CDetect3DSettPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (id == IDC_D3D_PARALLAX && code == EN_CHANGE) OnEnChangeParalxthres();
    else if (id == IDC_D3D_PARALLAX && code == EN_KILLFOCUS) OnEnKillfocusParalxthres();
    else if (id == IDC_D3D_DISTID && code == EN_CHANGE) OnEnChangeDistidthres();
    else if (id == IDC_D3D_DISTID && code == EN_KILLFOCUS) OnEnKillfocusDistidthres();
    else if (id == IDC_D3D_NEAR && code == EN_CHANGE) OnEnChangeNearplane();
    else if (id == IDC_D3D_FAR && code == EN_CHANGE) OnEnChangeFarplane();
    else if (id == IDC_D3D_CLIP && code == BN_CLICKED) OnBnClickedClipZ();
    else return CSettPage::OnCommand(wParam, lParam);
    return TRUE;
}

void CDetect3DSettPage::OnEnChangeParalxthres() { store(userData()->_parallaxThreshold, 0.0); }
void CDetect3DSettPage::OnEnChangeDistidthres() { store(userData()->_IdentifyDistanceThreshold, 0.0); }

void CDetect3DSettPage::OnEnKillfocusParalxthres()
{
    if (_bUpdating) return;
    checkReal(*this, IDC_D3D_PARALLAX, userData()->_parallaxThreshold, appliedData()->_parallaxThreshold, notNegative);
}

void CDetect3DSettPage::OnEnKillfocusDistidthres()
{
    if (_bUpdating) return;
    checkReal(*this, IDC_D3D_DISTID, userData()->_IdentifyDistanceThreshold, appliedData()->_IdentifyDistanceThreshold,
              notNegative);
}

void CDetect3DSettPage::OnEnChangeNearplane()
{
    store(userData()->_nearClippingPlane, typedNumber<std::uint32_t>(*this, IDC_D3D_NEAR));
}
void CDetect3DSettPage::OnEnChangeFarplane()
{
    store(userData()->_farClippingPlane, typedNumber<std::uint32_t>(*this, IDC_D3D_FAR));
}
void CDetect3DSettPage::OnBnClickedClipZ() { store(userData()->_bConstrainToClipPlanes, isChecked(*this, IDC_D3D_CLIP)); }
