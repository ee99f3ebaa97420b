#pragma once

#include <boost/shared_ptr.hpp>

#include "comm/doortalk/ImagePreviewToUCB.h"

class ImagePreviewWnd;

// The receiver of the image preview's events: owns the control panel,
// shows it when the server starts the preview and hides it when it ends.
class OspImagePreviewToUCB : public oisa::ImagePreviewToUCB {
public:
    // Creates the panel, hidden (OmbrelServerPanelError when it cannot).
    OspImagePreviewToUCB();
    // Closes the panel's window; the panel goes with its last reference.
    ~OspImagePreviewToUCB() override;
    void onStart() override;
    void onEnd() override;

    const boost::shared_ptr<ImagePreviewWnd>& panel() const { return _pWnd; }

private:
    boost::shared_ptr<ImagePreviewWnd> _pWnd;
};
