#include "bodies/bodypose/BodyPoseError.h"

#include <gtest/gtest.h>

#include "testing/TestSupport.h"

using testsupport::LogCapture;
using testsupport::messageOf;

// BodyPoseError carries its message, line and file, is an Error, and writes
// nothing to the library logger; the plain Error of the solutions goes to
// "BodyPose" at error level.
TEST(BodyPoseErrorTest, LibraryErrorIsSilentPlainErrorIsLogged)
{
    LogCapture log("BodyPose");
    int line = 0;
    try {
        line = __LINE__ + 1;
        BODYPOSE_THROW("Rigid Body not initialized!");
    } catch (const Error& e) {
        EXPECT_NE(dynamic_cast<const BodyPoseError*>(&e), nullptr);
        EXPECT_EQ(messageOf(e), "Rigid Body not initialized!");
        EXPECT_NE(std::string(e.what()).find("(" + std::to_string(line) + ")"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("BodyPoseErrorTest.cpp"), std::string::npos);
        const BodyPoseError copy(dynamic_cast<const BodyPoseError&>(e));
        EXPECT_STREQ(copy.what(), e.what());
    }
    EXPECT_TRUE(log.events().empty());

    try {
        BODYPOSE_ERROR("target 3D idx passed as argument (" << 4 << ") is invalid");
    } catch (const BodyPoseError&) {
        ADD_FAILURE() << "plain Error expected";
    } catch (const Error& e) {
        EXPECT_EQ(messageOf(e), "target 3D idx passed as argument (4) is invalid");
    }
    ASSERT_EQ(log.events().size(), 1u);
    EXPECT_EQ(log.events()[0].first, 40000);
    EXPECT_NE(log.events()[0].second.find("target 3D idx passed as argument (4) is invalid"),
              std::string::npos);
}

namespace {

int g_composed = 0;
std::string composeName()
{
    ++g_composed;
    return "PoseComputer::getRms3D()";
}

void traced()
{
    BODYPOSE_TRACE(composeName());
}

}  // namespace

// The scope name is composed only when the logger takes trace events.
TEST(BodyPoseErrorTest, TraceComposesItsNameOnlyWhenEnabled)
{
    g_bodyPoseLogger.setLogLevel(log4cplus::INFO_LOG_LEVEL);
    g_composed = 0;
    traced();
    EXPECT_EQ(g_composed, 0);
    {
        LogCapture log("BodyPose");
        traced();
        EXPECT_EQ(g_composed, 1);
        EXPECT_TRUE(log.has(0, "Entering PoseComputer::getRms3D()."));
        EXPECT_TRUE(log.contains("Leaving PoseComputer::getRms3D()"));
    }
    g_bodyPoseLogger.setLogLevel(log4cplus::NOT_SET_LOG_LEVEL);
}
