#pragma once

#include "acquisition/grabmaster/GrabParams.h"
#include "vision/sightkit/Serializer.h"

// Grab parameters with the light mode under which the images are taken.
class GrabRequest : public grabMaster::GrabParams {
public:
    GrabRequest();
    GrabRequest(const GrabRequest& other);
    GrabRequest& operator=(const GrabRequest& other);
    ~GrabRequest() override;

    void setLightMode(vis::LightMode mode) { _lightMode = mode; }
    vis::LightMode getLightMode() const { return _lightMode; }

    // Instantiated for the boost XML and binary archives.
    template <class Archive>
    void serialize(Archive& archive, const unsigned int version);

private:
    vis::LightMode _lightMode = vis::FirstLightMode;
};
