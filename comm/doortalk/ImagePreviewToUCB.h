#pragma once

#include <boost/shared_ptr.hpp>

#include "comm/doortalk/UtoImagePreviewCB.h"

namespace oisa {

// Events of the image preview service (server to user side). Every
// operation does nothing by default.
class ImagePreviewToUCB {
public:
    virtual ~ImagePreviewToUCB();
    virtual void onStart() {}
    virtual void onEnd() {}
};

// The server side's events interface holding the requests handler.
class ImagePreviewToUDoor : public ImagePreviewToUCB {
public:
    void setCallback(boost::shared_ptr<UtoImagePreviewCB> callback)
    {
        _pCallback = std::move(callback);
    }
    void removeCB() { _pCallback.reset(); }

protected:
    boost::shared_ptr<UtoImagePreviewCB> _pCallback;
};

}  // namespace oisa
