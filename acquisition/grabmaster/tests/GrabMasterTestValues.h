/*
 * Helpers that let a test compare whole objects through their public getters, so that a failure
 * names the getter that differs. They nest: the parameter comparison calls the configuration
 * comparison for both cameras, which calls the on-the-fly comparison and, if a regulator is set,
 * the regulator comparison. Plain values use EXPECT, so one run reports all their differences.
 * ASSERT stands before values that may be absent; it leaves only the helper it is in, and the
 * caller goes on.
 */
#pragma once

// Field-by-field comparisons of the stored classes of the acquisition library.

#include <gtest/gtest.h>

#include "acquisition/grabmaster/CamVideoCfg.h"
#include "acquisition/grabmaster/CamVideoPrmsRegulator.h"
#include "acquisition/grabmaster/GrabParams.h"

namespace gmtest {

// Settings are compared even when both sides ignore them, so two objects that ignore the shutter
// still have to return the same stored shutter. A setting added to the class is covered only once
// its getter is added here.
inline void expectSameOnTheFly(const grabMaster::CamVideoCfgOnTheFly& a,
                               const grabMaster::CamVideoCfgOnTheFly& b)
{
    EXPECT_EQ(a.isFrameRateActivationIgnored(), b.isFrameRateActivationIgnored());
    EXPECT_EQ(a.isFrameRateEnabled(), b.isFrameRateEnabled());
    EXPECT_EQ(a.isFrameRateIgnored(), b.isFrameRateIgnored());
    EXPECT_EQ(a.getFrameRate(), b.getFrameRate());
    EXPECT_EQ(a.isShutterIgnored(), b.isShutterIgnored());
    EXPECT_EQ(a.getShutter(), b.getShutter());
    EXPECT_EQ(a.isGainIgnored(), b.isGainIgnored());
    EXPECT_EQ(a.getGain(), b.getGain());
    EXPECT_EQ(a.isBrightnessIgnored(), b.isBrightnessIgnored());
    EXPECT_EQ(a.getBrightness(), b.getBrightness());
    EXPECT_EQ(a.isTrigStatusIgnored(), b.isTrigStatusIgnored());
    EXPECT_EQ(a.getTrigStatus(), b.getTrigStatus());
    EXPECT_EQ(a.isTrigPolarityIgnored(), b.isTrigPolarityIgnored());
    EXPECT_EQ(a.getTrigPolarity(), b.getTrigPolarity());
    for (int i = 0; i < grabMaster::CamVideoCfgOnTheFly::NbStrobes; ++i) {
        // The index is streamed because the expression text in a failure message does not change
        // with i.
        EXPECT_EQ(a.isStrobeStatusIgnored(i), b.isStrobeStatusIgnored(i)) << i;
        EXPECT_EQ(a.getStrobeStatus(i), b.getStrobeStatus(i)) << i;
        EXPECT_EQ(a.getStrobePolarity(i), b.getStrobePolarity(i)) << i;
        EXPECT_EQ(a.getStrobeDelay(i), b.getStrobeDelay(i)) << i;
        EXPECT_EQ(a.getStrobeDuration(i), b.getStrobeDuration(i)) << i;
    }
    EXPECT_EQ(a.isAutoExposureIgnored(), b.isAutoExposureIgnored());
    EXPECT_EQ(a.isAutoExposureEnabled(), b.isAutoExposureEnabled());
    EXPECT_EQ(a.considerCfgReachedAfterFixedNbIter(), b.considerCfgReachedAfterFixedNbIter());
}

// The stored fields of two regulators (not their applier or state).
inline void expectSameRegulator(const grabMaster::CamVideoPrmsRegulator& a,
                                const grabMaster::CamVideoPrmsRegulator& b)
{
    EXPECT_EQ(a.getNbMaxIter(), b.getNbMaxIter());
    EXPECT_EQ(a.getShutterRange(), b.getShutterRange());
    EXPECT_EQ(a.getGainRange(), b.getGainRange());
    EXPECT_EQ(a.getCamShutterRange(), b.getCamShutterRange());
    EXPECT_EQ(a.getCamGainRange(), b.getCamGainRange());
}

inline void expectSameCfg(const grabMaster::CamVideoCfg& a, const grabMaster::CamVideoCfg& b)
{
    // The configuration passes here as its CamVideoCfgOnTheFly part; the lines below add what the
    // full configuration holds beyond it.
    expectSameOnTheFly(a, b);
    EXPECT_EQ(a.isROIOffsetIgnored(), b.isROIOffsetIgnored());
    EXPECT_EQ(a.xOffset(), b.xOffset());
    EXPECT_EQ(a.yOffset(), b.yOffset());
    EXPECT_EQ(a.isROISizeIgnored(), b.isROISizeIgnored());
    EXPECT_EQ(a.xSz(), b.xSz());
    EXPECT_EQ(a.ySz(), b.ySz());
    EXPECT_EQ(a.isPacketSzIgnored(), b.isPacketSzIgnored());
    EXPECT_EQ(a.getPacketSz(), b.getPacketSz());
    // Must stop here if only one side has a regulator, because both pointers are dereferenced
    // below. Once the flags are equal, testing a alone is enough.
    ASSERT_EQ(a.isRegulatorSet(), b.isRegulatorSet());
    if (a.isRegulatorSet()) {
        // Compares contents, not addresses, so a regulator created by loading can equal the one
        // that was saved.
        expectSameRegulator(*a.getRegulator(), *b.getRegulator());
    }
}

inline void expectSameParams(const grabMaster::GrabParams& a, const grabMaster::GrabParams& b)
{
    EXPECT_EQ(a.getId(), b.getId());
    expectSameCfg(a.camVideoCfg(su::Camera0), b.camVideoCfg(su::Camera0));
    expectSameCfg(a.camVideoCfg(su::Camera1), b.camVideoCfg(su::Camera1));
    EXPECT_EQ(a.isSensorIntrinsicTrigSignalUsed(), b.isSensorIntrinsicTrigSignalUsed());
    EXPECT_EQ(a.isFlashPulseWidthIgnored(), b.isFlashPulseWidthIgnored());
    EXPECT_EQ(a.getFlashPulseWidth(), b.getFlashPulseWidth());
    EXPECT_EQ(a.getGrabStatus(), b.getGrabStatus());
    EXPECT_EQ(a.getShotMode(), b.getShotMode());
    // getElapsedTime raises while no time is set, so the flags must agree before either value is
    // read. Two objects without a time count as equal here.
    ASSERT_EQ(a.isElapsedTimeAvailable(), b.isElapsedTimeAvailable());
    if (a.isElapsedTimeAvailable()) {
        EXPECT_EQ(a.getElapsedTime(), b.getElapsedTime());
    }
    EXPECT_EQ(a.isAcqTimeoutIgnored(), b.isAcqTimeoutIgnored());
    EXPECT_EQ(a.getAcqTimeout(), b.getAcqTimeout());
    EXPECT_EQ(a.getNbImgForMean(), b.getNbImgForMean());
}

}  // namespace gmtest
