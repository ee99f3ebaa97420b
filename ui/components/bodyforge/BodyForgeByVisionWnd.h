/*
 * Holds the state behind the body-building window. The selected key, the two permission flags and
 * the live and sampling flags decide which operator actions take effect, so handlers have to
 * change them together. Targets are tracked by id in the creator and by key in the entry maps; the
 * two numberings differ by the live count. Callbacks are optional and are set after construction.
 */
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"
#include "platform/win/WinTypes.h"
#include "ui/components/bodyforge/Target3DView.h"

class BodyCreator;
class ColorStatic;
class CustomButton;
class CustomEditBox;
class CustomListBox;
class ProgressBar;
namespace Rb {
class Stiffset;
}

// The window in which the operator builds a rigid body target by target,
// from live measurements (by vision) or typed and imported positions
// (manual). Positions are in the reference frame; the view shows the sensor
// frame. Reports to its owner through four callbacks only; runs on the
// thread that created it. Its owner deletes it; the destructor destroys the
// window.
class BodyForgeByVisionWnd {
public:
    using QuitCB = void (*)();
    using CreateRBCB = void (*)(const std::vector<Vector>& positions);
    using StatusCB = void (*)(unsigned short code);
    using ImportRBReqCB = void (*)(win::HWND window);

    BodyForgeByVisionWnd(win::HWND parent, int left, int top, int right, int bottom, bool byVision);
    // Defined in the .cpp, where the types declared above are complete; the unique_ptr members
    // could not delete them here.
    virtual ~BodyForgeByVisionWnd();
    BodyForgeByVisionWnd(const BodyForgeByVisionWnd&) = delete;
    BodyForgeByVisionWnd& operator=(const BodyForgeByVisionWnd&) = delete;

    void setColors(win::DWORD background, win::DWORD normalText, win::DWORD warningText,
                   win::DWORD panel);
    void setConfusedTargetsDistanceThreshold(double threshold);
    // Static, like the probe distance: one value for all windows of the process. Zero is ignored.
    static void setNbSamples(unsigned short n);
    static void setProbeDistance(double radius);
    // Adds the body's targets under their own ids and without the distance check, then sets the
    // next id above the greatest.
    void setRB(const Rb::Stiffset& body);

    void Update(bool probeSeen, const Vector& tip, const Vector& direction, const std::vector<Vector>& live,
                const std::vector<unsigned short>& classes);
    void onNewRBMeanSample(const std::vector<Vector>& live, const std::vector<unsigned short>& classes);
    void onTargetPicked(unsigned long key);
    void onTargetAction(unsigned long key);

    void checkRBIsValid();
    void onNotifyUserRBIntegrity();

    void onAddButtonClicked();
    void onRemoveButtonClicked();
    void onCancelButtonClicked();
    void onOKCreateRBButtonClicked();
    void onOKRBValidButtonClicked();
    void onOKRBInvalidButtonClicked();
    void onRetryRBTargetNotDetectedButtonClicked();
    void onCancelRBTargetNotDetectedButtonClicked();
    void onYesAddEquidistantTargetButtonClicked();
    void onNoAddEquidistantTargetButtonClicked();

    void addTargetToRB(int id);
    void onListBoxPopupMenuDisplay();
    void onListBoxSelChanged();
    void addTargetToListBox(int id);
    int getTargetIdxInListBox(int id);
    void onImportReflectors(const std::vector<Vector>& positions);
    void onRefToSensorTransf(const MatrixTH& refToSensor);
    void allowAdd();
    void allowRemove();
    // 0 Add (or Retry), 1 OK (or a verdict's OK), 2 Remove (or Cancel at the prompt).
    void OnProbeButton(int button);

    // A callback left null is skipped. The quit callback must not delete the window, which is
    // still used after it returns.
    void setCBQuit(QuitCB cb) { _cbQuit = cb; }
    void setCBCreateRB(CreateRBCB cb) { _cbCreateRB = cb; }
    void setCBImportRBReq(ImportRBReqCB cb) { _cbImportRBReq = cb; }
    void setCBStatus(StatusCB cb) { _cbStatus = cb; }

    void fitViewPointToRBTargets();

    // Static because Windows calls it through a plain function pointer; the object is found
    // through the window's user data.
    static win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

    static double _probeSelectRadius;
    static unsigned short _nbSamplesForMean;

    win::HWND _hWnd = nullptr;
    // Not deleted through this pointer: the view goes with its window when the parent is
    // destroyed.
    BodyForge3DView* _pView = nullptr;

    // Read access for the owner's checks.
    CustomButton* button(int id) const;
    // Index 0 to 2 for x, y and z; null outside that range.
    CustomEditBox* box(int index) const;
    CustomListBox* list() const { return _pList.get(); }
    ColorStatic* statusText() const { return _pStatusText; }
    ProgressBar* progressBar() const { return _pProgressBar; }
    const BodyCreator& creator() const { return *_pCreator; }
    int selectedKey() const { return _nSelectedKey; }
    const std::map<int, int>& visibility() const { return _visibility; }
    bool isAddAllowed() const { return _bAddAllowed; }
    bool isRemoveAllowed() const { return _bRemoveAllowed; }
    bool isSampling() const { return _bSampling; }
    bool isLive() const { return _bLive; }

private:
    Vector toSensor(const Vector& p) const;
    Vector fromSensor(const Vector& p) const;
    void showEntries();
    void showWarning(const std::string& text, win::UINT_PTR timer);
    void endWarning();
    void setStatus(const std::string& text, win::DWORD color);
    void notifyStatus(unsigned short code);
    void showMainButtons(bool show);
    void giveFocus(CustomButton* target);
    void showBoxes(const Vector& p);
    void startSampling(bool fromZero);
    bool liveClassIs2(unsigned int key) const;
    std::unique_ptr<CustomButton> makeButton(int id, unsigned textId, int row);
    void layoutRect(int element, int& x, int& y, int& w, int& h) const;

    // Control that gets the focus back on activation; null while the main buttons are hidden for
    // sampling or the check.
    win::HWND _hFocus = nullptr;
    std::unique_ptr<CustomButton> _pCancel, _pOK, _pAdd, _pRemove;
    std::unique_ptr<CustomButton> _pYes, _pNo;
    // Made at first need and then shown or hidden, so null until that point.
    std::unique_ptr<CustomButton> _pValidOK, _pInvalidOK, _pRetry, _pCancelNotSeen;
    std::unique_ptr<CustomEditBox> _pBoxes[3];
    ColorStatic* _pLabels[3] = {nullptr, nullptr, nullptr};
    std::unique_ptr<CustomListBox> _pList;
    win::HMENU _hListMenu = nullptr;
    std::unique_ptr<BodyCreator> _pCreator;
    // At most one of the two is true: allowAdd and allowRemove each clear the other.
    bool _bAddAllowed = false;
    bool _bRemoveAllowed = false;
    // -1 for none, below _nLiveCount for a live measurement, otherwise _nLiveCount + id for a body
    // target.
    int _nSelectedKey = -1;
    // Position that the next add uses, in the reference frame.
    Vector _selectedPos;
    TargetMap _targets;
    // The same keys and links as _targets with positions in the sensor frame; a change to one map
    // has to be made in the other.
    TargetMap _sensorTargets;
    // Also the offset between target ids and keys, so a key loses its meaning when this number
    // changes.
    unsigned int _nLiveCount = 0;
    ColorStatic* _pStatusText = nullptr;
    QuitCB _cbQuit = nullptr;
    CreateRBCB _cbCreateRB = nullptr;
    StatusCB _cbStatus = nullptr;
    ImportRBReqCB _cbImportRBReq = nullptr;
    // True while the operator can edit; false from OK by vision until a verdict or prompt leads
    // back.
    bool _bLive = false;
    bool _bSampling = false;
    ProgressBar* _pProgressBar = nullptr;
    bool _bByVision;
    // Colours have red in the lowest byte: 0xEAE7DF is red 223, green 231 and blue 234.
    win::DWORD _backgroundColor = 0xEAE7DF;
    win::DWORD _panelColor = 0xFFFFFF;
    // Indexed by target id, not by entry key, so they do not depend on the live count.
    std::map<int, int> _seen, _missed, _visibility;
    win::DWORD _normalTextColor = 0;
    // 255 is pure red in this byte order.
    win::DWORD _warningTextColor = 255;
    std::vector<unsigned short> _liveClasses;
    // Own copy of the body given to setRB; null when none was loaded.
    std::unique_ptr<Rb::Stiffset> _pLoadedBody;
    MatrixTH _refToSensor;
};
