#pragma once

#include <boost/shared_ptr.hpp>

namespace oisa {

class ImagePreviewToUCB;

// Requests of the image preview service (user side to server). Every
// operation does nothing by default.
class UtoImagePreviewCB {
public:
    virtual ~UtoImagePreviewCB();
    virtual void onAbort() {}
    // The visible-light view, for a window of that width.
    virtual void onVisible(int) {}
    // The target view, for a window of that width.
    virtual void onTarget(int) {}
    virtual void onShowReflectors(bool) {}
};

// The user side's requests interface holding the events handler.
class UtoImagePreviewDoor : public UtoImagePreviewCB {
public:
    void setCallback(boost::shared_ptr<ImagePreviewToUCB> callback)
    {
        _pCallback = std::move(callback);
    }
    boost::shared_ptr<ImagePreviewToUCB> getCB() const { return _pCallback; }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<ImagePreviewToUCB> _pCallback;
};

}  // namespace oisa
