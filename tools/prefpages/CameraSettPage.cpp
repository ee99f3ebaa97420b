#include "tools/prefpages/CameraSettPage.h"

#include <cstdio>
#include <cstdlib>

#include "support/lang/TxtData.h"
#include "tools/prefpages/PageControls.h"
#include "tools/prefpages/PrefPagesLibrary.h"
#include "tools/prefpages/PrefPagesResources.h"

using namespace prefpages;

const CRuntimeClass classCameraSettPage{"CameraSettPage", &classCPropertyPage, nullptr};

namespace {

afx::DialogTemplate cameraPageTemplate()
{
    afx::DialogTemplate t = pageTemplate();
    t.items = {
        checkBox(IDC_CAM_REVERT, 7, 17, 194, 8, "Revert Camera Y"),
        checkBox(IDC_CAM_COMP_TEMP, 7, 31, 194, 8, "Temperature Compensation"),
        centredText(IDC_CAM_SLIDE_TEMP_LABEL, 7, 57, 100, 8, "Mean Temperature on"),
        editBox(IDC_CAM_SLIDE_TEMP, 117, 54, 25, 14, true),
        centredText(IDC_CAM_DELAY_LABEL, 154, 57, 100, 8, "taken in delay (ms)"),
        editBox(IDC_CAM_DELAY, 254, 54, 38, 14, true),
        centredText(IDC_CAM_ANALYSIS_LABEL, 7, 81, 100, 8, "Analysis period (s)"),
        editBox(IDC_CAM_ANALYSIS, 117, 78, 25, 14, true),
        centredText(IDC_CAM_WORKING_LABEL, 154, 81, 100, 8, "Working period (s)"),
        editBox(IDC_CAM_WORKING, 259, 78, 25, 14, true),
        checkBox(IDC_CAM_COMP_ECC, 7, 105, 194, 8, "Eccentricity compensation"),
        checkBox(IDC_CAM_COMP_RETRO, 7, 121, 194, 8, "Retro Sphere compensation"),
        checkBox(IDC_CAM_COMP_MASK, 7, 137, 194, 8, "Mask Thickness compensation"),
        checkBox(IDC_CAM_ADAPT_SHUTTER, 7, 158, 194, 8, "Adaptative Shutter"),
        centredText(IDC_CAM_MEAN_GREY_LABEL, 7, 171, 132, 8, "Mean Grey Value"),
        editBox(IDC_CAM_MEAN_GREY, 145, 168, 34, 14, true),
        centredText(IDC_CAM_EXPOSURE_LABEL, 7, 186, 132, 8, "Default Exposure time"),
        editBox(IDC_CAM_EXPOSURE, 145, 183, 34, 14, true),
        centredText(IDC_CAM_EXPOSURE_MAX_LABEL, 187, 186, 78, 8, "< Max"),
        editBox(IDC_CAM_EXPOSURE_MAX, 268, 183, 34, 14, true),
        centredText(IDC_CAM_STB_LABEL, 7, 201, 132, 8, "Shutter Time Base"),
        editBox(IDC_CAM_STB, 145, 198, 33, 14, true),
        // Last, so that the controls inside it lie above it.
        groupBox(IDC_CAM_TEMP_GROUP, 7, 44, 295, 56, "Static"),
    };
    return t;
}

const bool g_cameraPageTemplate = addDialogTemplate(IDD_CAMERA_SETT_PAGE, cameraPageTemplate());

// Texts of the error boxes.
constexpr unsigned kMeanGreyError = 15, kStbError = 16, kExposureError = 21, kExposureMaxError = 119;
constexpr unsigned kGroupText = 20;
constexpr unsigned kExposureMaxLimit = 3000;

// The count of the format's conversions when every one of them is an
// unsigned one (flags, width and precision allowed, "%%" none); -1 when one
// is of another kind.
int unsignedConversions(const std::string& format)
{
    int count = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (++i < format.size() && format[i] == '%') continue;
        while (i < format.size() && std::string("-+ 0#").find(format[i]) != std::string::npos) ++i;
        while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
        }
        if (i >= format.size() || format[i] != 'u') return -1;
        ++count;
    }
    return count;
}

}  // namespace

std::string CameraSettPage::rangeMessage(const std::string& format, unsigned low, unsigned high)
{
    if (unsignedConversions(format) != 2) return format;
    const int size = std::snprintf(nullptr, 0, format.c_str(), low, high);
    if (size < 0) return format;
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(&text[0], text.size(), format.c_str(), low, high);
    text.resize(static_cast<std::size_t>(size));
    return text;
}

CameraSettPage::CameraSettPage()
{
    Construct(IDD_CAMERA_SETT_PAGE);
    defineIds();
    _pDiskSett = std::make_shared<CameraProcessingSettings>();
    _pAppliedSett = std::make_shared<CameraProcessingSettings>();
    _pModifiedSett = std::make_shared<CameraProcessingSettings>();
    _bUpdating = false;
}

CameraSettPage::~CameraSettPage() = default;

unsigned int CameraSettPage::GetId() const { return IDD_CAMERA_SETT_PAGE; }

void CameraSettPage::defineIds()
{
    _vLabelIds = {IDC_CAM_REVERT,        IDC_CAM_COMP_TEMP,         IDC_CAM_SLIDE_TEMP_LABEL, IDC_CAM_COMP_ECC,
                  IDC_CAM_COMP_RETRO,    IDC_CAM_COMP_MASK,         IDC_CAM_ADAPT_SHUTTER,    IDC_CAM_MEAN_GREY_LABEL,
                  IDC_CAM_STB_LABEL,     IDC_CAM_DELAY_LABEL,       IDC_CAM_ANALYSIS_LABEL,   IDC_CAM_WORKING_LABEL,
                  IDC_CAM_EXPOSURE_LABEL, IDC_CAM_EXPOSURE_MAX_LABEL};
    _vDataIds = {IDC_CAM_REVERT,     IDC_CAM_COMP_TEMP, IDC_CAM_SLIDE_TEMP, IDC_CAM_COMP_ECC, IDC_CAM_COMP_RETRO,
                 IDC_CAM_COMP_MASK,  IDC_CAM_ADAPT_SHUTTER, IDC_CAM_MEAN_GREY, IDC_CAM_STB, IDC_CAM_DELAY,
                 IDC_CAM_ANALYSIS,   IDC_CAM_WORKING,   IDC_CAM_EXPOSURE,   IDC_CAM_EXPOSURE_MAX};
    _nRights = {0, 2, 123, 255, 16383};
}

CameraProcessingSettings* CameraSettPage::userData() const
{
    return static_cast<CameraProcessingSettings*>(_pModifiedSett.get());
}

CameraProcessingSettings* CameraSettPage::appliedData() const
{
    return static_cast<CameraProcessingSettings*>(_pAppliedSett.get());
}

BOOL CameraSettPage::OnInitDialog()
{
    CSettPage::OnInitDialog();
    setCaptions({6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18, 19, 22, 118});
    SetDlgItemText(IDC_CAM_TEMP_GROUP, TxtData::getInstance().getDomainText("PrefPages", kGroupText).c_str());
    return TRUE;
}

void CameraSettPage::Update()
{
    _bUpdating = true;
    const CameraProcessingSettings& user = *userData();
    showCheck(IDC_CAM_REVERT, user._bRevertCameraY);
    showCheck(IDC_CAM_COMP_TEMP, user._bTemperatureUVComp);
    showNumber(IDC_CAM_SLIDE_TEMP, static_cast<std::int32_t>(user._nSlidingTemperatureValue));
    showCheck(IDC_CAM_COMP_ECC, user._bEccentricityComp);
    showCheck(IDC_CAM_COMP_RETRO, user._bRetroComp);
    showCheck(IDC_CAM_COMP_MASK, user._bMaskThicknessComp);
    showCheck(IDC_CAM_ADAPT_SHUTTER, user._bAdaptativeShutter);
    showNumber(IDC_CAM_MEAN_GREY, static_cast<std::int32_t>(user._nMeanGreyLevel));
    showNumber(IDC_CAM_STB, static_cast<std::int32_t>(user._nShutterTimeBase));
    showNumber(IDC_CAM_DELAY, static_cast<std::int32_t>(user._nTemperatureDelay));
    showNumber(IDC_CAM_ANALYSIS, static_cast<std::int32_t>(user._nTemperatureAnalysisPeriod));
    showNumber(IDC_CAM_WORKING, static_cast<std::int32_t>(user._nTemperatureWorkingPeriod));
    showNumber(IDC_CAM_EXPOSURE, user._nDefaultExposureTime);
    showNumber(IDC_CAM_EXPOSURE_MAX, user._nDefaultExposureMax);
    endUpdate();
}

BOOL CameraSettPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == EN_CHANGE) {
        switch (id) {
            case IDC_CAM_SLIDE_TEMP: OnEnChangeSlideTemp(); return TRUE;
            case IDC_CAM_DELAY: OnEnChangeDelayBurst(); return TRUE;
            case IDC_CAM_ANALYSIS: OnEnChangePeriodAnalysis(); return TRUE;
            case IDC_CAM_WORKING: OnEnChangePeriodWorking(); return TRUE;
            case IDC_CAM_MEAN_GREY: OnEnChangeMeanGrey(); return TRUE;
            case IDC_CAM_EXPOSURE: OnEnChangeDefaultExposure(); return TRUE;
            case IDC_CAM_EXPOSURE_MAX: OnEnChangeMaxExposure(); return TRUE;
            case IDC_CAM_STB: OnEnChangeSTB(); return TRUE;
            default: break;
        }
    } else if (code == EN_KILLFOCUS) {
        switch (id) {
            case IDC_CAM_SLIDE_TEMP: OnEnKillSlideTemp(); return TRUE;
            case IDC_CAM_MEAN_GREY: OnEnKillMeanGrey(); return TRUE;
            case IDC_CAM_EXPOSURE: OnEnKillDefaultExposure(); return TRUE;
            case IDC_CAM_EXPOSURE_MAX: OnEnKillMaxExposure(); return TRUE;
            case IDC_CAM_STB: OnEnKillSTB(); return TRUE;
            default: break;
        }
    } else if (code == BN_CLICKED) {
        switch (id) {
            case IDC_CAM_REVERT: OnBnClickedRevert(); return TRUE;
            case IDC_CAM_COMP_TEMP: OnBnClickedCompTemp(); return TRUE;
            case IDC_CAM_COMP_ECC: OnBnClickedCompEcc(); return TRUE;
            case IDC_CAM_COMP_RETRO: OnBnClickedCompRetro(); return TRUE;
            case IDC_CAM_COMP_MASK: OnBnClickedCompMask(); return TRUE;
            case IDC_CAM_ADAPT_SHUTTER: OnBnClickedAdaptShutter(); return TRUE;
            default: break;
        }
    }
    return CSettPage::OnCommand(wParam, lParam);
}

void CameraSettPage::OnEnChangeSlideTemp()
{
    store(userData()->_nSlidingTemperatureValue, typedNumber<std::uint32_t>(*this, IDC_CAM_SLIDE_TEMP));
}
void CameraSettPage::OnEnChangeDelayBurst()
{
    store(userData()->_nTemperatureDelay, typedNumber<std::uint32_t>(*this, IDC_CAM_DELAY));
}
void CameraSettPage::OnEnChangePeriodAnalysis()
{
    store(userData()->_nTemperatureAnalysisPeriod, typedNumber<std::uint32_t>(*this, IDC_CAM_ANALYSIS));
}
void CameraSettPage::OnEnChangePeriodWorking()
{
    store(userData()->_nTemperatureWorkingPeriod, typedNumber<std::uint32_t>(*this, IDC_CAM_WORKING));
}
void CameraSettPage::OnEnChangeMeanGrey()
{
    store(userData()->_nMeanGreyLevel, typedNumber<std::uint32_t>(*this, IDC_CAM_MEAN_GREY));
}
void CameraSettPage::OnEnChangeDefaultExposure()
{
    store(userData()->_nDefaultExposureTime, typedNumber<std::uint16_t>(*this, IDC_CAM_EXPOSURE));
}
void CameraSettPage::OnEnChangeMaxExposure()
{
    store(userData()->_nDefaultExposureMax, typedNumber<std::uint16_t>(*this, IDC_CAM_EXPOSURE_MAX));
}
void CameraSettPage::OnEnChangeSTB() { store(userData()->_nShutterTimeBase, typedNumber<std::uint32_t>(*this, IDC_CAM_STB)); }

void CameraSettPage::OnEnKillSlideTemp() {}

// The kill-focus checks run whatever _bUpdating holds.
void CameraSettPage::OnEnKillMeanGrey()
{
    if (refocusing() || userData()->_nMeanGreyLevel <= 255u) return;
    showError(kMeanGreyError);
    revertAndRefocus(*this, IDC_CAM_MEAN_GREY, userData()->_nMeanGreyLevel, appliedData()->_nMeanGreyLevel);
}

void CameraSettPage::OnEnKillDefaultExposure()
{
    const CameraProcessingSettings& user = *userData();
    if (refocusing() || (user._nDefaultExposureTime >= 1 && user._nDefaultExposureTime <= user._nDefaultExposureMax))
        return;
    showError(kExposureError);
    revertAndRefocus(*this, IDC_CAM_EXPOSURE, userData()->_nDefaultExposureTime, appliedData()->_nDefaultExposureTime);
}

void CameraSettPage::OnEnKillMaxExposure()
{
    if (refocusing()) return;
    CameraProcessingSettings& user = *userData();
    if (user._nDefaultExposureMax < 1 || user._nDefaultExposureMax > kExposureMaxLimit) {
        showError(kExposureMaxError);
        revertAndRefocus(*this, IDC_CAM_EXPOSURE_MAX, user._nDefaultExposureMax, appliedData()->_nDefaultExposureMax);
    }
    if (user._nDefaultExposureTime > user._nDefaultExposureMax) {
        user._nDefaultExposureTime = user._nDefaultExposureMax;
        Update();
    }
}

void CameraSettPage::OnEnKillSTB()
{
    const CameraProcessingSettings& user = *userData();
    if (refocusing() || (user._nShutterTimeBase >= user._nSTBMin && user._nShutterTimeBase <= user._nSTBMax)) return;
    const std::string format = TxtData::getInstance().getDomainText("PrefPages", kStbError);
    const std::string text = rangeMessage(format, user._nSTBMin, user._nSTBMax);
    MessageBox(text.c_str(), TxtData::getInstance().getDomainText("Widgetry", 4).c_str(), MB_ICONERROR);
    revertAndRefocus(*this, IDC_CAM_STB, userData()->_nShutterTimeBase, appliedData()->_nShutterTimeBase);
}

void CameraSettPage::OnBnClickedRevert() { store(userData()->_bRevertCameraY, isChecked(*this, IDC_CAM_REVERT)); }
void CameraSettPage::OnBnClickedCompTemp() { store(userData()->_bTemperatureUVComp, isChecked(*this, IDC_CAM_COMP_TEMP)); }
void CameraSettPage::OnBnClickedCompEcc() { store(userData()->_bEccentricityComp, isChecked(*this, IDC_CAM_COMP_ECC)); }
void CameraSettPage::OnBnClickedCompRetro() { store(userData()->_bRetroComp, isChecked(*this, IDC_CAM_COMP_RETRO)); }
void CameraSettPage::OnBnClickedCompMask() { store(userData()->_bMaskThicknessComp, isChecked(*this, IDC_CAM_COMP_MASK)); }
void CameraSettPage::OnBnClickedAdaptShutter() { store(userData()->_bAdaptativeShutter, isChecked(*this, IDC_CAM_ADAPT_SHUTTER)); }
