/*
 * Checks that RODGAUGE_THROW logs on the library logger, that a copied error keeps its text, and
 * that the logger names keep their spelling.
 */
#include "scalebar/RodGaugeError.h"

#include <gtest/gtest.h>
#include <log4cplus/logger.h>

#include "testing/TestSupport.h"

TEST(RodGaugeError, IsLoggedOnTheLibraryLoggerAndCopiesAsItself)
{
    testsupport::LogCapture log("RodGauge");
    EXPECT_EQ(sbc::g_rodGaugeLogger.getName(), "RodGauge");
    try {
        RODGAUGE_THROW("Set ScaleBar before use");
    } catch (const sbc::RodGaugeError& e) {
        const sbc::RodGaugeError copy(e);
        EXPECT_STREQ(copy.what(), e.what());
        EXPECT_EQ(testsupport::messageOf(copy), "Set ScaleBar before use");
    }
    // One event in all: copying the exception logs nothing more.
    ASSERT_EQ(log.events().size(), 1u);
    // 40000 is the ERROR level of log4cplus.
    EXPECT_EQ(log.events()[0].first, 40000);
    EXPECT_NE(log.events()[0].second.find("Set ScaleBar before use"), std::string::npos);
    EXPECT_STREQ(sbc::kDataLogName, "RodGauge.RodGaugeServer.2DData");
    EXPECT_STREQ(sbc::kCalibStatusName, "RodGauge.RodGaugeServer.CalibStatus");
}
