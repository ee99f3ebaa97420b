#include "tools/prefpages/Detect2DSettPage.h"

#include "support/lang/TxtData.h"
#include "tools/prefpages/PageControls.h"
#include "tools/prefpages/PrefPagesLibrary.h"
#include "tools/prefpages/PrefPagesResources.h"

using namespace prefpages;

const CRuntimeClass classCDetect2DSettPage{"CDetect2DSettPage", &classCPropertyPage, nullptr};

namespace {

afx::DialogTemplate detect2DPageTemplate()
{
    afx::DialogTemplate t = pageTemplate();
    t.items = {
        centredText(IDC_D2D_BIN_LABEL, 7, 10, 175, 8, "Seuil binarisation"),
        editBox(IDC_D2D_BIN, 183, 7, 73, 14, false),
        centredText(IDC_D2D_ASPECT_RATIO_LABEL, 7, 29, 175, 8, "Rapport Aspect"),
        editBox(IDC_D2D_ASPECT_RATIO, 183, 26, 73, 14, false),
        centredText(IDC_D2D_BW_RATIO_LABEL, 7, 48, 175, 8, "Rapport noir && blanc"),
        editBox(IDC_D2D_BW_RATIO, 183, 45, 73, 14, false),
        centredText(IDC_D2D_PAIRING_LABEL, 7, 67, 175, 8, "Seuil appariement"),
        editBox(IDC_D2D_PAIRING, 183, 64, 73, 14, false),
        centredText(IDC_D2D_BLOB_COUNT_LABEL, 7, 86, 175, 8, "Max Blob Count"),
        editBox(IDC_D2D_BLOB_COUNT, 183, 83, 73, 14, true),
        centredText(IDC_D2D_BLOB_MAX_LABEL, 7, 104, 175, 8, "Taille max tache"),
        editBox(IDC_D2D_BLOB_MAX, 183, 101, 73, 14, true),
        centredText(IDC_D2D_BLOB_MIN_LABEL, 7, 123, 175, 8, "Taille min tache"),
        editBox(IDC_D2D_BLOB_MIN, 183, 120, 73, 14, true),
        centredText(IDC_D2D_BINLABEL_ENC_LABEL, 7, 141, 175, 8, "BinLabel Encoding"),
        dropDownList(IDC_D2D_BINLABEL_ENC, 183, 139, 73, 34, true),
        checkBox(IDC_D2D_SUBPIXEL, 7, 159, 194, 8, "D\xE9tection subPixellique"),
        dropDownList(IDC_D2D_GAUSS_MODEL, 221, 157, 73, 69, true),
        checkBox(IDC_D2D_RESIDUALS, 7, 180, 194, 8, "Correction des Residus"),
    };
    return t;
}

const bool g_detect2DPageTemplate = addDialogTemplate(IDD_DETECT2D_SETT_PAGE, detect2DPageTemplate());

constexpr unsigned kBlobCountError = 35;

bool isRatio(double v) { return v >= 0.0 && v <= 1.0; }

}  // namespace

CDetect2DSettPage::CDetect2DSettPage()
{
    Construct(IDD_DETECT2D_SETT_PAGE);
    defineIds();
    _pDiskSett = std::make_shared<Detector2DSettings>();
    _pAppliedSett = std::make_shared<Detector2DSettings>();
    _pModifiedSett = std::make_shared<Detector2DSettings>();
    _bUpdating = false;
}

CDetect2DSettPage::~CDetect2DSettPage() = default;

unsigned int CDetect2DSettPage::GetId() const { return IDD_DETECT2D_SETT_PAGE; }

void CDetect2DSettPage::defineIds()
{
    _vLabelIds = {IDC_D2D_BIN_LABEL,          IDC_D2D_BLOB_MAX_LABEL,   IDC_D2D_BLOB_MIN_LABEL,
                  IDC_D2D_ASPECT_RATIO_LABEL, IDC_D2D_BW_RATIO_LABEL,   IDC_D2D_BINLABEL_ENC_LABEL,
                  IDC_D2D_BLOB_COUNT_LABEL,   IDC_D2D_SUBPIXEL,         IDC_D2D_PAIRING_LABEL,
                  IDC_D2D_RESIDUALS,          IDC_D2D_GAUSS_MODEL};
    _vDataIds = {IDC_D2D_BIN,        IDC_D2D_BLOB_MAX,   IDC_D2D_BLOB_MIN, IDC_D2D_ASPECT_RATIO,
                 IDC_D2D_BW_RATIO,   IDC_D2D_BINLABEL_ENC, IDC_D2D_BLOB_COUNT, IDC_D2D_SUBPIXEL,
                 IDC_D2D_PAIRING,    IDC_D2D_RESIDUALS,  IDC_D2D_GAUSS_MODEL};
    _nRights = {0, 64, 320, 320, 2047};
}

Detector2DSettings* CDetect2DSettPage::userData() const { return static_cast<Detector2DSettings*>(_pModifiedSett.get()); }
Detector2DSettings* CDetect2DSettPage::appliedData() const
{
    return static_cast<Detector2DSettings*>(_pAppliedSett.get());
}

void CDetect2DSettPage::DoDataExchange(CDataExchange* dx)
{
    CSettPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_D2D_BINLABEL_ENC, _cbLabelEncoding);
    DDX_Control(dx, IDC_D2D_GAUSS_MODEL, _cbGaussModel);
}

BOOL CDetect2DSettPage::OnInitDialog()
{
    CSettPage::OnInitDialog();
    // Item 10, the model list, is its own caption.
    setCaptions({23, 24, 25, 26, 27, 28, 31, 32, 33, 34});
    TxtData& texts = TxtData::getInstance();
    const int bits8 = _cbLabelEncoding.AddString(texts.getDomainText("PrefPages", 29).c_str());
    _cbLabelEncoding.SetItemData(bits8, 0);
    const int bits16 = _cbLabelEncoding.AddString(texts.getDomainText("PrefPages", 30).c_str());
    _cbLabelEncoding.SetItemData(bits16, 1);
    _cbLabelEncoding.SetCurSel(0);
    const char* models[] = {"GAUSS", "CANNY", "TANH"};
    for (DWORD_PTR data = 0; data < 3; ++data) _cbGaussModel.SetItemData(_cbGaussModel.AddString(models[data]), data);
    _cbGaussModel.SetCurSel(1);
    return TRUE;
}

void CDetect2DSettPage::Update()
{
    _bUpdating = true;
    const Detector2DSettings& user = *userData();
    showNumber(IDC_D2D_BLOB_MAX, static_cast<std::int32_t>(user._maxBlobArea));
    showNumber(IDC_D2D_BLOB_MIN, static_cast<std::int32_t>(user._minBlobArea));
    showReal(*this, IDC_D2D_BIN, user._binaryThreshold, _bCopiesReplaced);
    showReal(*this, IDC_D2D_ASPECT_RATIO, user._AspectRatio, _bCopiesReplaced);
    showReal(*this, IDC_D2D_BW_RATIO, user._BWRatio, _bCopiesReplaced);
    selectByData(_cbLabelEncoding, static_cast<DWORD_PTR>(user._binLabelEncoding));
    showNumber(IDC_D2D_BLOB_COUNT, static_cast<std::int32_t>(user._maxBlobCount));
    showCheck(IDC_D2D_SUBPIXEL, user._useGaussModel);
    showReal(*this, IDC_D2D_PAIRING, user._pairingThreshold, _bCopiesReplaced);
    showCheck(IDC_D2D_RESIDUALS, user._bCorrectResiduals);
    selectByData(_cbGaussModel, static_cast<DWORD_PTR>(user._eGaussModelType));
    endUpdate();
}

BOOL CDetect2DSettPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == EN_CHANGE) {
        switch (id) {
            case IDC_D2D_BIN: OnEnChangeBin(); return TRUE;
            case IDC_D2D_BLOB_MAX: OnEnChangeBlobMax(); return TRUE;
            case IDC_D2D_BLOB_MIN: OnEnChangeBlobMin(); return TRUE;
            case IDC_D2D_ASPECT_RATIO: OnEnChangeAspectRatio(); return TRUE;
            case IDC_D2D_BW_RATIO: OnEnChangeBwRatio(); return TRUE;
            case IDC_D2D_BLOB_COUNT: OnEnChangeBlobCount(); return TRUE;
            case IDC_D2D_PAIRING: OnEnChangePairingThres(); return TRUE;
            default: break;
        }
    } else if (code == EN_KILLFOCUS) {
        switch (id) {
            case IDC_D2D_BIN: OnEnKillfocusBin(); return TRUE;
            case IDC_D2D_ASPECT_RATIO: OnEnKillfocusAspectRatio(); return TRUE;
            case IDC_D2D_BW_RATIO: OnEnKillfocusBwRatio(); return TRUE;
            case IDC_D2D_PAIRING: OnEnKillfocusPairingThres(); return TRUE;
            case IDC_D2D_BLOB_COUNT: OnEnKillfocusBlobCount(); return TRUE;
            default: break;
        }
    } else if (code == CBN_SELCHANGE && id == IDC_D2D_BINLABEL_ENC) {
        OnCbnSelchangeBinlabelEnc();
        return TRUE;
    } else if (code == CBN_SELCHANGE && id == IDC_D2D_GAUSS_MODEL) {
        OnCbnSelchangeGaussModel();
        return TRUE;
    } else if (code == BN_CLICKED && id == IDC_D2D_SUBPIXEL) {
        OnBnClickedLabsubpixel();
        return TRUE;
    } else if (code == BN_CLICKED && id == IDC_D2D_RESIDUALS) {
        OnBnClickedWarpMesh();
        return TRUE;
    }
    return CSettPage::OnCommand(wParam, lParam);
}

// While the operator types a real value its field holds 0.0 and its box his
// text; the text is read when he leaves the box.
void CDetect2DSettPage::OnEnChangeBin() { store(userData()->_binaryThreshold, 0.0); }
void CDetect2DSettPage::OnEnChangeAspectRatio() { store(userData()->_AspectRatio, 0.0); }
void CDetect2DSettPage::OnEnChangeBwRatio() { store(userData()->_BWRatio, 0.0); }
void CDetect2DSettPage::OnEnChangePairingThres() { store(userData()->_pairingThreshold, 0.0); }

void CDetect2DSettPage::OnEnChangeBlobMax()
{
    store(userData()->_maxBlobArea, typedNumber<std::uint32_t>(*this, IDC_D2D_BLOB_MAX));
}
void CDetect2DSettPage::OnEnChangeBlobMin()
{
    store(userData()->_minBlobArea, typedNumber<std::uint32_t>(*this, IDC_D2D_BLOB_MIN));
}
void CDetect2DSettPage::OnEnChangeBlobCount()
{
    store(userData()->_maxBlobCount, typedNumber<std::uint32_t>(*this, IDC_D2D_BLOB_COUNT));
}

void CDetect2DSettPage::OnCbnSelchangeBinlabelEnc()
{
    DWORD_PTR data = 0;
    if (selectedData(_cbLabelEncoding, data)) store(userData()->_binLabelEncoding, static_cast<std::int32_t>(data));
}

void CDetect2DSettPage::OnCbnSelchangeGaussModel()
{
    DWORD_PTR data = 0;
    if (selectedData(_cbGaussModel, data)) store(userData()->_eGaussModelType, static_cast<std::int32_t>(data));
}

void CDetect2DSettPage::OnBnClickedLabsubpixel() { store(userData()->_useGaussModel, isChecked(*this, IDC_D2D_SUBPIXEL)); }
void CDetect2DSettPage::OnBnClickedWarpMesh() { store(userData()->_bCorrectResiduals, isChecked(*this, IDC_D2D_RESIDUALS)); }

void CDetect2DSettPage::OnEnKillfocusBin()
{
    if (_bUpdating) return;
    checkReal(*this, IDC_D2D_BIN, userData()->_binaryThreshold, appliedData()->_binaryThreshold,
              [](double v) { return v >= 0.0 && v <= 255.0; });
}

void CDetect2DSettPage::OnEnKillfocusAspectRatio()
{
    if (_bUpdating) return;
    checkReal(*this, IDC_D2D_ASPECT_RATIO, userData()->_AspectRatio, appliedData()->_AspectRatio, isRatio);
}

void CDetect2DSettPage::OnEnKillfocusBwRatio()
{
    if (_bUpdating) return;
    checkReal(*this, IDC_D2D_BW_RATIO, userData()->_BWRatio, appliedData()->_BWRatio, isRatio);
}

void CDetect2DSettPage::OnEnKillfocusPairingThres()
{
    if (_bUpdating) return;
    checkReal(*this, IDC_D2D_PAIRING, userData()->_pairingThreshold, appliedData()->_pairingThreshold,
              [](double v) { return v >= 0.0; });
}

// Runs whatever _bUpdating holds.
void CDetect2DSettPage::OnEnKillfocusBlobCount()
{
    const std::uint32_t count = userData()->_maxBlobCount;
    if (refocusing() || (count >= 20u && count <= 200u)) return;
    showError(kBlobCountError);
    revertAndRefocus(*this, IDC_D2D_BLOB_COUNT, userData()->_maxBlobCount, appliedData()->_maxBlobCount);
}
