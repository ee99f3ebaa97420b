#pragma once

#include <map>
#include <utility>
#include <vector>

#include "library/processing/math/Vector.h"
#include "platform/mfc/AfxExt.h"
#include "ui/components/bodyforge/Target3DView.h"

// The window of the reflector measuring: the reflectors the server sees as
// spheres (named by their index in its last list) in a 3D view, the probe
// tip when it is seen, and a highlight while one is measured. A click
// selects a reflector, a double click asks the server to measure it;
// closing asks the server for probe measuring again. Positions in mm in the
// sensor frame. Owned by the reflector receiver; the object stays when its
// window is destroyed.
class CReflectorWnd : public afx::CFrameWnd {
public:
    // KorvoError (or the view's Error) when the window cannot be made.
    explicit CReflectorWnd(afx::CWnd* parent);
    ~CReflectorWnd() override;

    // Replaces the scene. A selected index outside the list counts as none;
    // a missing state as 0.
    void setTargets(bool probeVisible, const Vector& tip, const Vector& direction,
                    const std::vector<Vector>& positions, const std::vector<unsigned short>& states,
                    int selected);
    void PopOn(const double* position);
    void PopOff();
    bool highlightShown() const { return _pView && _pView->highlightShown(); }
    void flash(int redraws);

    Target3DView* view() const { return _pView; }
    int selectedTarget() const { return _nSelectedTarget; }
    const Vector& selectedPosition() const { return _selectedPos; }
    unsigned short targetCount() const { return _nTargets; }
    const TargetMap& targets() const { return _targets; }

    // Handlers (public for the tests that call them without a message).
    void OnSize(win::UINT type, int cx, int cy) override;
    win::LRESULT OnNcHitTest(afx::CPoint point) override;
    void OnClose() override;
    void selectTarget(int id);
    void onTargetAction(int id);

protected:
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;
    void OnDestroy() override;
    void PostNcDestroy() override;

private:
    // The sphere of that id, its centre recorded as the selection.
    bool recordSphere(int id);

    Target3DView* _pView = nullptr;  // belongs to its window, a child of this one
    int _nSelectedTarget = -1;
    Vector _selectedPos;
    unsigned short _nTargets = 0;
    TargetMap _targets;
};
