#include "sensor/StereoSensorDataV2Coder.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include "cameras/FlyCapCamera.h"
#include "correction/residual_mesh/RegularMesh.h"
#include "testing/CamSimTestSupport.h"
#include "testing/MemoryDataHandler.h"
#include "testing/MeshTestValues.h"

namespace {

using boost::posix_time::time_from_string;
using talvik::StereoSensorDataV2Coder;
using testsupport::MemoryDataHandler;

struct Results : SensorDataCoderCB {
    std::vector<std::pair<char, bool>> events;
    void onAllRed(bool ok) override { events.emplace_back('r', ok); }
    void onSaved(bool ok) override { events.emplace_back('s', ok); }
};

boost::shared_ptr<rc::RegularMesh> meshOf(double scale, std::uint32_t cols = 5)
{
    const std::shared_ptr<rc::RegularMesh> m = testsupport::fieldMesh(
        1280, 960, cols, 4, [scale](double u, double v) { return scale * (u + 2 * v) / 1280; });
    return boost::shared_ptr<rc::RegularMesh>(m.get(), [m](rc::RegularMesh*) {});
}

CamData cameraData(double scale)
{
    CamData c;
    VideoCamCfg cfg;
    cfg.setXResolution(1280);
    cfg.setROIXStart(static_cast<unsigned short>(10 * scale));
    c.setVideoCfg(cfg);
    CamData::Params p;
    for (int i = 0; i < 15; ++i) p[i] = scale * i;
    c.setFactoryCamCorr(p);
    c.setUserCamParam(CamData::Pair(640 * scale, 480));
    c.setStrobeFlashDuration(static_cast<unsigned short>(120 * scale));
    c.setResidualMeshU(meshOf(scale));
    c.setResidualMeshV(meshOf(-scale, 6));
    return c;
}

SensorDesc description()
{
    SensorDesc d;
    d.setId(4242);
    d.setProduct(1);
    d.setCamGuid(CamIdx0, SensorDesc::GuidPair(7340001, 0));
    d.setCamGuid(CamIdx1, SensorDesc::GuidPair(7340002, 0));
    d.setFactoryTx({{1, 2, 3, 4, 5, 6}});
    d.setFactoryTxDate(time_from_string("2017-08-09 10:11:00"));
    d.setUserTxDate(time_from_string("2021-08-09 10:11:00"));
    d.setLastUserAccess(time_from_string("2022-01-01 00:00:00"));
    d.setTrajectoryCheksum(99);
    return d;
}

// The stereo coder over two handlers of the same kind.
template <class Handler>
struct StereoRig {
    boost::shared_ptr<Handler> handler[2];
    StereoSensorDataV2Coder coder;
    boost::shared_ptr<Results> results{new Results};

    StereoRig(boost::shared_ptr<Handler> h0, boost::shared_ptr<Handler> h1)
    {
        handler[0] = h0;
        handler[1] = h1;
        coder.setDataHandlers(h0, h1);
        for (auto& h : handler) h->setCB(testsupport::nonOwning<DataHandlerCB>(coder));
        coder.setCB(results);
    }
};

using MemoryRig = StereoRig<MemoryDataHandler>;

boost::shared_ptr<MemoryDataHandler> memory(bool hold)
{
    boost::shared_ptr<MemoryDataHandler> h(
        new MemoryDataHandler(std::vector<unsigned char>(32768)));
    h->holdAnswers = hold;
    return h;
}

void releaseBoth(MemoryRig& rig)
{
    while (rig.handler[0]->pending() + rig.handler[1]->pending() > 0) {
        rig.handler[0]->releaseAll();
        rig.handler[1]->releaseAll();
    }
}

void expectReadBack(const StereoSensorDataV2Coder& coder, const SensorDesc& desc,
                    const CamData cam[2])
{
    const SensorDesc& d = coder.getSensorDescription();
    EXPECT_EQ(d.getId(), desc.getId());
    EXPECT_EQ(d.getProduct(), desc.getProduct());
    EXPECT_EQ(d.getCamGuid(CamIdx0).get<0>(), desc.getCamGuid(CamIdx0).get<0>());
    EXPECT_EQ(d.getCamGuid(CamIdx1).get<0>(), desc.getCamGuid(CamIdx1).get<0>());
    EXPECT_EQ(d.getFactoryTx(), desc.getFactoryTx());
    EXPECT_EQ(d.getFactoryTxDate(), desc.getFactoryTxDate());
    EXPECT_EQ(d.getLastUserAccess(), desc.getLastUserAccess());
    EXPECT_EQ(d.getTrajectoryChecksum(), desc.getTrajectoryChecksum());
    for (int k = 0; k < 2; ++k) {
        const CamData& c = coder.getCameraData(static_cast<CamIdx>(k));
        EXPECT_EQ(c.getFactoryCamCorr(), cam[k].getFactoryCamCorr()) << k;
        EXPECT_EQ(c.getUserCamParam().get<0>(), cam[k].getUserCamParam().get<0>()) << k;
        EXPECT_EQ(c.getStrobeFlashDuration(), cam[k].getStrobeFlashDuration()) << k;
        EXPECT_EQ(c.getVideoCfg().getROIXStart(), cam[k].getVideoCfg().getROIXStart()) << k;
        EXPECT_EQ(c.getResidualsChecksum(), cam[k].getResidualsChecksum()) << k;
    }
}

TEST(StereoSensorDataV2Coder, SavesBothMemoriesAndReadsThemBack)
{
    for (bool hold : {false, true}) {
        SCOPED_TRACE(hold);
        const SensorDesc desc = description();
        const CamData cam[2] = {cameraData(1.0), cameraData(2.0)};
        MemoryRig writer(memory(hold), memory(hold));
        writer.coder.save(desc, cam[0], cam[1]);
        releaseBoth(writer);
        ASSERT_EQ(writer.results->events, (std::vector<std::pair<char, bool>>{{'s', true}}));
        // Camera 1's memory starts with its stereo id and holds camera 0's GUID.
        EXPECT_EQ(writer.handler[1]->memory[92], 1);
        EXPECT_EQ(writer.handler[1]->memory[93], 7340001 & 0xFF);

        MemoryRig reader(writer.handler[0], writer.handler[1]);
        for (auto& h : reader.handler) h->calls.clear();
        reader.coder.readAll();
        releaseBoth(reader);
        ASSERT_EQ(reader.results->events, (std::vector<std::pair<char, bool>>{{'r', true}}));
        EXPECT_TRUE(reader.coder.wereResidualLoaded());
        // The stereo ids are set, never read.
        for (auto& h : reader.handler)
            for (const auto& c : h->calls) EXPECT_NE(c.offset, 92u);
        expectReadBack(reader.coder, desc, cam);
    }
}

TEST(StereoSensorDataV2Coder, DefaultResidualsOfAKnownCameraAreNotReadAgain)
{
    const CamData cam[2] = {cameraData(1.0), cameraData(2.0)};
    MemoryRig writer(memory(false), memory(false));
    writer.coder.save(description(), cam[0], cam[1]);

    // A first read names camera 1's GUID; a second coder that knows its
    // meshes reads only camera 0's.
    MemoryRig reader(writer.handler[0], writer.handler[1]);
    reader.coder.setDefaultResiduals(su::CamGUID(7340002, 0), cam[1].getResidualMeshU(),
                                     cam[1].getResidualMeshV());
    reader.coder.readAll();
    ASSERT_EQ(reader.results->events.back(), std::make_pair('r', true));
    EXPECT_TRUE(reader.coder.cameraCoder(CamIdx0).wereResidualLoaded());
    EXPECT_FALSE(reader.coder.cameraCoder(CamIdx1).wereResidualLoaded());
    EXPECT_EQ(reader.coder.getCameraData(CamIdx1).getResidualMeshU(), cam[1].getResidualMeshU());
}

TEST(StereoSensorDataV2Coder, AFailureInOneMemoryEndsThePairOnce)
{
    MemoryRig rig(memory(false), memory(false));
    rig.handler[1]->failingCalls = {0};
    rig.coder.save(description(), cameraData(1.0), cameraData(2.0));
    EXPECT_EQ(rig.results->events, (std::vector<std::pair<char, bool>>{{'s', false}}));
    EXPECT_EQ(rig.coder.getError(), SensorDataCoder::DCE_HandlerFailed);

    MemoryRig reader(memory(false), memory(false));  // version 0: not readable
    reader.coder.readAll();
    EXPECT_EQ(reader.results->events, (std::vector<std::pair<char, bool>>{{'r', false}}));
    EXPECT_EQ(reader.coder.getError(), SensorDataCoder::DCE_BadVersion);
    EXPECT_TRUE(reader.handler[1]->calls.empty());

    StereoSensorDataV2Coder lone;
    lone.setDataHandlers(rig.handler[0], boost::shared_ptr<DataHandler>());
    EXPECT_TRUE(testsupport::raises([&] { lone.readAll(); },
                                    "StereoSensorDataV2Coder: no DH pointer defined!"));
}

// The stored memory of a camera through its user memory.
class UserMemoryHandler : public DataHandler {
public:
    explicit UserMemoryHandler(IEEE1394Camera& camera) : _camera(camera) {}
    bool isSrcAvailable() override { return true; }
    void read(unsigned long offset, unsigned long size) override
    {
        std::vector<unsigned char> bytes(size);
        bool ok = true;
        try {
            _camera.readUserMemory(offset, bytes.data(), size);
        } catch (const Error&) {
            ok = false;
        }
        if (getCB()) getCB()->onDataRed(ok, offset, size, ok ? bytes.data() : nullptr);
    }
    void save(unsigned long offset, unsigned long size,
              boost::shared_array<unsigned char> bytes) override
    {
        bool ok = true;
        try {
            _camera.writeUserMemory(offset, bytes.get(), size);
        } catch (const Error&) {
            ok = false;
        }
        if (getCB()) getCB()->onDataSaved(ok, offset, size, bytes.get());
    }

private:
    IEEE1394Camera& _camera;
};

TEST(StereoSensorDataV2Coder, RoundTripOverSimulatedCameraUserMemory)
{
    testsupport::SimulatedCameras sims;
    auto sim0 = sims.add(7340001, 0);
    auto sim1 = sims.add(7340002, 0);
    FlyCapCamera cam0(0, 7340001, "Flea2 FL2G-50S5M", "CamSim", 0);
    FlyCapCamera cam1(1, 7340002, "Flea2 FL2G-50S5M", "CamSim", 0);
    cam0.init();
    cam1.init();
    const SensorDesc desc = description();
    const CamData data[2] = {cameraData(1.0), cameraData(3.0)};
    {
        StereoRig<UserMemoryHandler> writer(
            boost::shared_ptr<UserMemoryHandler>(new UserMemoryHandler(cam0)),
            boost::shared_ptr<UserMemoryHandler>(new UserMemoryHandler(cam1)));
        writer.coder.save(desc, data[0], data[1]);
        ASSERT_EQ(writer.results->events, (std::vector<std::pair<char, bool>>{{'s', true}}));
    }
    EXPECT_EQ(sim0->userMemory()[0], 9);
    EXPECT_EQ(sim1->userMemory()[92], 1);
    StereoRig<UserMemoryHandler> reader(
        boost::shared_ptr<UserMemoryHandler>(new UserMemoryHandler(cam0)),
        boost::shared_ptr<UserMemoryHandler>(new UserMemoryHandler(cam1)));
    reader.coder.readAll();
    ASSERT_EQ(reader.results->events, (std::vector<std::pair<char, bool>>{{'r', true}}));
    expectReadBack(reader.coder, desc, data);
}

}  // namespace
