#pragma once

// The synthetic stereo head as the sensor layer describes it: its
// description (the stereo transform) and each camera's full-image data, and
// the data of any other camera.
// Programs that include this link Sensor and SightKit.

#include <boost/array.hpp>

#include "library/processing/math/Vector.h"
#include "sensor/CamData.h"
#include "sensor/SensorDesc.h"
#include "testing/StereoHead.h"
#include "vision/sightkit/Distortions.h"

namespace stereohead {

// The data of a camera of parameters p (fu, fv, uc, vc, b, k1, k2, k3, p1,
// p2), their inverse inv and a width x height image, its filter the whole
// image.
inline CamData camData(const Vector& p, const Vector& inv, int width, int height)
{
    CamData d;
    VideoCamCfg cfg;
    cfg.setXResolution(width);
    cfg.setYResolution(height);
    cfg.setROIWidth(width);
    cfg.setROIHeight(height);
    d.setVideoCfg(cfg);
    CamData::Params corr;
    for (int i = 0; i < 10; ++i) corr[i] = p[i];
    for (int i = 0; i < 5; ++i) corr[10 + i] = inv[i];
    d.setFactoryCamCorr(corr);
    d.setUserCamParam(CamData::Pair(p[2], p[3]));
    d.setFilter({{width / 2.0, height / 2.0, 0.0, 5000.0, 4000.0}});
    boost::array<double, 10> ccd;
    ccd.fill(0.0);
    d.setCCDTemperatureCorr(ccd);
    return d;
}

inline CamData camData(const Vector& p, int width, int height)
{
    Vector inv(5);
    vis::computeInvCamParams(p, inv, 200);
    return camData(p, inv, width, height);
}

inline CamData camData(int cam)
{
    return camData(cameraParams(cam), 1280, 1024);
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
