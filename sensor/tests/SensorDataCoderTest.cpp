/*
 * Checks the state and rules that SensorDataV2Coder takes from its base: starting values, when a
 * data handler may be replaced, how an error travels from the handler to the callback, and which
 * default residual meshes are kept. OpenCoder makes the inherited counters and the map of defaults
 * public, so a test can set or read them without starting a transfer. FailingHandler and
 * ErrorCount stand at the two ends of the error path, one producing a failure and the other
 * counting the reports.
 */
#include "sensor/SensorDataCoder.h"

#include <log4cplus/loglevel.h>

#include "correction/residual_mesh/RegularMesh.h"
#include "sensor/SensorDataV2Coder.h"
#include "testing/MemoryDataHandler.h"
#include "testing/MeshTestValues.h"

namespace {

using testsupport::LogCapture;
using testsupport::raises;

// The base's state as a derived coder sees it.
class OpenCoder : public talvik::SensorDataV2Coder {
public:
    using SensorDataCoder::_defaultResiduals;
    using SensorDataCoder::_nNextReadAction;
    using SensorDataCoder::_nReadsOngoing;
    using SensorDataCoder::_nWritesOngoing;
};

struct ErrorCount : SensorDataCoderCB {
    int errors = 0;
    void onError() override { ++errors; }
};

// fail() puts the handler into an error state directly, so no read or write has to go wrong first.
class FailingHandler : public testsupport::MemoryDataHandler {
public:
    void fail(DHError e) { setError(e); }
};

// Mesh values are scale * (u + v), so meshes of different scale differ: at u = 10, v = 20, scale 1
// gives 30 and scale 2 gives 60.
boost::shared_ptr<rc::RegularMesh> meshOf(double scale)
{
    const std::shared_ptr<rc::RegularMesh> m = testsupport::fieldMesh(
        100, 80, 3, 3, [scale](double u, double v) { return scale * (u + v); });
    return testsupport::boostMesh(m);
}

TEST(SensorDataCoder, FreshState)
{
    const OpenCoder c;
    EXPECT_EQ(c.getError(), SensorDataCoder::DCE_None);
    EXPECT_EQ(c.getInputVersion(), 0xFFFFFFFFu);
    EXPECT_EQ(c.getOutputVersion(), 9u);
    EXPECT_FALSE(c.isLastAccessUpdatedOnRead());
    EXPECT_FALSE(c.wereResidualLoaded());
    EXPECT_FALSE(c.getCB());
    EXPECT_FALSE(c.getDataHandler());
}

TEST(SensorDataCoder, SetDataHandlerRefusesWhileBusy)
{
    struct Case {
        std::uint32_t OpenCoder::*counter;
        const char* message;
    };
    const boost::shared_ptr<DataHandler> h(new testsupport::MemoryDataHandler);
    // Each case raises one counter on a new coder, so the message shows which of the three checks
    // refused the handler.
    for (const Case& c :
         {Case{&OpenCoder::_nWritesOngoing, "SensorDataCoder::setDataHandler write ongoing"},
          Case{&OpenCoder::_nReadsOngoing, "SensorDataCoder::setDataHandler read ongoing"},
          Case{&OpenCoder::_nNextReadAction,
               "SensorDataCoder::setDataHandler read action programmed"}}) {
        OpenCoder coder;
        coder.*c.counter = 1;
        EXPECT_TRUE(raises([&] { coder.setDataHandler(h); }, c.message));
        EXPECT_FALSE(coder.getDataHandler());
    }
    OpenCoder idle;
    idle.setDataHandler(h);
    EXPECT_EQ(idle.getDataHandler(), h);
}

TEST(SensorDataCoder, OnErrorTakesTheHandlerFailureAndTellsTheCallbacks)
{
    boost::shared_ptr<FailingHandler> h(new FailingHandler);
    OpenCoder coder;
    coder.setDataHandler(h);
    boost::shared_ptr<ErrorCount> cb(new ErrorCount);
    coder.setCB(cb);
    coder.onError();
    // The handler has no error yet, so the coder's own error stays DCE_None, but the callback is
    // told all the same. That is why the count below is 2, not 1.
    EXPECT_EQ(coder.getError(), SensorDataCoder::DCE_None);
    h->fail(DataHandler::DHE_Failed);
    coder.onError();
    EXPECT_EQ(coder.getError(), SensorDataCoder::DCE_HandlerFailed);
    EXPECT_EQ(cb->errors, 2);
    coder.clearCB();
    LogCapture log("Sensor");
    coder.onError();
    EXPECT_TRUE(log.has(log4cplus::WARN_LOG_LEVEL, "SensorDataCoder::onError() no CB defined"));
}

TEST(SensorDataCoder, DefaultResidualsKeepTheFirstEntry)
{
    OpenCoder coder;
    const su::CamGUID guid(5, 6);
    const auto u1 = meshOf(1), v1 = meshOf(2);
    coder.setDefaultResiduals(guid, u1, v1);
    // Same key as the call before: the new pair is dropped, not swapped in.
    coder.setDefaultResiduals(guid, meshOf(3), meshOf(4));
    ASSERT_EQ(coder._defaultResiduals.size(), 1u);
    EXPECT_EQ(coder._defaultResiduals.at(guid).getResidualMeshU(), u1);  // shared, not copied
    EXPECT_EQ(coder._defaultResiduals.at(guid).getResidualMeshV(), v1);
}

TEST(SensorDataCoder, DefaultResidualsFromFiles)
{
    testsupport::TempDir dir;
    meshOf(1)->save(dir / "u.rgm");
    meshOf(2)->save(dir / "v.rgm");
    testsupport::writeFile(dir / "bad.rgm", "not a mesh");
    OpenCoder coder;
    LogCapture log("Sensor");
    // One missing file of the two is enough to store nothing, and it is logged as information
    // only. A file that exists but cannot be parsed is logged as an error.
    coder.setDefaultResiduals(su::CamGUID(1, 0), dir / "u.rgm", dir / "missing.rgm");
    EXPECT_TRUE(log.has(
        log4cplus::INFO_LOG_LEVEL,
        "Residuals files do not exist " + (dir / "u.rgm") + " and " + (dir / "missing.rgm")));
    coder.setDefaultResiduals(su::CamGUID(1, 0), dir / "u.rgm", dir / "bad.rgm");
    EXPECT_TRUE(
        log.has(log4cplus::ERROR_LOG_LEVEL,
                "Error loading Residuals for " + (dir / "u.rgm") + " and " + (dir / "bad.rgm")));
    EXPECT_TRUE(coder._defaultResiduals.empty());
    // The same id as in the two failed calls. As the first entry for an id is kept, this load
    // takes effect only because they left the map empty.
    coder.setDefaultResiduals(su::CamGUID(1, 0), dir / "u.rgm", dir / "v.rgm");
    ASSERT_EQ(coder._defaultResiduals.size(), 1u);
    const CamData& entry = coder._defaultResiduals.begin()->second;
    // These meshes went through files, so content is compared here, not pointers.
    EXPECT_TRUE(*entry.getResidualMeshU() == *meshOf(1));
    EXPECT_TRUE(*entry.getResidualMeshV() == *meshOf(2));
}

}  // namespace
