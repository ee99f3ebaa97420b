/*
 * Builds calibrations from a single number and reads them back through the out-parameters of
 * ProbeTipCalib. calibAt puts the number in the position and calibX recovers it, while
 * expectSameTip uses calibValues to compare all six coordinates.
 */
#pragma once

// Values and checks shared by the tests of the tip records and databases.

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "frame/TipDB.h"

namespace tiptest {

// The local time of t, whole seconds.
inline boost::posix_time::ptime localSecond(std::time_t t)
{
    std::tm local{};
    ::localtime_r(&t, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 100 and 0 mean January 2000.
    return boost::posix_time::ptime(
        boost::gregorian::date(static_cast<unsigned short>(local.tm_year + 1900),
                               static_cast<unsigned short>(local.tm_mon + 1),
                               static_cast<unsigned short>(local.tm_mday)),
        boost::posix_time::time_duration(local.tm_hour, local.tm_min, local.tm_sec));
}

// A calibration at (x, x + 1, x + 2) toward (0, 0.6, 0.8), dated now.
inline ProbeTipCalib calibAt(double x)
{
    const double coord[3] = {x, x + 1.0, x + 2.0};
    // A unit vector, since 0.36 + 0.64 = 1.
    const double dir[3] = {0.0, 0.6, 0.8};
    return ProbeTipCalib(coord, dir);
}

inline double calibX(const ProbeTipCalib& c)
{
    double x, y, z;
    c.coord(x, y, z);
    return x;
}

// Position then direction.
inline std::vector<double> calibValues(const ProbeTipCalib& c)
{
    std::vector<double> v(6);
    c.coord(v[0], v[1], v[2]);
    c.dir(v[3], v[4], v[5]);
    return v;
}

inline void expectSameTip(const ProbeTip& expected, const ProbeTip& actual,
                          const std::vector<std::string>& fronts)
{
    EXPECT_EQ(expected.getName(), actual.getName());
    EXPECT_EQ(expected.getDiameter(), actual.getDiameter());
    EXPECT_EQ(expected.getBended(), actual.getBended());
    for (const auto& front : fronts) {
        // Stops at a mismatch, because getCalib below raises for a frontage without a calibration.
        // Frontages not listed in fronts are not compared.
        ASSERT_EQ(expected.isCalibrated(front), actual.isCalibrated(front)) << front;
        if (!expected.isCalibrated(front)) continue;
        const ProbeTipCalib e = expected.getCalib(front), a = actual.getCalib(front);
        EXPECT_EQ(calibValues(e), calibValues(a)) << front;
        EXPECT_EQ(e.calibDate(), a.calibDate()) << front;
    }
}

}  // namespace tiptest
