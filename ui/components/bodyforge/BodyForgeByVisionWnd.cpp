/*
 * Runs a popup window for assembling a rigid body. Windows messages arrive in WindowProc, which
 * finds the object through the window's user data and passes them to a handler. The handlers
 * change the body in BodyCreator and keep the list box, the entry maps and the 3D view in step
 * with it. OK starts sampling by vision, or in manual mode goes straight to the integrity check,
 * whose verdict follows one second later through a timer; accepting it hands the positions to a
 * callback. Entry keys below _nLiveCount are live measurements, and a body target has the key
 * _nLiveCount + id.
 */
#include "ui/components/bodyforge/BodyForgeByVisionWnd.h"

#include <algorithm>
#include <limits>
#include <list>
#include <string>

#include "bodies/stiffset/Stiffset.h"
#include "platform/mfc/Windows.h"
#include "ui/components/bodyforge/BodyCreator.h"
#include "ui/components/bodyforge/BodyForgeError.h"
#include "ui/components/bodyforge/BodyForgeLibrary.h"
#include "ui/components/bodyforge/CustomEditBox.h"
#include "ui/components/bodyforge/CustomListBox.h"
#include "ui/components/tools/ColorStatic.h"
#include "ui/components/tools/CustomButton.h"
#include "ui/components/tools/ProgressBar.h"

using namespace win;

namespace {

const char* const kClassName = "BodyForgeByVisionWndClass";

// kButtonRow must stay last: makeButton adds the row number to it, and layoutRect takes every
// value without a case of its own as a button row.
enum Element { kView, kXLabel, kXBox, kYLabel, kYBox, kZLabel, kZBox, kStatusText, kProgress, kList, kButtonRow };

}  // namespace

double BodyForgeByVisionWnd::_probeSelectRadius = 100.0;
unsigned short BodyForgeByVisionWnd::_nbSamplesForMean = 30;

// Rectangles from the client size, in 32-bit integer arithmetic; button rows
// 0 to 3 are Add, Remove, Cancel and OK.
void BodyForgeByVisionWnd::layoutRect(int element, int& x, int& y, int& w, int& h) const
{
    RECT client;
    GetClientRect(_hWnd, &client);
    const int W = client.right, H = client.bottom;
    // d is the gap between the three coordinate columns. With W = 1280, W * 4 / 5 is 1024 and d is
    // 149: the X box ends at 255, Y spans 404 to 639 and Z spans 788 to 1023, so the last box ends
    // at the edge of the left area.
    const int d = (W * 4 / 5 - 725) / 2;
    const int boxesY = H * 4 / 5 - 40;
    switch (element) {
        case kView: x = 20, y = 20, w = W * 4 / 5 - 20, h = H * 4 / 5 - 70; break;
        case kXLabel: x = 20, y = boxesY, w = 60, h = 30; break;
        case kXBox: x = 85, y = boxesY, w = 170, h = 30; break;
        case kYLabel: x = d + 255, y = boxesY, w = 60, h = 30; break;
        case kYBox: x = d + 320, y = boxesY, w = 170, h = 30; break;
        case kZLabel: x = 2 * d + 490, y = boxesY, w = 60, h = 30; break;
        case kZBox: x = 2 * d + 555, y = boxesY, w = 170, h = 30; break;
        case kStatusText: x = 20, y = H * 4 / 5 + 10, w = W * 4 / 5 - 20, h = H / 5 - 70; break;
        case kProgress: x = 30, y = H - 50, w = W * 4 / 5 - 40, h = 15; break;
        case kList: x = W * 4 / 5 + 20, y = 20, w = W / 5 - 40, h = H * 4 / 5 - 50; break;
        default: {
            // Rows are 35 pixels apart and 30 high. With H = 1000, row 0 starts at 810 and row 3
            // at 915.
            const int row = element - kButtonRow;
            x = W * 4 / 5 + 20, y = H * 4 / 5 + 10 + 35 * row, w = W / 5 - 40, h = 30;
        }
    }
}

// The id is what WindowProc receives in WM_COMMAND and what button() looks up, so the three must
// agree. The rectangle comes from the client size at the moment of the call, which matters for the
// buttons made later, on demand.
std::unique_ptr<CustomButton> BodyForgeByVisionWnd::makeButton(int id, unsigned textId, int row)
{
    int x, y, w, h;
    layoutRect(kButtonRow + row, x, y, w, h);
    auto b = std::make_unique<CustomButton>(_hWnd, x, y, w, h, static_cast<UINT>(id), bodyforge::text(textId));
    b->SetAlignment(CustomButton::centre);
    return b;
}

BodyForgeByVisionWnd::BodyForgeByVisionWnd(HWND, int left, int top, int right, int bottom, bool byVision)
    : _selectedPos(3), _bByVision(byVision)
{
    const HINSTANCE instance = bodyforge::moduleInstance();
    WNDCLASSEX wc;
    // Registered once per process; a failed lookup for another reason than a
    // missing class still tries to register.
    if (!GetClassInfoEx(instance, kClassName, &wc)) {
        WNDCLASSEX cls;
        cls.style = CS_HREDRAW | CS_VREDRAW;
        cls.lpfnWndProc = &BodyForgeByVisionWnd::WindowProc;
        cls.hInstance = instance;
        cls.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
        cls.hCursor = LoadCursor(nullptr, IDC_ARROW);
        cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        cls.lpszClassName = kClassName;
        if (!RegisterClassEx(&cls)) throw BodyForgeError(73, "bodyforgebyvisionwnd", bodyforge::lastErrorText());
    }
    // A popup style without a caption: the window has no title bar to drag, which is why
    // WindowProc answers WM_NCHITTEST itself.
    _hWnd = CreateWindowEx(0, kClassName, "", WS_POPUP | WS_THICKFRAME, left, top, right - left, bottom - top,
                           nullptr, nullptr, instance, nullptr);
    // Messages sent while CreateWindowEx runs come before this line, so WindowProc finds no object
    // and leaves them to DefWindowProc. From here on, handlers can run while the rest of the
    // constructor is still building members.
    SetWindowLongPtr(_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));

    int x, y, w, h;
    layoutRect(kView, x, y, w, h);
    const RECT viewRect{x, y, x + w, y + h};
    _pView = new BodyForge3DView(_hWnd, WS_CHILD | WS_VISIBLE, viewRect);
    _pView->init();
    _pView->setMsgReceiver(_hWnd);
    _pView->setCameraTarget(0, 0, 1500);
    // The arguments are position, target and up vector: the camera sits at the origin and looks
    // along +z at a point 1500 away, with +y up.
    _pView->setDefaultCamParams(0, 0, 0, 0, 0, 1500, 0, 1, 0);
    _pView->setProjectionPlane(CustomGLWnd::EYE_POS_Z_UP_NEG_Y);

    const int labelElements[3] = {kXLabel, kYLabel, kZLabel};
    const int boxElements[3] = {kXBox, kYBox, kZBox};
    for (int k = 0; k < 3; ++k) {
        layoutRect(labelElements[k], x, y, w, h);
        _pLabels[k] = new ColorStatic(_hWnd, x, y, w, h);
        _pLabels[k]->SetText(bodyforge::text(30 + static_cast<unsigned>(k)), false);
        layoutRect(boxElements[k], x, y, w, h);
        _pBoxes[k] = std::make_unique<CustomEditBox>(_hWnd, x, y, w, h, k + 1);
        // By vision the boxes only display the selected position; in manual mode they are the
        // input and start at 0 with three decimals.
        if (_bByVision) {
            _pBoxes[k]->enable(false);
        } else {
            _pBoxes[k]->setValue(0.0, 3);
        }
    }
    _pView->allowFocusCameraOnProbe(_bByVision);

    layoutRect(kStatusText, x, y, w, h);
    _pStatusText = new ColorStatic(_hWnd, x, y, w, h);
    _pStatusText->SetFontHeight(14);
    _pStatusText->SetTextColor(_normalTextColor);
    _pStatusText->SetText(bodyforge::text(4), false);

    _pAdd = makeButton(6, 5, 0);
    _pRemove = makeButton(7, 6, 1);
    _pCancel = makeButton(4, 7, 2);
    _pOK = makeButton(5, 8, 3);
    // The body is still empty, so there is nothing to check or remove. By vision Add is off too,
    // until allowAdd enables it for a selected measurement.
    _pOK->Enable(false);
    _pRemove->Enable(false);
    if (_bByVision) _pAdd->Enable(false);

    layoutRect(kList, x, y, w, h);
    _pList = std::make_unique<CustomListBox>(_hWnd, x, y, w, h, 1);
    _pList->setFontSize(16.0);

    _pCreator = std::make_unique<BodyCreator>();

    ShowWindow(_hWnd, SW_SHOW);
    UpdateWindow(_hWnd);
    // Set last, because onListBoxSelChanged ignores selections until the window is live.
    _bLive = true;
    _bSampling = false;
}

BodyForgeByVisionWnd::~BodyForgeByVisionWnd()
{
    if (_hListMenu) DestroyMenu(_hListMenu);
    UnregisterClass(kClassName, bodyforge::moduleInstance());
    if (IsWindow(_hWnd)) {
        // No handler of the object runs while the window goes.
        SetWindowLongPtr(_hWnd, GWLP_USERDATA, 0);
        DestroyWindow(_hWnd);
    }
    // The view, labels, status text and progress bar went with their windows.
    _pView = nullptr;
}

// Maps a command id to its button. The verdict and prompt buttons are made on demand, so the
// result can be null for a known id as well as for an unknown one.
CustomButton* BodyForgeByVisionWnd::button(int id) const
{
    switch (id) {
        case 4: return _pCancel.get();
        case 5: return _pOK.get();
        case 6: return _pAdd.get();
        case 7: return _pRemove.get();
        case 8: return _pYes.get();
        case 9: return _pNo.get();
        case 10: return _pValidOK.get();
        case 11: return _pInvalidOK.get();
        case 12: return _pRetry.get();
        case 13: return _pCancelNotSeen.get();
        default: return nullptr;
    }
}

CustomEditBox* BodyForgeByVisionWnd::box(int index) const
{
    return index >= 0 && index < 3 ? _pBoxes[index].get() : nullptr;
}

void BodyForgeByVisionWnd::setColors(DWORD background, DWORD normalText, DWORD warningText, DWORD panel)
{
    _backgroundColor = background;
    _normalTextColor = normalText;
    _warningTextColor = warningText;
    _panelColor = panel;
}

void BodyForgeByVisionWnd::setConfusedTargetsDistanceThreshold(double threshold)
{
    _pCreator->setConfusedTargetsDistanceThreshold(threshold);
}

void BodyForgeByVisionWnd::setNbSamples(unsigned short n)
{
    // Zero is ignored and the former count stays, since the progress bar range is this count minus
    // 1 and a mean needs at least one sample.
    if (n != 0) _nbSamplesForMean = n;
}

void BodyForgeByVisionWnd::setProbeDistance(double radius)
{
    _probeSelectRadius = radius;
}

void BodyForgeByVisionWnd::onRefToSensorTransf(const MatrixTH& refToSensor)
{
    _refToSensor = refToSensor;
}

Vector BodyForgeByVisionWnd::toSensor(const Vector& p) const
{
    // Rotation first, then translation. With no rotation and a translation of (0, 0, 1000), the
    // point (10, 0, 0) becomes (10, 0, 1000).
    return _refToSensor.getMatrixRot() * p + _refToSensor.getVectorPos();
}

Vector BodyForgeByVisionWnd::fromSensor(const Vector& p) const
{
    // The inverse is computed again at each call, so it follows the last transform given to
    // onRefToSensorTransf.
    const MatrixTH sensorToRef(_refToSensor.inverse());
    return sensorToRef.getMatrixRot() * p + sensorToRef.getVectorPos();
}

void BodyForgeByVisionWnd::setStatus(const std::string& text, DWORD color)
{
    _pStatusText->SetTextColor(color);
    _pStatusText->SetText(text, false);
    _pStatusText->Redraw();
}

void BodyForgeByVisionWnd::notifyStatus(unsigned short code)
{
    if (_cbStatus) _cbStatus(code);
}

void BodyForgeByVisionWnd::showMainButtons(bool show)
{
    for (CustomButton* b : {_pAdd.get(), _pRemove.get(), _pCancel.get(), _pOK.get()}) b->Show(show);
}

// Remembers the button as well as focusing it, because WindowProc gives the focus back to _hFocus
// when the window is activated or clicked. A null target forgets the remembered control but leaves
// the present focus alone.
void BodyForgeByVisionWnd::giveFocus(CustomButton* target)
{
    _hFocus = target ? target->GetHandle() : nullptr;
    if (_hFocus) SetFocus(_hFocus);
}

void BodyForgeByVisionWnd::showBoxes(const Vector& p)
{
    for (int k = 0; k < 3; ++k) _pBoxes[k]->setValue(p[k], 3);
}

// Shows the text for one second with the main buttons hidden, so that no button command overlaps
// the warning. The timer must be 2 or 3: those are the ids for which WindowProc calls endWarning,
// which brings the buttons back.
void BodyForgeByVisionWnd::showWarning(const std::string& text, UINT_PTR timer)
{
    setStatus(text, _warningTextColor);
    showMainButtons(false);
    SetTimer(_hWnd, timer, 1000);
}

void BodyForgeByVisionWnd::endWarning()
{
    showMainButtons(true);
    setStatus("", _normalTextColor);
    giveFocus(_pAdd.get());
    notifyStatus(0);
}

// Adding and removing exclude each other: a selected measurement can be added, a selected body
// target can be removed. The flags matter besides the button states, because OnProbeButton reads
// them without looking at the buttons.
void BodyForgeByVisionWnd::allowAdd()
{
    _bAddAllowed = true;
    _bRemoveAllowed = false;
    _pAdd->Enable(true);
    _pRemove->Enable(false);
}

void BodyForgeByVisionWnd::allowRemove()
{
    _bRemoveAllowed = true;
    _bAddAllowed = false;
    _pRemove->Enable(true);
    // In manual mode Add stays enabled, since it takes its position from the boxes and not from
    // the selected entry. The flag is cleared all the same, so the probe button does not add then.
    if (_bByVision) _pAdd->Enable(false);
}

bool BodyForgeByVisionWnd::liveClassIs2(unsigned int key) const
{
    // Both bounds are tested because the class list can be shorter than the live count. A body
    // target's key, at or above _nLiveCount, gives false.
    return key < _nLiveCount && key < _liveClasses.size() && _liveClasses[key] == 2;
}

void BodyForgeByVisionWnd::showEntries()
{
    // By vision the view gets sensor-frame positions, in manual mode the reference-frame ones.
    // Both maps use the same keys, so the selected key fits either.
    _pView->setTargets(_bByVision ? _sensorTargets : _targets, _nLiveCount, _nSelectedKey, _liveClasses,
                       _visibility);
}

void BodyForgeByVisionWnd::checkRBIsValid()
{
    setStatus(bodyforge::text(9), _normalTextColor);
    // Timer 1 leads to onNotifyUserRBIntegrity. The delay returns control to the message loop, so
    // the status text can be seen before the verdict replaces it.
    SetTimer(_hWnd, 1, 1000);
}

void BodyForgeByVisionWnd::onNotifyUserRBIntegrity()
{
    if (_pCreator->checkIntegrity()) {
        setStatus(bodyforge::text(10), _normalTextColor);
        // The verdict button takes row 3, the place of OK, which is hidden at this point. It is
        // made once and shown again for later verdicts.
        if (!_pValidOK) _pValidOK = makeButton(10, 8, 3);
        _pValidOK->Show(true);
        giveFocus(_pValidOK.get());
    } else {
        setStatus(bodyforge::text(11), _warningTextColor);
        if (!_pInvalidOK) _pInvalidOK = makeButton(11, 8, 3);
        _pInvalidOK->Show(true);
        giveFocus(_pInvalidOK.get());
    }
    notifyStatus(4);
}

void BodyForgeByVisionWnd::onAddButtonClicked()
{
    if (!_bByVision) {
        for (int k = 0; k < 3; ++k) {
            try {
                // The boxes are read in the order x, y, z and the first unreadable one stops the
                // add. Its warning text is 12 + k, so a bad y gives text 13, and x has then
                // already been written to _selectedPos.
                _selectedPos[k] = _pBoxes[k]->getValue();
            } catch (const BodyForgeError&) {
                showWarning(bodyforge::text(12 + static_cast<unsigned>(k)), 3);
                return;
            }
        }
    } else if (!_bAddAllowed || _nSelectedKey == -1 || liveClassIs2(static_cast<unsigned>(_nSelectedKey))) {
        return;
    }
    const int id = _pCreator->addTarget(_selectedPos, true);
    if (id == -2) {
        std::vector<int> ids;
        _pCreator->getTargetIds(ids);
        const int k = _pCreator->getConfusedTargetIndex();
        // The creator reports the clash as an index into its targets, but the operator sees ids.
        // With ids 0, 2 and 5, index 1 is shown as target 2; an index out of range gives -1.
        const int confused = k >= 0 && k < static_cast<int>(ids.size()) ? ids[static_cast<std::size_t>(k)] : -1;
        showWarning(bodyforge::formatText(18, {confused}), 2);
        return;
    }
    addTargetToRB(id);
}

void BodyForgeByVisionWnd::addTargetToListBox(int id)
{
    const int count = _pList->getCount();
    // The new row goes to the end. Rows therefore match the creator's ascending ids only while ids
    // are added in ascending order, and the row lookups depend on that match.
    _pList->insertString(count, "C" + std::to_string(id));
    _pList->setCurSel(count);
}

// Finds the row from the creator's id order, not from the texts in the list. With ids 0, 2 and 5,
// id 5 is row 2; an unknown id gives -1.
int BodyForgeByVisionWnd::getTargetIdxInListBox(int id)
{
    std::vector<int> ids;
    _pCreator->getTargetIds(ids);
    const auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
}

void BodyForgeByVisionWnd::onRemoveButtonClicked()
{
    // The comparison rejects both no selection (-1) and a live measurement, so that the key below
    // stands for a body target. With 4 live entries, key 6 is the target with id 2.
    if (!_bRemoveAllowed || _nSelectedKey < static_cast<int>(_nLiveCount)) return;
    const unsigned int key = static_cast<unsigned>(_nSelectedKey);
    const int id = _nSelectedKey - static_cast<int>(_nLiveCount);
    // The row must be looked up before removeTarget, which takes the id out of the list the lookup
    // searches.
    const int position = getTargetIdxInListBox(id);
    _pList->deleteString(position);
    _pCreator->removeTarget(id);

    const auto entry = _targets.find(key);
    // The second value of an entry is the key of its counterpart. A key below _nLiveCount is the
    // measurement matched to this target; its link is cleared in both maps, since the key it
    // points to is about to go, and the selection passes to it.
    const int partner = entry != _targets.end() ? entry->second.second : -1;
    if (partner >= 0 && partner < static_cast<int>(_nLiveCount)) {
        const unsigned int p = static_cast<unsigned>(partner);
        for (TargetMap* map : {&_targets, &_sensorTargets}) {
            const auto it = map->find(p);
            if (it != map->end()) it->second.second = -1;
        }
        _nSelectedKey = partner;
        const auto live = _targets.find(p);
        if (live != _targets.end()) _selectedPos.initVector(live->second.first);
    } else {
        _nSelectedKey = -1;
        _bRemoveAllowed = false;
        _pRemove->Enable(false);
    }
    // The maps of entries use the key, while the counters and the visibility use the id.
    _targets.erase(key);
    _sensorTargets.erase(key);
    _seen.erase(id);
    _missed.erase(id);
    _visibility.erase(id);
    showEntries();

    if (_nSelectedKey >= 0 && _nSelectedKey < static_cast<int>(_nLiveCount) &&
        !(_bByVision && liveClassIs2(static_cast<unsigned>(_nSelectedKey))))
        allowAdd();
    if (!_bByVision) fitViewPointToRBTargets();
    const int count = _pList->getCount();
    if (count > 0) {
        // Selects the row that moved up into the gap, or the last one: after removing row 2 of 3,
        // count is 2 and row 1 is taken. When the window is live, onListBoxSelChanged then
        // replaces the selection made above with that body target and turns Remove on again.
        _pList->setCurSel(std::min(position, count - 1));
        onListBoxSelChanged();
    }
    _pView->invalidate();
    // With fewer than three targets left the body cannot be sent to the check.
    if (_pCreator->getNbTargets() < 3) _pOK->Enable(false);
}

void BodyForgeByVisionWnd::onListBoxSelChanged()
{
    const int sel = _pList->getCurSel();
    // No row, or a window that is not live: during sampling the selection and the permissions must
    // stay as they are.
    if (sel < 0 || !_bLive) return;
    std::vector<int> ids;
    _pCreator->getTargetIds(ids);
    if (sel >= static_cast<int>(ids.size())) return;
    const int id = ids[static_cast<std::size_t>(sel)];
    // Translates row to id to key. With ids 0, 2 and 5 and 4 live entries, row 1 is id 2 and key
    // 6.
    _nSelectedKey = static_cast<int>(_nLiveCount) + id;
    _selectedPos.initVector(_pCreator->getTargetPosition(id));
    showBoxes(_selectedPos);
    allowRemove();
    showEntries();
    _pView->invalidate();
}

// The progress bar is made at first use; a retry starts it again from 0.
void BodyForgeByVisionWnd::startSampling(bool fromZero)
{
    _bSampling = true;
    _pCreator->resetSamples();
    setStatus(bodyforge::text(17), _normalTextColor);
    if (!_pProgressBar) {
        int x, y, w, h;
        layoutRect(kProgress, x, y, w, h);
        // The range ends at the count minus 1, so 30 samples give 0 to 29. It is fixed here, when
        // the bar is made, so the sample count has to be set before the first sampling.
        _pProgressBar = new ProgressBar(_hWnd, x, y, w, h, 0, _nbSamplesForMean - 1);
        _pProgressBar->SetPos(0);
    } else if (fromZero) {
        _pProgressBar->SetPos(0);
    }
    _pProgressBar->Show(true);
}

// By vision the editing state is frozen before sampling starts, so that the set of targets does
// not change under the samples. Manual positions need no averaging and go directly to the check.
void BodyForgeByVisionWnd::onOKCreateRBButtonClicked()
{
    if (_bByVision) {
        _bAddAllowed = false;
        _bRemoveAllowed = false;
        _bLive = false;
        showMainButtons(false);
        startSampling(false);
        // The remembered button is now hidden; with a null handle WindowProc does not try to focus
        // it.
        _hFocus = nullptr;
        notifyStatus(1);
    } else {
        showMainButtons(false);
        _hFocus = nullptr;
        notifyStatus(1);
        checkRBIsValid();
    }
}

void BodyForgeByVisionWnd::onOKRBValidButtonClicked()
{
    // The positions go out before the quit callback, in ascending id order, in a vector that lives
    // only during the call.
    if (_cbCreateRB) {
        std::vector<Vector> positions;
        _pCreator->getTargetPositions(positions);
        _cbCreateRB(positions);
    }
    // _hWnd is read after this callback, so the owner must not delete the object inside it. The
    // window is hidden, not destroyed.
    if (_cbQuit) _cbQuit();
    ShowWindow(_hWnd, SW_HIDE);
}

void BodyForgeByVisionWnd::onOKRBInvalidButtonClicked()
{
    // Leads back to editing with the targets kept, so the operator can change the body and press
    // OK again.
    _bLive = true;
    if (_pInvalidOK) _pInvalidOK->Show(false);
    showMainButtons(true);
    setStatus("", _normalTextColor);
    giveFocus(_pAdd.get());
    notifyStatus(0);
}

void BodyForgeByVisionWnd::onRetryRBTargetNotDetectedButtonClicked()
{
    // Discards the samples taken so far and sets the bar back to 0. Live mode is not turned on,
    // because sampling goes on.
    startSampling(true);
    if (_pRetry) _pRetry->Show(false);
    if (_pCancelNotSeen) _pCancelNotSeen->Show(false);
    _hFocus = nullptr;
    notifyStatus(1);
}

void BodyForgeByVisionWnd::onCancelRBTargetNotDetectedButtonClicked()
{
    _bLive = true;
    // Gives up the sampling and makes list, main buttons and selection usable again; the targets
    // stay.
    _pList->enable(true);
    showMainButtons(true);
    if (_pRetry) _pRetry->Show(false);
    if (_pCancelNotSeen) _pCancelNotSeen->Show(false);
    giveFocus(_pAdd.get());
    notifyStatus(0);
}

void BodyForgeByVisionWnd::onCancelButtonClicked()
{
    // Quits without the create callback, so the owner gets no positions. The object must outlive
    // this callback here too.
    if (_cbQuit) _cbQuit();
    ShowWindow(_hWnd, SW_HIDE);
}

// The equidistant prompt never opens (the creator runs no such test); the
// handlers serve a caller that calls them.
void BodyForgeByVisionWnd::onYesAddEquidistantTargetButtonClicked()
{
    // Without the check, addTarget does not return -2, so its result can be used as an id
    // directly.
    addTargetToRB(_pCreator->addTarget(_selectedPos, false));
    onNoAddEquidistantTargetButtonClicked();
}

void BodyForgeByVisionWnd::onNoAddEquidistantTargetButtonClicked()
{
    _bLive = true;
    _pList->enable(true);
    showMainButtons(true);
    if (_pYes) _pYes->Show(false);
    if (_pNo) _pNo->Show(false);
    setStatus("", _normalTextColor);
    giveFocus(_pAdd.get());
    notifyStatus(0);
}

void BodyForgeByVisionWnd::OnProbeButton(int button)
{
    // Tolerates null, since these buttons may not have been made yet.
    auto visible = [](const std::unique_ptr<CustomButton>& b) { return b && b->IsVisible(); };
    switch (button) {
        case 0:
            // A visible prompt comes before the ordinary action, so one probe button can serve
            // both. The same order holds in the other two cases.
            if (visible(_pYes)) onYesAddEquidistantTargetButtonClicked();
            else if (visible(_pRetry)) onRetryRBTargetNotDetectedButtonClicked();
            else if (_bAddAllowed) onAddButtonClicked();
            break;
        case 1:
            // Both tests are needed: OK can be visible but disabled with too few targets, or
            // hidden while a verdict is shown.
            if (_pOK->IsVisible() && _pOK->IsEnabled()) onOKCreateRBButtonClicked();
            else if (visible(_pValidOK)) onOKRBValidButtonClicked();
            else if (visible(_pInvalidOK)) onOKRBInvalidButtonClicked();
            break;
        case 2:
            if (visible(_pNo)) onNoAddEquidistantTargetButtonClicked();
            else if (visible(_pCancelNotSeen)) onCancelRBTargetNotDetectedButtonClicked();
            else if (_bRemoveAllowed) onRemoveButtonClicked();
            break;
        default: break;
    }
}

void BodyForgeByVisionWnd::onListBoxPopupMenuDisplay()
{
    if (!_hListMenu) {
        _hListMenu = CreatePopupMenu();
        AppendMenu(_hListMenu, MF_STRING, 1, bodyforge::text(33).c_str());
    }
    POINT pt{0, 0};
    GetCursorPos(&pt);
    // Takes screen coordinates, as GetCursorPos gives them. The choice comes back to WindowProc as
    // WM_COMMAND with id 1 and high word 0, which asks the owner for an import.
    TrackPopupMenu(_hListMenu, 0, pt.x, pt.y, 0, _hWnd, nullptr);
}

void BodyForgeByVisionWnd::onImportReflectors(const std::vector<Vector>& positions)
{
    for (const Vector& p : positions) {
        _selectedPos.initVector(p);
        const int id = _pCreator->addTarget(p, true);
        // A position too close to an existing target is skipped without a warning, and the import
        // goes on with the next. Duplicates within the imported list are dropped in the same way.
        if (id != -2) addTargetToRB(id);
    }
}

void BodyForgeByVisionWnd::setRB(const Rb::Stiffset& body)
{
    std::list<int> ids;
    body.getTargetsList(ids);
    int greatest = 0;
    for (const int id : ids) {
        double x = 0, y = 0, z = 0;
        body.getTargetPosition(id, x, y, z);
        // Set before each add so that the target keeps its id from the loaded body instead of
        // getting a consecutive one.
        _pCreator->setNextTargetId(id);
        const double p[3] = {x, y, z};
        _selectedPos.initVector(p, 3);
        const int added = _pCreator->addTarget(_selectedPos, false);
        addTargetToRB(added);
        greatest = std::max(greatest, added);
    }
    onListBoxSelChanged();
    // New targets continue above the loaded ids: after 0, 2 and 5 the next is 6. An empty body
    // leaves greatest at 0, so the next is 1.
    _pCreator->setNextTargetId(greatest + 1);
    _pLoadedBody = std::make_unique<Rb::Stiffset>(body);
}

void BodyForgeByVisionWnd::fitViewPointToRBTargets()
{
    std::vector<Vector> positions;
    _pCreator->getTargetPositions(positions);
    if (positions.empty()) return;
    Vector c, t, u;
    _pView->getCamParams(c, t, u);
    // Unit vector from the camera target to the camera. Using it below keeps the viewing direction
    // and changes only the centre and the distance.
    const Vector e = (c - t) / (c - t).length();
    // A single target has no extent to derive a distance from, so the camera is placed a fixed 500
    // away.
    if (positions.size() == 1) {
        const Vector& p = positions.front();
        const Vector pos = p + e * 500.0;
        _pView->setCameraPos(pos[0], pos[1], pos[2]);
        _pView->setCameraTarget(p[0], p[1], p[2]);
        _pView->setCameraUp(u[0], u[1], u[2]);
        _pView->updateReferenceFrame();
        _pView->invalidate();
        _pView->setDefaultCamParams(pos[0], pos[1], pos[2], p[0], p[1], p[2], u[0], u[1], u[2]);
        return;
    }
    const double big = std::numeric_limits<double>::max();
    // Starts from the reversed extremes so that the first position replaces both. The lower
    // extreme is -max, because min() of a double is the smallest positive normal value.
    double lo[3] = {big, big, big}, hi[3] = {-big, -big, -big};
    for (const Vector& p : positions)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    const Vector vlo(lo, 3), vhi(hi, 3);
    const Vector m = (vlo + vhi) * 0.5;
    const double l = (vhi - vlo).length();
    // The camera stands two box diagonals from the centre. For targets at (0, 0, 0) and (100, 0,
    // 0) the centre is (50, 0, 0), the diagonal 100 and the distance 200.
    const Vector pos = m + e * (2.0 * l);
    _pView->setCamParams(pos, m, u, _pView->isSmoothTransitionActive());
    _pView->setDefaultCamParams(pos[0], pos[1], pos[2], m[0], m[1], m[2], u[0], u[1], u[2]);
}

LRESULT BodyForgeByVisionWnd::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<BodyForgeByVisionWnd*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_ACTIVATE:
            // On deactivation the focused control is remembered, so that the next activation can
            // return the focus to it.
            if (LOWORD(wParam) == WA_INACTIVE) self->_hFocus = GetFocus();
            if (IsWindow(self->_hFocus)) SetFocus(self->_hFocus);
            break;
        case WM_SETFOCUS:
        case WM_MOUSEACTIVATE:
            if (IsWindow(self->_hFocus)) SetFocus(self->_hFocus);
            break;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT client;
            GetClientRect(hwnd, &client);
            // The window class has a null background brush, so the whole client area is filled
            // here.
            HBRUSH background = CreateSolidBrush(self->_backgroundColor);
            FillRect(dc, &client, background);
            DeleteObject(background);
            HBRUSH panel = CreateSolidBrush(self->_panelColor);
            HGDIOBJ old = SelectObject(dc, panel);
            const int W = client.right, H = client.bottom;
            // The panel behind the status text and the progress bar. For a client of 1280 by 1000
            // it runs from (20, 810) to (1024, 980).
            Rectangle(dc, 20, H * 4 / 5 + 10, W * 4 / 5, H - 20);
            // A brush must not be deleted while it is selected into a device context, so the old
            // one goes back first.
            SelectObject(dc, old);
            DeleteObject(panel);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_NCHITTEST: {
            const LRESULT hit = DefWindowProc(hwnd, message, wParam, lParam);
            // Holding Shift, Ctrl and the left button makes the client area count as a caption,
            // which lets the operator drag a window without a title bar.
            if (hit == HTCLIENT && (GetAsyncKeyState(VK_LBUTTON) & 0x8000) && (GetAsyncKeyState(VK_SHIFT) & 0x8000) &&
                (GetAsyncKeyState(VK_CONTROL) & 0x8000))
                return HTCAPTION;
            return hit;
        }
        case WM_KEYDOWN:
            if (wParam == VK_TAB) {
                // Tab goes to the X box and selects its whole text, so that typing replaces the
                // value.
                self->_pBoxes[0]->setFocus();
                SendMessage(self->_pBoxes[0]->getHandle(), EM_SETSEL, 0, -1);
            }
            break;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            // A high word of 0 means a menu choice or a button click. Id 1 belongs to both the
            // import menu item and the list box, and the high word tells them apart: the list
            // reports LBN_SELCHANGE, which is 1.
            if (HIWORD(wParam) == 0) {
                switch (id) {
                    case 1: if (self->_cbImportRBReq) self->_cbImportRBReq(hwnd); break;
                    case 4: self->onCancelButtonClicked(); break;
                    case 5: self->onOKCreateRBButtonClicked(); break;
                    case 6: self->onAddButtonClicked(); break;
                    case 7: self->onRemoveButtonClicked(); break;
                    case 10: self->onOKRBValidButtonClicked(); break;
                    case 11: self->onOKRBInvalidButtonClicked(); break;
                    case 12: self->onRetryRBTargetNotDetectedButtonClicked(); break;
                    case 13: self->onCancelRBTargetNotDetectedButtonClicked(); break;
                    default: break;
                }
                return 0;
            }
            if (id == 1 && HIWORD(wParam) == LBN_SELCHANGE) self->onListBoxSelChanged();
            break;
        }
        case WM_SYSCOMMAND:
            // The low four bits of a system command are used by Windows and must be masked off.
            // Closing counts as Cancel, and returning 0 keeps DefWindowProc from destroying the
            // window.
            if ((wParam & 0xFFF0) == SC_CLOSE) {
                self->onCancelButtonClicked();
                return 0;
            }
            break;
        case WM_TIMER:
            // SetTimer repeats until it is killed, so this makes each delay fire once.
            KillTimer(hwnd, wParam);
            if (wParam == 1) self->onNotifyUserRBIntegrity();
            else if (wParam == 2 || wParam == 3) self->endWarning();
            break;
        case WM_PARENTNOTIFY:
            // A right click on a child window does not reach this window as a mouse message of its
            // own; the parent learns of it through this notification. The menu is for manual mode.
            if (LOWORD(wParam) == WM_RBUTTONDOWN && !self->_bByVision) {
                RECT r;
                GetWindowRect(self->_pList->getHandle(), &r);
                // The click is in client coordinates and the list rectangle in screen coordinates.
                // The 2 converts both corners of the rectangle as points.
                MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
                const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
                if (PtInRect(&r, pt)) self->onListBoxPopupMenuDisplay();
            }
            break;
        // Application-defined messages, at WM_APP + 1 and WM_APP + 2, with the entry key in
        // lParam.
        case 0x8001: self->onTargetPicked(static_cast<unsigned long>(lParam)); break;
        case 0x8002: self->onTargetAction(static_cast<unsigned long>(lParam)); break;
        default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}
