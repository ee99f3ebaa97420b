#pragma once

// The synthetic stereo head as the sensor layer describes it: its
// description (the stereo transform) and each camera's full-image data.
// Programs that include this link Sensor and SightKit.

#include <boost/array.hpp>

#include "library/processing/math/Vector.h"
#include "sensor/CamData.h"
#include "sensor/SensorDesc.h"
#include "testing/StereoHead.h"
#include "vision/sightkit/Distortions.h"

namespace stereohead {

inline CamData camData(int cam)
{
    const Vector p = cameraParams(cam);
    Vector inv(5);
    vis::computeInvCamParams(p, inv, 200);
    CamData d;
    VideoCamCfg cfg;
    cfg.setXResolution(1280);
    cfg.setYResolution(1024);
    cfg.setROIWidth(1280);
    cfg.setROIHeight(1024);
    d.setVideoCfg(cfg);
    CamData::Params corr;
    for (int i = 0; i < 10; ++i) corr[i] = p[i];
    for (int i = 0; i < 5; ++i) corr[10 + i] = inv[i];
    d.setFactoryCamCorr(corr);
    d.setUserCamParam(CamData::Pair(p[2], p[3]));
    d.setFilter({{640.0, 512.0, 0.0, 5000.0, 4000.0}});  // the whole image
    boost::array<double, 10> ccd;
    ccd.fill(0.0);
    d.setCCDTemperatureCorr(ccd);
    return d;
}

inline SensorDesc sensorDesc()
{
    SensorDesc s;
    const Vector tx = stereoTx();
    boost::array<double, 6> a;
    for (int i = 0; i < 6; ++i) a[i] = tx[i];
    s.setUserTx(a);
    return s;
}

}  // namespace stereohead
