/*
 * Builds filled records of the current and the old stored-data format and compares two records of
 * the same format item by item. The builders go through the setters with values from ramp, date
 * and videoCfg. The comparisons first match which items are initialised, then read the items that
 * the first record holds through the getters and hand them to the small helpers for vectors, dates
 * and video settings. streamOf turns either kind of record into its bytes. Functions are inline or
 * templates, so several test sources can include the header.
 */
#pragma once

// Records with every item set to distinct values, and comparisons through the
// public getters, for the stored-data tests.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "library/processing/math/Vector.h"
#include "serial/BaseStoredData.h"
#include "serial/BaseStoredDataOld.h"

namespace samples {

using Rec = osc::BaseStoredData;
using Old = osc::BaseStoredDataOld;

// n values start, start + step, ...
inline Vector ramp(int n, double start, double step = 1.0)
{
    // Values are computed from the index instead of being summed up, so rounding errors do not
    // accumulate. ramp(4, 0.25, 0.5) gives 0.25, 0.75, 1.25, 1.75.
    Vector v(n);
    for (int i = 0; i < n; ++i) v[i] = start + step * i;
    return v;
}

inline osc::Date date(int day, int month, int year, int hour, int minute)
{
    // The arguments are narrowed without a check: the year must fit 16 bits and the other parts 8.
    // The order is day first, so date(25, 12, 2009, 14, 37) is 25 December 2009, 14:37.
    osc::Date d;
    d.day = static_cast<unsigned char>(day);
    d.month = static_cast<unsigned char>(month);
    d.year = static_cast<unsigned short>(year);
    d.hour = static_cast<unsigned char>(hour);
    d.minute = static_cast<unsigned char>(minute);
    return d;
}

inline osc::VideoCfg videoCfg()
{
    // Members of the same kind get different values, such as 0.0067 and 0.0068 for the pixel
    // sizes, so two that are swapped in storage show up in the comparison.
    osc::VideoCfg cfg;
    cfg.videoCode0 = 4;
    cfg.videoCode1 = 5;
    cfg.videoCode2 = 6;
    cfg.xResolution = 1280;
    cfg.yResolution = 1024;
    cfg.pixelWidth = 0.0067;
    cfg.pixelHeight = 0.0068;
    cfg.packetSize = 3840;
    // Filled by position, so these lines depend on the order in which the region's members are
    // declared.
    cfg.roi[0] = {7, 9, 1200, 1000};
    cfg.roi[1] = {100, 50, 1100, 900};
    return cfg;
}

// Every item initialised, every value distinct.
inline Rec fullRecord()
{
    Rec r;
    r.setVersionId(5);
    r.setHdwVersion(1, 0x2A);
    // The bytes within each half differ, so a wrong byte order or exchanged halves cannot pass:
    // 0x11223344 reversed would read 0x44332211.
    r.setCamGUID(0x11223344u, 0x55667788u, Rec::Cam0);
    r.setCamGUID(0x99AABBCCu, 0xDDEEFF00u, Rec::Cam1);
    r.setCamsVideoCfg(videoCfg());
    r.setFlag(Rec::Flag0, true);
    r.setTemperatureCorrectionParams(ramp(4, 0.25, 0.5));
    for (int c = 0; c < 2; ++c)
        for (int m = 0; m < 2; ++m) {
            const auto cam = Rec::CameraId(c);
            const auto mode = Rec::CameraMode(m);
            // Gives each camera and mode its own hundred: 100 and 200 for camera 0, 300 and 400
            // for camera 1. For the first pair the factory values run from 100.5 to 114.5, the
            // user values are 140.25 and 141.25, and the CCD values rise from -100 to -98.875, so
            // a block read from the wrong place is recognisable by its numbers.
            const double base = 100.0 * (1 + c * 2 + m);
            r.setFactoryCamParams(ramp(15, base + 0.5), cam, mode);
            r.setUserCamParams(ramp(2, base + 40.25), cam, mode);
            r.setCamCCDTempCorrectionParams(ramp(10, -base, 0.125), cam, mode);
        }
    // Filters belong to a camera and not to a mode, so they are set outside the loop.
    r.setCamFilterParams(ramp(5, 11.0, 2.0), Rec::Cam0);
    r.setCamFilterParams(ramp(5, 21.0, 3.0), Rec::Cam1);
    // The four transformations start at 0.1, 1.1, 2.1 and 3.1. Their flags are true, false, false,
    // true, so neither the factory or user choice nor the mode alone predicts the flag, and mixing
    // up either one is noticed.
    r.setFactoryRigidTransfoParams(ramp(6, 0.1, 0.1), date(25, 12, 2009, 14, 37), 21.5, 22.5, true,
                                   Rec::IR);
    r.setFactoryRigidTransfoParams(ramp(6, 1.1, 0.1), date(2, 3, 2010, 4, 5), 23.5, 24.5, false,
                                   Rec::Vis);
    r.setUserRigidTransfoParams(ramp(6, 2.1, 0.1), date(6, 7, 2011, 8, 9), 25.5, 26.5, false,
                                Rec::IR);
    r.setUserRigidTransfoParams(ramp(6, 3.1, 0.1), date(10, 11, 2012, 12, 13), 27.5, 28.5, true,
                                Rec::Vis);
    r.setUserCalibVolumeParams(ramp(10, -500.0, 111.0));
    return r;
}

inline void expectSameValues(const Vector& a, const Vector& b, const std::string& what)
{
    // The loop indexes b with a's size, so the sizes must agree first. A fatal check returns from
    // this helper only; the calling comparison goes on with its next item.
    ASSERT_EQ(a.getSize(), b.getSize()) << what;
    // Compares bit patterns, which is stricter than == for stored data: 0.0 and -0.0 count as
    // different, while two NaNs with the same bits count as equal.
    for (int i = 0; i < a.getSize(); ++i)
        EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof(double)), 0)
            << what << " [" << i << "] " << a[i] << " != " << b[i];
}

inline void expectSameDate(const osc::Date& a, const osc::Date& b, const std::string& what)
{
    // Compared member by member, so padding bytes do not matter and each differing part is
    // reported by itself.
    EXPECT_EQ(a.day, b.day) << what;
    EXPECT_EQ(a.month, b.month) << what;
    EXPECT_EQ(a.year, b.year) << what;
    EXPECT_EQ(a.hour, b.hour) << what;
    EXPECT_EQ(a.minute, b.minute) << what;
}

inline void expectSameVideoCfg(const osc::VideoCfg& a, const osc::VideoCfg& b)
{
    EXPECT_EQ(a.videoCode0, b.videoCode0);
    EXPECT_EQ(a.videoCode1, b.videoCode1);
    EXPECT_EQ(a.videoCode2, b.videoCode2);
    EXPECT_EQ(a.xResolution, b.xResolution);
    EXPECT_EQ(a.yResolution, b.yResolution);
    // Exact comparison of doubles: the pixel sizes must come through storage without any rounding.
    EXPECT_EQ(a.pixelWidth, b.pixelWidth);
    EXPECT_EQ(a.pixelHeight, b.pixelHeight);
    EXPECT_EQ(a.packetSize, b.packetSize);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(a.roi[c].xStart, b.roi[c].xStart) << c;
        EXPECT_EQ(a.roi[c].yStart, b.roi[c].yStart) << c;
        EXPECT_EQ(a.roi[c].width, b.roi[c].width) << c;
        EXPECT_EQ(a.roi[c].height, b.roi[c].height) << c;
    }
}

// Same items initialised, same values in each (through the typed getters).
inline void expectSameRecord(const Rec& a, const Rec& b)
{
    // Covers each item number below TypeSz, so an item initialised in only one of the records is
    // reported even though its values are not compared.
    for (int t = osc::VersionId; t < osc::TypeSz; ++t)
        EXPECT_EQ(a.isInitialized(osc::BaseDataType(t)), b.isInitialized(osc::BaseDataType(t)))
            << "item " << t;
    // Asks only a. Items where b differs have already been reported by the loop above.
    const auto has = [&](osc::BaseDataType t) { return a.isInitialized(t); };
    if (has(osc::VersionId)) {
        EXPECT_EQ(a.getVersionId(), b.getVersionId());
    }
    if (has(osc::ProductHardwareId)) {
        unsigned char pa = 0, pb = 0;
        unsigned short ha = 0, hb = 0;
        a.getHdwVersion(pa, ha);
        b.getHdwVersion(pb, hb);
        EXPECT_EQ(pa, pb);
        EXPECT_EQ(ha, hb);
    }
    if (has(osc::CamGUIDs))
        for (int c = 0; c < 2; ++c) {
            uint32_t fa = 0, sa = 0, fb = 0, sb = 0;
            a.getCamGUID(fa, sa, Rec::CameraId(c));
            b.getCamGUID(fb, sb, Rec::CameraId(c));
            EXPECT_EQ(fa, fb) << c;
            EXPECT_EQ(sa, sb) << c;
        }
    if (has(osc::CamsVideoCfg)) {
        osc::VideoCfg va, vb;
        a.getCamsVideoCfg(va);
        b.getCamsVideoCfg(vb);
        expectSameVideoCfg(va, vb);
    }
    if (has(osc::BaseFlags)) {
        EXPECT_EQ(a.getFlag(Rec::Flag0), b.getFlag(Rec::Flag0));
    }
    // Shared by the vector checks below; both getters of a pair must fill them before each
    // comparison.
    Vector va, vb;
    if (has(osc::TemperatureCorrection)) {
        a.getTemperatureCorrectionParams(va);
        b.getTemperatureCorrectionParams(vb);
        expectSameValues(va, vb, "temperature correction");
    }
    for (int c = 0; c < 2; ++c)
        for (int m = 0; m < 2; ++m) {
            const auto cam = Rec::CameraId(c);
            const auto mode = Rec::CameraMode(m);
            const std::string what = " camera " + std::to_string(c) + " mode " + std::to_string(m);
            // Factory and user items are numbered with the mode varying fastest: camera 0 has
            // offsets 0 and 1, camera 1 has 2 and 3.
            if (has(osc::BaseDataType(osc::FactoryCam0IR + c * 2 + m))) {
                a.getFactoryCamParams(va, cam, mode);
                b.getFactoryCamParams(vb, cam, mode);
                expectSameValues(va, vb, "factory" + what);
            }
            if (has(osc::BaseDataType(osc::UserCam0IR + c * 2 + m))) {
                a.getUserCamParams(va, cam, mode);
                b.getUserCamParams(vb, cam, mode);
                expectSameValues(va, vb, "user" + what);
            }
            // Here the camera varies fastest, unlike the two items above: camera 1 in mode 0 is
            // offset 1 and camera 0 in mode 1 is offset 2. With the other formula the flag of one
            // item would guard the values of another.
            if (has(osc::BaseDataType(osc::Cam0IRCCDTempCorrection + c + 2 * m))) {
                a.getCamCCDTempCorrectionParams(va, cam, mode);
                b.getCamCCDTempCorrectionParams(vb, cam, mode);
                expectSameValues(va, vb, "CCD" + what);
            }
        }
    for (int c = 0; c < 2; ++c)
        if (has(osc::BaseDataType(osc::Cam0Filter + c))) {
            a.getCamFilterParams(va, Rec::CameraId(c));
            b.getCamFilterParams(vb, Rec::CameraId(c));
            expectSameValues(va, vb, "filter " + std::to_string(c));
        }
    for (int factory = 0; factory < 2; ++factory)
        for (int m = 0; m < 2; ++m) {
            // The outer loop runs over user (0) and factory (1) transformations, and the mode is
            // added to the first item of the chosen kind.
            const auto item = factory ? osc::BaseDataType(osc::FactoryRigidTransfoIR + m)
                                      : osc::BaseDataType(osc::UserRigidTransfoIR + m);
            if (!has(item)) continue;
            osc::Date da, db;
            double a0 = 0, a1 = 0, b0 = 0, b1 = 0;
            bool ca = false, cb = false;
            if (factory) {
                a.getFactoryRigidTransfoParams(va, da, a0, a1, ca, Rec::CameraMode(m));
                b.getFactoryRigidTransfoParams(vb, db, b0, b1, cb, Rec::CameraMode(m));
            } else {
                a.getUserRigidTransfoParams(va, da, a0, a1, ca, Rec::CameraMode(m));
                b.getUserRigidTransfoParams(vb, db, b0, b1, cb, Rec::CameraMode(m));
            }
            // The label names the kind and the mode, since the same checks run for up to four
            // items.
            const std::string what = (factory ? "factory tx " : "user tx ") + std::to_string(m);
            expectSameValues(va, vb, what);
            expectSameDate(da, db, what);
            EXPECT_EQ(a0, b0) << what;
            EXPECT_EQ(a1, b1) << what;
            EXPECT_EQ(ca, cb) << what;
        }
    if (has(osc::CalibVolume)) {
        a.getUserCalibVolumeParams(va);
        b.getUserCalibVolumeParams(vb);
        expectSameValues(va, vb, "calibration volume");
    }
    // Checked for equality, not for false, so two records that are both marked corrupted still
    // match.
    EXPECT_EQ(a.areLoadedDataCorrupted(), b.areLoadedDataCorrupted());
}

template <class R>
std::string streamOf(const R& record)
{
    // Uses the record's own output operator, so it works for each type that has one. The result
    // may contain zero bytes; its length is size(), not the position of the first zero.
    std::ostringstream os(std::ios::binary);
    os << record;
    return os.str();
}

// Every old item initialised, every value distinct.
inline Old fullOldRecord()
{
    Old r;
    r.setVersionId(3);
    // One call per camera supplies what expectSameOldRecord reads back through three getters: the
    // IR values, the Vis values and the two halves of the GUID.
    r.setCam0Params(ramp(30, 1000.5), 0x01020304u, 0x05060708u);
    r.setCam1Params(ramp(30, 2000.5), 0x090A0B0Cu, 0x0D0E0F10u);
    // Falls from 0.5 to -0.75, so zero and negative values are stored as well.
    r.setRigidTransfoParams(ramp(6, 0.5, -0.25));
    r.setLastCalibRTDate(date(25, 12, 2009, 14, 37));
    r.setRigidTransfoCorrectionParams(ramp(18, -9.0, 0.75));
    r.setTemperatureCorrectionParams(ramp(5, 20.5, 0.01));
    // The old configuration is filled and compared in these six members only; pixel sizes and
    // regions appear just in the current format's samples.
    osc::VideoCfgOld cfg;
    cfg.videoCode0 = 7;
    cfg.videoCode1 = 8;
    cfg.videoCode2 = 9;
    cfg.xResolution = 1024;
    cfg.yResolution = 768;
    cfg.packetSize = 2048;
    r.setCamsVideoCfg(cfg);
    r.setCalibVolumeParams(ramp(10, -300.0, 65.0));
    r.setCam0FilterParams(ramp(5, 1.0));
    r.setCam1FilterParams(ramp(5, 6.0));
    return r;
}

// Same flags and values, through the getters; the old getters are not const.
inline void expectSameOldRecord(Old a, Old b)
{
    // The upper bound is included because it names the last item, whereas TypeSz in the loop for
    // current records lies one past the end.
    for (int t = osc::AllDataOld; t <= osc::Cam1FilterOld; ++t)
        EXPECT_EQ(a.isInitialized(osc::BaseDataTypeOld(t)),
                  b.isInitialized(osc::BaseDataTypeOld(t)))
            << "old item " << t;
    const auto has = [&](osc::BaseDataTypeOld t) { return a.isInitialized(t); };
    Vector va, vb;
    // Handles the items whose getter fills one Vector; get is a pointer to that member function
    // and is called on both copies. GUIDs, the date and the video settings have other signatures
    // and are compared separately below.
    const auto same = [&](osc::BaseDataTypeOld t, void (Old::*get)(Vector&), const char* what) {
        if (!has(t)) return;
        (a.*get)(va);
        (b.*get)(vb);
        expectSameValues(va, vb, what);
    };
    if (has(osc::VersionIdOld)) {
        EXPECT_EQ(a.getVersionId(), b.getVersionId());
    }
    same(osc::Cam0IROld, &Old::getCam0IRParams, "cam 0 IR");
    same(osc::Cam0VisOld, &Old::getCam0VisParams, "cam 0 Vis");
    same(osc::Cam1IROld, &Old::getCam1IRParams, "cam 1 IR");
    same(osc::Cam1VisOld, &Old::getCam1VisParams, "cam 1 Vis");
    same(osc::RigidTransfoOld, &Old::getRigidTransfoParams, "rigid transformation");
    same(osc::RigidTransfoCorrectionOld, &Old::getRigidTransfoCorrectionParams, "correction");
    same(osc::TemperatureCorrectionOld, &Old::getTemperatureCorrectionParams, "temperature");
    same(osc::CalibVolumeOld, &Old::getCalibVolumeParams, "volume");
    same(osc::Cam0FilterOld, &Old::getCam0FilterParams, "filter 0");
    same(osc::Cam1FilterOld, &Old::getCam1FilterParams, "filter 1");
    uint32_t fa = 0, sa = 0, fb = 0, sb = 0;
    if (has(osc::Cam0GUIDOld)) {
        a.getCam0GUID(fa, sa);
        b.getCam0GUID(fb, sb);
        EXPECT_EQ(fa, fb);
        EXPECT_EQ(sa, sb);
    }
    if (has(osc::Cam1GUIDOld)) {
        a.getCam1GUID(fa, sa);
        b.getCam1GUID(fb, sb);
        EXPECT_EQ(fa, fb);
        EXPECT_EQ(sa, sb);
    }
    if (has(osc::LastCalibRTDateOld)) {
        osc::Date da, db;
        a.getLastCalibRTDate(da);
        b.getLastCalibRTDate(db);
        expectSameDate(da, db, "old date");
    }
    if (has(osc::CamsVideoCfgOld)) {
        osc::VideoCfgOld ca, cb;
        a.getCamsVideoCfg(ca);
        b.getCamsVideoCfg(cb);
        EXPECT_EQ(ca.videoCode0, cb.videoCode0);
        EXPECT_EQ(ca.videoCode1, cb.videoCode1);
        EXPECT_EQ(ca.videoCode2, cb.videoCode2);
        EXPECT_EQ(ca.xResolution, cb.xResolution);
        EXPECT_EQ(ca.yResolution, cb.yResolution);
        EXPECT_EQ(ca.packetSize, cb.packetSize);
    }
}

}  // namespace samples
