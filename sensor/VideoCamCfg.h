/*
 * Keeps one camera's video settings as plain values, each with a setter that stores it and a
 * getter that returns it. No setter checks its value or touches another field, so agreement
 * between them, such as a region of interest that fits the resolution, is up to the caller.
 */
#pragma once

#include <cstdint>

// Video configuration of one camera as stored with that camera's data:
// resolution and region of interest in pixels, pixel size, IEEE-1394 packet
// sizes (single bus: both cameras share one bus).
class VideoCamCfg {
public:
    static constexpr unsigned int _nClassVersion = 2;

    // A new object holds zero in every field, its version included. It does not take
    // _nClassVersion by itself, so code that wants version 2 has to set it.
    VideoCamCfg() = default;

    void setVersion(unsigned int v) { _nVersion = v; }
    unsigned int getVersion() const { return _nVersion; }
    void setPacketSizeSingle(unsigned short v) { _nPacketSizeSingle = v; }
    unsigned short getPacketSizeSingle() const { return _nPacketSizeSingle; }
    // Both packet sizes are kept side by side and the class does not choose between them, so the
    // user has to know whether the cameras share a bus.
    void setPacketSizeDual(unsigned short v) { _nPacketSizeDual = v; }
    unsigned short getPacketSizeDual() const { return _nPacketSizeDual; }
    void setXResolution(unsigned short v) { _nXResolution = v; }
    unsigned short getXResolution() const { return _nXResolution; }
    void setYResolution(unsigned short v) { _nYResolution = v; }
    unsigned short getYResolution() const { return _nYResolution; }
    void setPixelWidth(double v) { _dPixelWidth = v; }
    double getPixelWidth() const { return _dPixelWidth; }
    void setPixelHeight(double v) { _dPixelHeight = v; }
    double getPixelHeight() const { return _dPixelHeight; }
    void setROIXStart(unsigned short v) { _nROIXStart = v; }
    unsigned short getROIXStart() const { return _nROIXStart; }
    void setROIYStart(unsigned short v) { _nROIYStart = v; }
    unsigned short getROIYStart() const { return _nROIYStart; }
    void setROIWidth(unsigned short v) { _nROIWidth = v; }
    unsigned short getROIWidth() const { return _nROIWidth; }
    void setROIHeight(unsigned short v) { _nROIHeight = v; }
    unsigned short getROIHeight() const { return _nROIHeight; }

private:
    std::uint32_t _nVersion = 0;
    std::uint16_t _nPacketSizeSingle = 0;
    std::uint16_t _nPacketSizeDual = 0;
    std::uint16_t _nXResolution = 0;
    std::uint16_t _nYResolution = 0;
    double _dPixelWidth = 0.0;
    double _dPixelHeight = 0.0;
    std::uint16_t _nROIXStart = 0;
    std::uint16_t _nROIYStart = 0;
    std::uint16_t _nROIWidth = 0;
    std::uint16_t _nROIHeight = 0;
};
