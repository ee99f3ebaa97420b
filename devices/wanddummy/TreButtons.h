#pragma once

#include <array>
#include <memory>

#include "platform/mfc/Windows.h"

class CustomPushButton;
class CFakeProbeTalvikDlg;

// The probe's three buttons ("Accepter", "Mesurer", "Annuler") on a strip
// inside the dongle and probe dialog: a click, a hold of 500 ms and the
// release after it go to the owner's OnRange... members.
class TreButtons {
public:
    TreButtons(HWND parent, int x, int y, int width, int height);
    ~TreButtons();
    TreButtons(const TreButtons&) = delete;
    TreButtons& operator=(const TreButtons&) = delete;

    void setOwner(CFakeProbeTalvikDlg* owner) { m_owner = owner; }
    // Destroys the strip's window (and the buttons') and unregisters its class.
    void destroy();

    HWND GetHandle() const { return m_hWnd; }
    int fontHeight() const { return m_fontHeight; }
    CustomPushButton* button(int index) const { return m_buttons.at(static_cast<std::size_t>(index)).get(); }

private:
    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
    std::array<std::unique_ptr<CustomPushButton>, 3> m_buttons;
    int m_fontHeight = 14;
    CFakeProbeTalvikDlg* m_owner = nullptr;
};
