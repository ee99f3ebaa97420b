#pragma once

#include "serial/RawData.h"
#include "serial/VideoCfg.h"

namespace osc {

// Video configuration of the old stored-data layout (no pixel sizes, no
// regions of interest).
struct VideoCfgOld {
    // Size of the item that carries it; the raw form is 9 bytes, the last
    // byte of the item is reserved.
    static constexpr int _nDataSize = 10;

    unsigned char videoCode0 = 0;
    unsigned char videoCode1 = 0;
    unsigned char videoCode2 = 0;
    unsigned short xResolution = 0;
    unsigned short yResolution = 0;
    unsigned short packetSize = 0;

    // The newer form: no pixel sizes, each camera's region the whole image.
    VideoCfg toVideoCfg() const
    {
        VideoCfg cfg;
        cfg.videoCode0 = videoCode0;
        cfg.videoCode1 = videoCode1;
        cfg.videoCode2 = videoCode2;
        cfg.xResolution = xResolution;
        cfg.yResolution = yResolution;
        cfg.packetSize = packetSize;
        for (VideoCfg::ROI& r : cfg.roi) {
            r.width = xResolution;
            r.height = yResolution;
        }
        return cfg;
    }

    void fromRawData(unsigned char* data)
    {
        ::fromRawData(data, videoCode0);
        ::fromRawData(data, videoCode1);
        ::fromRawData(data, videoCode2);
        ::fromRawData(data, xResolution);
        ::fromRawData(data, yResolution);
        ::fromRawData(data, packetSize);
    }

    void toRawData(unsigned char* data) const
    {
        ::toRawData(videoCode0, data);
        ::toRawData(videoCode1, data);
        ::toRawData(videoCode2, data);
        ::toRawData(xResolution, data);
        ::toRawData(yResolution, data);
        ::toRawData(packetSize, data);
    }
};

}  // namespace osc
