#pragma once

#include "serial/RawData.h"

namespace osc {

// Video configuration of both cameras as the base unit stores it. Sizes and
// region-of-interest bounds are in full-image pixels.
struct VideoCfg {
    static constexpr unsigned short _nClassVersion = 2;

    // Region read out of one camera.
    struct ROI {
        unsigned short xStart = 0;
        unsigned short yStart = 0;
        unsigned short width = 0;
        unsigned short height = 0;
    };

    unsigned char videoCode0 = 0;
    unsigned char videoCode1 = 0;
    unsigned char videoCode2 = 0;
    unsigned short xResolution = 0;
    unsigned short yResolution = 0;
    double pixelWidth = 0.0;
    double pixelHeight = 0.0;
    unsigned short packetSize = 0;
    ROI roi[2];  // by camera

    // 41 bytes: codes, resolutions, packet size, both regions, pixel sizes.
    void fromRawData(unsigned char* data)
    {
        ::fromRawData(data, videoCode0);
        ::fromRawData(data, videoCode1);
        ::fromRawData(data, videoCode2);
        ::fromRawData(data, xResolution);
        ::fromRawData(data, yResolution);
        ::fromRawData(data, packetSize);
        for (ROI& r : roi) {
            ::fromRawData(data, r.xStart);
            ::fromRawData(data, r.yStart);
            ::fromRawData(data, r.width);
            ::fromRawData(data, r.height);
        }
        ::fromRawData(data, pixelWidth);
        ::fromRawData(data, pixelHeight);
    }

    void toRawData(unsigned char* data) const
    {
        ::toRawData(videoCode0, data);
        ::toRawData(videoCode1, data);
        ::toRawData(videoCode2, data);
        ::toRawData(xResolution, data);
        ::toRawData(yResolution, data);
        ::toRawData(packetSize, data);
        for (const ROI& r : roi) {
            ::toRawData(r.xStart, data);
            ::toRawData(r.yStart, data);
            ::toRawData(r.width, data);
            ::toRawData(r.height, data);
        }
        ::toRawData(pixelWidth, data);
        ::toRawData(pixelHeight, data);
    }
};

}  // namespace osc
