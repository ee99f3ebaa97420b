// The controller's status model: what the server last reported, and the
// readiness checks the windows ask.
#include "ui/app/OSPCtrl.h"

#include "ui/app/DlgRBDBEdit.h"
#include "ui/app/DlgTipDBEdit.h"

#include "support/lang/TxtData.h"

namespace {
bool in(int v, std::initializer_list<int> values)
{
    for (int x : values)
        if (v == x) return true;
    return false;
}
}  // namespace

void OSPCtrl::setSensorStatusValue(int status)
{
    _sensorStatus = status;
    tellDetectionWindowCanMeasure();
    showTipDBIfNeeded();
}

void OSPCtrl::setProbeStatus(int status)
{
    _probeStatus = status;
    static const std::pair<int, unsigned> kTexts[] = {{5, 192}, {6, 193}, {7, 194}, {9, 196}, {10, 197}};
    for (const auto& t : kTexts)
        if (t.first == status) showMessage(TxtData::getInstance().gettext(t.second));
    if (status == 8 || status == 11) return;
    showTipDBIfNeeded();
}

void OSPCtrl::setActiveTip(const std::string& name)
{
    _sActiveTip = name;
    _tipStatus = 1;
}

void OSPCtrl::setReferenceFrame(const std::string& name, bool flag)
{
    if (_bReferenceFrameExtended && name != _sReferenceFrame) _bReferenceFrameExtended = false;
    _sReferenceFrame = name;
    _bReferenceFrameFlag = flag;
    _csCount = 0;
    if (_pStiffsetDBWnd) {
        _pStiffsetDBWnd->wakeUp();
        _pStiffsetDBWnd->refresh();
    }
}

void OSPCtrl::setSuperUserInfo(bool console, bool images)
{
    _bConsoleShown = console;
    _bImagesShown = images;
}

void OSPCtrl::addStiffset(const std::string& name, unsigned count) { _stiffsetTargets.emplace(name, count); }

void OSPCtrl::removeStiffset(const std::string& name) { _stiffsetTargets.erase(name); }

void OSPCtrl::setStiffsetTargetCount(const std::string& name, unsigned count) { _stiffsetTargets[name] = count; }

void OSPCtrl::setStiffsetList(const std::vector<std::string>& names, const std::vector<unsigned>& counts)
{
    _stiffsetTargets.clear();
    for (std::size_t i = 0; i < names.size() && i < counts.size(); ++i) _stiffsetTargets.emplace(names[i], counts[i]);
}

unsigned OSPCtrl::referenceTargetCount() const
{
    const auto it = _stiffsetTargets.find(_sReferenceFrame);
    return it == _stiffsetTargets.end() ? 0 : it->second;
}

bool OSPCtrl::sensorReady() const
{
    return in(_sensorStatus, {13, 14, 17, 19, 20}) || (in(_sensorStatus, {10, 11, 12}) && _bAllowWarmingMeasure);
}

bool OSPCtrl::calibOrEditOpen() const
{
    return in(_currentAction, {OAData::StereoCalib, OAData::TipPosCalib, OAData::TipDirCalib, OAData::RBEdit});
}

bool OSPCtrl::sensorAvailable() const { return _sensorStatus != 0 && _sensorStatus != 5; }

bool OSPCtrl::canStereoCalibrate() const { return _bScaleBarsAvailable && sensorAvailable(); }

bool OSPCtrl::canMeasure() const { return _adviceState != 3 && sensorReady(); }

bool OSPCtrl::measureAllowed() const
{
    return (_currentAction == OAData::NoAction || _currentAction == OAData::Measure) && canMeasure();
}

bool OSPCtrl::measureAllowedOrMandatory() const
{
    return (_currentAction == OAData::NoAction || _currentAction == OAData::Measure) &&
           (_adviceState == 3 || sensorReady());
}

bool OSPCtrl::measureAllowedWithTip() const { return measureAllowed() && _probeStatus >= 13 && _tipStatus != 0; }

bool OSPCtrl::measureAllowedWithReference() const { return measureAllowed() && !_sReferenceFrame.empty(); }

bool OSPCtrl::measureAllowedWithFreeReference() const
{
    return measureAllowedWithReference() && !_bReferenceFrameFlag;
}

bool OSPCtrl::probeAndTipReady() const
{
    return in(_sensorStatus, {13, 14, 19, 20}) && _probeStatus >= 13 && _tipStatus == 2 && _adviceState != 3;
}

bool OSPCtrl::sensorStatusFrom10() const { return _sensorStatus >= 10; }

bool OSPCtrl::noExclusiveAction() const
{
    return in(_currentAction, {OAData::NoAction, OAData::Measure, OAData::ImagePreview});
}

bool OSPCtrl::warmingWithoutAdvice() const { return !_bAllowWarmingMeasure || _adviceState == 0; }

bool OSPCtrl::keepStatusVisible() const
{
    const int s = _sensorStatus;
    if (in(s, {10, 11, 12, 13, 14, 17, 19})) return !(calibOrEditOpen() && _bAllowWarmingMeasure);
    if (s == 18) return _currentAction != OAData::StereoCalib;
    if (s == 20) return false;
    return true;
}

bool OSPCtrl::tipDBNeeded() const
{
    const int s = _sensorStatus;
    const bool status = s == 20 || (_bAllowWarmingMeasure && (in(s, {10, 11, 12, 13, 14, 17, 19})));
    return status && _probeStatus == 13 && _sActiveTip.empty();
}

bool OSPCtrl::tipCalibrationAllowed() const
{
    const int s = _sensorStatus;
    const bool sensor = in(s, {13, 14, 17, 19, 20}) || (_bAllowWarmingMeasure && in(s, {10, 11, 12}));
    return (_currentAction == OAData::NoAction || _currentAction == OAData::Measure) && _adviceState != 3 && sensor &&
           _probeStatus >= 13 && _tipStatus != 0;
}

void OSPCtrl::showTipDBIfNeeded()
{
    // Opened with the focus once: while it stays open, the status events
    // that follow leave it and the focus where the operator has them.
    if (!tipDBNeeded() || !_pTipDBWnd || !_pTipDBWnd->IsWindow() || _pTipDBWnd->IsWindowVisible()) return;
    _pTipDBWnd->ShowWindow(SW_SHOW);
    _pTipDBWnd->SetFocus();
}
