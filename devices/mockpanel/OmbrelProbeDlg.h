#pragma once

#include <memory>

#include "platform/hwgate/ProbeHandler.h"
#include "platform/win/WinTypes.h"

namespace afx {
class CEdit;
class CFont;
}  // namespace afx
class ColorStatic;
class CustomButton;
class CustomPushButton;
class FireWnd;

// The window in which the operator plays the hand-held probe: its three
// buttons, sleep, low battery and attachment become the events of the
// receiver; the probe model shows the probe listened to and the measure and
// vision lamps here. Closing the window only hides it.
class OmbrelProbeDlg : public ProbeHandler {
public:
    enum OPDButtonId { accept = 0, measure = 1, cancel = 2, standBy = 3, lowBattery = 4, attach = 5 };

    // Shows the window at once; Error when it cannot be made.
    OmbrelProbeDlg();
    // Takes over the source's edit box; window and controls are shared.
    OmbrelProbeDlg(OmbrelProbeDlg& other);
    OmbrelProbeDlg& operator=(OmbrelProbeDlg& other);
    ~OmbrelProbeDlg();

    void setCurrentProbe(unsigned long id) override;
    void attachProbeToDongle() const override;
    void listenExcl(unsigned long id) override;
    void listenAllItems() override;
    void notifyMeasured(bool ok) override;
    void notifyVisibleState(bool visible) override;
    bool isProbeDefined() const override;

    void onButtonClick(OPDButtonId id);
    void onButtonPush(OPDButtonId id);
    void onButtonRelease(OPDButtonId id);
    void stopNotifyMeasure();
    void stopNotifyVision();
    void stopAttachement();

    win::HWND GetHandle() const;

    static win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

private:
    struct Panel;

    static void BuidClass(const char* className);
    // The typed id when the event may go out (the common steps of a button).
    bool checkedProbeId(unsigned long& id);
    void sendButton(OPDButtonId id, unsigned int event);

    std::shared_ptr<Panel> m_panel;
    std::unique_ptr<afx::CEdit> m_edit;
    int m_largeFont = 20;
    int m_smallFont = 14;
    bool m_asleep = true;
    bool m_probeDefined = false;
};
