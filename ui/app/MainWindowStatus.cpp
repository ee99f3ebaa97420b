// The main window's status lines as the status events drive them: the sensor
// line (0), the probe line (1) and the warming display.
#include <boost/shared_ptr.hpp>

#include "platform/timekeep/Sleep.h"
#include "support/lang/TxtData.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OSPCtrl.h"
#include "ui/app/Panel.h"
#include "ui/app/TextFormat.h"

namespace {

std::string statusText(unsigned id) { return TxtData::getInstance().gettext(id); }

// How the sensor line shows a key: "%s: %s" with the label, "%s:%s" without
// the blank, or the key's text alone; its colour; what a change does.
enum class SensorLabel { Blank, NoBlank, Alone };
// What follows when the line's text has changed. ReadyRule leaves the window up while the status
// must stay visible and probe and tip are not both ready; otherwise it shows it for a while.
enum class SensorChange { Announce, ReadyRule, ShowForAWhile };
struct SensorKey {
    unsigned key;
    SensorLabel label;
    int state;
    SensorChange change;
};
// showSensorLine() ignores a key without a row here, so a new sensor status needs an entry in this
// table as well as in kSensorStatusKeys.
constexpr SensorKey kSensorKeys[] = {
    {38, SensorLabel::Blank, 0, SensorChange::Announce},    {40, SensorLabel::Blank, 1, SensorChange::ReadyRule},
    {42, SensorLabel::Blank, 2, SensorChange::Announce},    {97, SensorLabel::Blank, 3, SensorChange::Announce},
    {98, SensorLabel::NoBlank, 3, SensorChange::Announce},  {168, SensorLabel::Alone, 2, SensorChange::Announce},
    {209, SensorLabel::Alone, 3, SensorChange::Announce},   {211, SensorLabel::Alone, 2, SensorChange::Announce},
    {270, SensorLabel::Blank, 2, SensorChange::Announce},   {292, SensorLabel::Blank, 2, SensorChange::Announce},
    {294, SensorLabel::Blank, 2, SensorChange::Announce},   {295, SensorLabel::Blank, 2, SensorChange::Announce},
    {297, SensorLabel::Blank, 2, SensorChange::Announce},   {308, SensorLabel::Alone, 3, SensorChange::Announce},
    {309, SensorLabel::NoBlank, 3, SensorChange::Announce}, {323, SensorLabel::Blank, 2, SensorChange::ShowForAWhile},
};

// The sensor line of each status that has one (10 to 12 are the warming's).
constexpr std::pair<int, unsigned> kSensorStatusKeys[] = {{1, 297}, {2, 292}, {3, 38},   {5, 270},  {6, 295},
                                                          {7, 42},  {8, 294}, {9, 323},  {13, 97},  {14, 98},
                                                          {15, 168}, {16, 168}, {19, 309}, {20, 40}};

constexpr unsigned kSensorLabel = 36;

}  // namespace

void CMainWindow::showSensorLine(unsigned key)
{
    // The line exists only while the status lines are up; a call at another time is dropped and
    // not remembered.
    if (!_pLines[0]) return;
    const SensorKey* k = nullptr;
    for (const SensorKey& candidate : kSensorKeys)
        if (candidate.key == key) k = &candidate;
    if (!k) return;
    std::string lineText;
    switch (k->label) {
        case SensorLabel::Blank: lineText = korvo::format("%s: %s", {statusText(kSensorLabel), statusText(key)}); break;
        case SensorLabel::NoBlank: lineText = korvo::format("%s:%s", {statusText(kSensorLabel), statusText(key)}); break;
        case SensorLabel::Alone: lineText = statusText(key); break;
    }
    // The colour is set in any case, but only a changed text goes on to pop the window up, so a
    // repeated status does not restart the hide timer.
    const bool changed = _pLines[0]->setText(lineText);
    _pLines[0]->setState(k->state);
    if (!changed) return;
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    switch (k->change) {
        case SensorChange::Announce: announce(); break;
        case SensorChange::ShowForAWhile: showForAWhile(); break;
        case SensorChange::ReadyRule:
            // restore() leaves the window up without a timer, showForAWhile() starts one. Without
            // a controller the second applies.
            if (ctrl && ctrl->keepStatusVisible() && !ctrl->probeAndTipReady())
                restore();
            else
                showForAWhile();
            break;
    }
}

void CMainWindow::showAdviceLine(unsigned short flag) { showSensorLine(flag == 1 ? 308 : 209); }

void CMainWindow::showSensorStatus(int status)
{
    // The warming's three statuses leave early, the others go through the table: 13 finds key 97,
    // which is shown after the label in state 3. Status 4 matches no pair and changes nothing.
    switch (status) {
        case 10: endWarming(false); return;
        case 11: endWarming(true); return;
        case 12: showWarmingAgain(); return;
        default: break;
    }
    for (const auto& entry : kSensorStatusKeys)
        if (entry.first == status) showSensorLine(entry.second);
}

void CMainWindow::showProbeLine(int status)
{
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    if (status == 0) {
        restore();
        if (_pLines[1]) setLine(1, statusText(296), 1);
        for (int i : {2, 3})
            if (_pLines[i]) setLine(i, "", 1);
        return;
    }
    CPanel* line = _pLines[1].get();
    if (!line) return;
    switch (status) {
        case 1:
            // The colour is set before announce(), so the window already has it when it pops up.
            line->setState(2);
            if (line->setText(statusText(298))) announce();
            break;
        case 2:
        case 12: {
            const bool changed = line->setText(statusText(status == 2 ? 293 : 43));
            if (changed) announce();
            line->setState(status == 2 ? 2 : 0);
            break;
        }
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 9:
            timekeep::sleepMs(300.0);
            if (line->setText(statusText(39))) announce();
            line->setState(2);
            break;
        case 8: setLine(1, statusText(195), 0); break;
        case 10:
        case 11:
        case 13:
            // The result of the text change is not used here: the detection window is asked for on
            // each such status, and the main window appears only when probe and tip are ready.
            setLine(1, korvo::format("%s: %s", {statusText(37), statusText(44)}), 1);
            if (ctrl) {
                ctrl->showDetectionWindow(true);
                if (ctrl->probeAndTipReady()) showForAWhile();
            }
            break;
        default: break;
    }
}

void CMainWindow::showWarming(int minutes)
{
    // A value of zero or less keeps the stored minutes. After endWarming() has stored -1, a call
    // with 0 shows text 95 without a number, while a call with 10 stores 10 and shows it.
    if (minutes > 0) _nWarmingMinutes = minutes;
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    if (_pLines[0]) {
        _pLines[0]->setState(ctrl && ctrl->allowWarmingMeasure() ? 3 : 2);
        // The number shown is the one received; the stored one only decides
        // whether a number is shown.
        const std::string lineText =
            _nWarmingMinutes >= 0 ? korvo::format("%s: %d %s ", {statusText(kSensorLabel), minutes, statusText(96)})
                                  : korvo::format("%s: %s", {statusText(kSensorLabel), statusText(95)});
        // The order of the conditions matters: setText() runs only while no advice is shown, so
        // the advice text is not overwritten, although its colour was already set above. The
        // window is restored only for a changed text.
        if (ctrl && ctrl->warmingWithoutAdvice() && _pLines[0]->setText(lineText) && ctrl->keepStatusVisible())
            restore();
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void CMainWindow::refreshWarmingColour()
{
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    // State 3 means that measuring is allowed during the warming; state 2 stands for the rest,
    // including no controller.
    if (_pLines[0]) _pLines[0]->setState(ctrl && ctrl->allowWarmingMeasure() ? 3 : 2);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void CMainWindow::endWarming(bool ok)
{
    // Forgets the remaining time, so a later showWarming() without a positive number falls back to
    // the text without minutes.
    _nWarmingMinutes = -1;
    const boost::shared_ptr<OSPCtrl>& ctrl = OSPCtrl::getInstanceRef();
    if (_pLines[0]) {
        _pLines[0]->setState(ctrl && ctrl->allowWarmingMeasure() ? 3 : 2);
        if (_pLines[0]->setText(korvo::format("%s: %s", {statusText(kSensorLabel), statusText(ok ? 199 : 95)})))
            announce();
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// Passes the stored number back in. If that is -1, showWarming() keeps it and chooses the text
// without minutes.
void CMainWindow::showWarmingAgain() { showWarming(_nWarmingMinutes); }
