#include "tools/prefpages/MonitorSettPage.h"

#include "support/lang/TxtData.h"
#include "tools/prefpages/PageControls.h"
#include "tools/prefpages/PrefPagesLibrary.h"
#include "tools/prefpages/PrefPagesResources.h"

using namespace prefpages;

const CRuntimeClass classMonitorSettPage{"MonitorSettPage", &classCPropertyPage, nullptr};

namespace {

// Captions on the left, values on the right, in item order.
afx::DialogTemplate monitorPageTemplate()
{
    afx::DialogTemplate t = pageTemplate();
    t.items = {
        centredText(IDC_MON_SC_MAX_LIFE_LABEL, 7, 10, 175, 8, "Nbre de jours max d'une calib st\xE9r\xE9o"),
        editBox(IDC_MON_SC_MAX_LIFE, 183, 7, 73, 14, true),
        centredText(IDC_MON_ANALYSIS_LABEL, 7, 29, 175, 8, "Dur\xE9\x65 d'analyse (secondes)"),
        editBox(IDC_MON_ANALYSIS, 183, 26, 73, 14, true),
        centredText(IDC_MON_TEMP_MIN_LABEL, 7, 48, 175, 8, "Temp\xE9rature minimale"),
        editBox(IDC_MON_TEMP_MIN, 183, 45, 73, 14, true),
        centredText(IDC_MON_TEMP_MAX_LABEL, 7, 67, 175, 8, "Temp\xE9rature maximale"),
        editBox(IDC_MON_TEMP_MAX, 183, 64, 73, 14, true),
        centredText(IDC_MON_TEMP_REF_DIFF_LABEL, 7, 86, 175, 8, "Ecart \xE0 la temp\xE9rature de r\xE9\x66\xE9rence"),
        editBox(IDC_MON_TEMP_REF_DIFF, 183, 83, 73, 14, true),
        centredText(IDC_MON_COMP_MODE_LABEL, 7, 105, 175, 8, "Mode compression image"),
        dropDownList(IDC_MON_COMP_MODE, 183, 102, 73, 40, true),
        checkBox(IDC_MON_WARM_MEASURE, 7, 124, 194, 8, "Mesure autoris\xE9\x65 en Chauffe"),
        centredText(IDC_MON_HIGH_GRADIENT_LABEL, 7, 143, 175, 8, "seuil haut pente T\xB0 (\xB0\x43 / s)"),
        editBox(IDC_MON_HIGH_GRADIENT, 183, 140, 73, 14, false),
        centredText(IDC_MON_LOW_GRADIENT_LABEL, 7, 162, 175, 8, "seuil bas pente T\xB0 (\xB0\x43 / s)"),
        editBox(IDC_MON_LOW_GRADIENT, 183, 159, 73, 14, false),
    };
    return t;
}

const bool g_monitorPageTemplate = addDialogTemplate(IDD_MONITOR_SETT_PAGE, monitorPageTemplate());

bool positive(double v) { return v > 0.0; }

}  // namespace

MonitorSettPage::MonitorSettPage()
{
    Construct(IDD_MONITOR_SETT_PAGE);
    defineIds();
    _pDiskSett = std::make_shared<OmbrelMonitorSettings>();
    _pAppliedSett = std::make_shared<OmbrelMonitorSettings>();
    _pModifiedSett = std::make_shared<OmbrelMonitorSettings>();
    _bUpdating = false;
}

MonitorSettPage::~MonitorSettPage() = default;

unsigned int MonitorSettPage::GetId() const { return IDD_MONITOR_SETT_PAGE; }

void MonitorSettPage::defineIds()
{
    _vLabelIds = {IDC_MON_SC_MAX_LIFE_LABEL,   IDC_MON_ANALYSIS_LABEL,  IDC_MON_TEMP_MIN_LABEL,
                  IDC_MON_TEMP_MAX_LABEL,      IDC_MON_TEMP_REF_DIFF_LABEL, IDC_MON_COMP_MODE_LABEL,
                  IDC_MON_WARM_MEASURE,        IDC_MON_HIGH_GRADIENT_LABEL, IDC_MON_LOW_GRADIENT_LABEL};
    _vDataIds = {IDC_MON_SC_MAX_LIFE, IDC_MON_ANALYSIS,     IDC_MON_TEMP_MIN,      IDC_MON_TEMP_MAX,
                 IDC_MON_TEMP_REF_DIFF, IDC_MON_COMP_MODE,  IDC_MON_WARM_MEASURE,  IDC_MON_HIGH_GRADIENT,
                 IDC_MON_LOW_GRADIENT};
    _nRights = {0, 65, 243, 243, 511};
}

OmbrelMonitorSettings* MonitorSettPage::userData() const
{
    return static_cast<OmbrelMonitorSettings*>(_pModifiedSett.get());
}
OmbrelMonitorSettings* MonitorSettPage::appliedData() const
{
    return static_cast<OmbrelMonitorSettings*>(_pAppliedSett.get());
}

void MonitorSettPage::DoDataExchange(CDataExchange* dx)
{
    CSettPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_MON_COMP_MODE, _cbCompression);
}

BOOL MonitorSettPage::OnInitDialog()
{
    CSettPage::OnInitDialog();
    setCaptions({57, 58, 59, 60, 61, 62, 66, 65, 67});
    TxtData& texts = TxtData::getInstance();
    _cbCompression.SetItemData(_cbCompression.AddString(texts.getDomainText("PrefPages", 63).c_str()), 3);
    _cbCompression.SetItemData(_cbCompression.AddString(texts.getDomainText("PrefPages", 64).c_str()), 0);
    _cbCompression.SetCurSel(0);
    return TRUE;
}

void MonitorSettPage::Update()
{
    _bUpdating = true;
    const OmbrelMonitorSettings& user = *userData();
    showNumber(IDC_MON_SC_MAX_LIFE, user._maxStereoCalibLife);
    showNumber(IDC_MON_ANALYSIS, user._tempAnalysisPeriod);
    showNumber(IDC_MON_TEMP_MIN, user._minTemperature);
    showNumber(IDC_MON_TEMP_MAX, user._maxTemperature);
    showNumber(IDC_MON_TEMP_REF_DIFF, user._referenceTemperatureRange);
    selectByData(_cbCompression, static_cast<DWORD_PTR>(user._imageCompressionMode));
    showCheck(IDC_MON_WARM_MEASURE, user._bAllowWarmingMeasure);
    showReal(*this, IDC_MON_HIGH_GRADIENT, user._fTemperatureHighGradientThreshold, _bCopiesReplaced);
    showReal(*this, IDC_MON_LOW_GRADIENT, user._fTemperatureLowGradientThreshold, _bCopiesReplaced);
    endUpdate();
}

BOOL MonitorSettPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == EN_CHANGE) {
        switch (id) {
            case IDC_MON_SC_MAX_LIFE: OnEnChangeScMaxLife(); return TRUE;
            case IDC_MON_ANALYSIS: OnEnChangeAnalysisSec(); return TRUE;
            case IDC_MON_TEMP_MIN: OnEnChangeTempMin(); return TRUE;
            case IDC_MON_TEMP_MAX: OnEnChangeTempMax(); return TRUE;
            case IDC_MON_TEMP_REF_DIFF: OnEnChangeTempRefDiff(); return TRUE;
            case IDC_MON_HIGH_GRADIENT: OnEnChangeHighGradient(); return TRUE;
            case IDC_MON_LOW_GRADIENT: OnEnChangeLowGradient(); return TRUE;
            default: break;
        }
    } else if (code == EN_KILLFOCUS && id == IDC_MON_HIGH_GRADIENT) {
        OnEnKillfocusHighGradient();
        return TRUE;
    } else if (code == EN_KILLFOCUS && id == IDC_MON_LOW_GRADIENT) {
        OnEnKillfocusLowGradient();
        return TRUE;
    } else if (code == CBN_SELCHANGE && id == IDC_MON_COMP_MODE) {
        OnCbnSelchangeImCompMode();
        return TRUE;
    } else if (code == BN_CLICKED && id == IDC_MON_WARM_MEASURE) {
        OnBnClickedWarmMeasure();
        return TRUE;
    }
    return CSettPage::OnCommand(wParam, lParam);
}

void MonitorSettPage::OnEnChangeScMaxLife()
{
    store(userData()->_maxStereoCalibLife, typedNumber<std::int32_t>(*this, IDC_MON_SC_MAX_LIFE));
}
void MonitorSettPage::OnEnChangeAnalysisSec()
{
    store(userData()->_tempAnalysisPeriod, typedNumber<std::int32_t>(*this, IDC_MON_ANALYSIS));
}
void MonitorSettPage::OnEnChangeTempMin()
{
    store(userData()->_minTemperature, typedNumber<std::int32_t>(*this, IDC_MON_TEMP_MIN));
}
void MonitorSettPage::OnEnChangeTempMax()
{
    store(userData()->_maxTemperature, typedNumber<std::int32_t>(*this, IDC_MON_TEMP_MAX));
}
void MonitorSettPage::OnEnChangeTempRefDiff()
{
    store(userData()->_referenceTemperatureRange, typedNumber<std::int32_t>(*this, IDC_MON_TEMP_REF_DIFF));
}

void MonitorSettPage::OnCbnSelchangeImCompMode()
{
    DWORD_PTR data = 0;
    if (selectedData(_cbCompression, data)) store(userData()->_imageCompressionMode, static_cast<std::int32_t>(data));
}

void MonitorSettPage::OnBnClickedWarmMeasure()
{
    store(userData()->_bAllowWarmingMeasure, isChecked(*this, IDC_MON_WARM_MEASURE));
}

void MonitorSettPage::OnEnChangeHighGradient() { store(userData()->_fTemperatureHighGradientThreshold, 0.0); }
void MonitorSettPage::OnEnChangeLowGradient() { store(userData()->_fTemperatureLowGradientThreshold, 0.0); }

void MonitorSettPage::OnEnKillfocusHighGradient()
{
    if (_bUpdating) return;
    checkReal(*this, IDC_MON_HIGH_GRADIENT, userData()->_fTemperatureHighGradientThreshold,
              appliedData()->_fTemperatureHighGradientThreshold, positive);
}

void MonitorSettPage::OnEnKillfocusLowGradient()
{
    if (_bUpdating) return;
    checkReal(*this, IDC_MON_LOW_GRADIENT, userData()->_fTemperatureLowGradientThreshold,
              appliedData()->_fTemperatureLowGradientThreshold, positive);
}
