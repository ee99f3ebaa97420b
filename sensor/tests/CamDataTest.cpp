#include "sensor/CamData.h"

#include "correction/residual_mesh/RegularMesh.h"
#include "testing/ByteTestValues.h"
#include "testing/MeshTestValues.h"

namespace {

boost::shared_ptr<rc::RegularMesh> meshOf(double scale)
{
    const std::shared_ptr<rc::RegularMesh> m = testsupport::fieldMesh(
        320, 240, 4, 3, [scale](double u, double v) { return scale * (u + v) / 100; });
    return testsupport::boostMesh(m);
}

// Significant residuals, row by row, as little-endian binary64 bytes.
void appendResiduals(const rc::RegularMesh& m, testsupport::LittleEndianBytes& out)
{
    for (unsigned i = 0; i < m.getNbRow(); ++i)
        for (unsigned j = 0; j < m.getNbCol(); ++j)
            if (m.isNodeResidualSignificant(i, j)) out.f64(m.getNodeResidual(i, j));
}

VideoCamCfg roiAt(unsigned short x, unsigned short y)
{
    VideoCamCfg cfg;
    cfg.setROIXStart(x);
    cfg.setROIYStart(y);
    return cfg;
}

TEST(CamData, Defaults)
{
    const CamData d;
    EXPECT_EQ(CamData::getClassVersion(), 4u);
    EXPECT_EQ(d.getStrobeFlashDuration(), 300);
    EXPECT_EQ(d.getFactoryCamCorr()[14], 0.0);
    EXPECT_EQ(d.getFilter()[4], 0.0);
    EXPECT_EQ(d.getCCDTemperatureCorr()[9], 0.0);
    EXPECT_FALSE(d.getResidualMeshU() || d.getResidualMeshV());
    EXPECT_EQ(d.getResidualsChecksum(), 0);
}

TEST(CamData, RoiFormsTranslateByTheRoiOrigin)
{
    CamData d;
    d.setVideoCfg(roiAt(100, 50));
    d.setUserROICamParam(CamData::Pair(10, 20));
    EXPECT_EQ(d.getUserCamParam().get<0>(), 110.0);
    EXPECT_EQ(d.getUserCamParam().get<1>(), 70.0);
    EXPECT_EQ(d.getUserROICamParam().get<0>(), 10.0);
    EXPECT_EQ(d.getUserROICamParam().get<1>(), 20.0);

    CamData::Params p;
    for (int i = 0; i < 15; ++i) p[i] = i + 1;
    d.setFactoryROICamCorr(p);
    EXPECT_EQ(d.getFactoryROICamCorr(), p);
    const CamData::Params full = d.getFactoryCamCorr();
    for (int i = 0; i < 15; ++i) EXPECT_EQ(full[i], p[i] + (i == 2 ? 100 : i == 3 ? 50 : 0)) << i;

    const CamData::Params user = d.getUserCamCorr();
    for (int i = 0; i < 15; ++i) EXPECT_EQ(user[i], i == 2 ? 110 : i == 3 ? 70 : full[i]) << i;
    EXPECT_EQ(d.getUserROICamCorr()[2], 10.0);
    EXPECT_EQ(d.getUserROICamCorr()[3], 20.0);

    d.setFilter({{300, 200, 1, 2, 3}});
    EXPECT_EQ(d.getROIFilter()[0], 200.0);
    EXPECT_EQ(d.getROIFilter()[1], 150.0);
    EXPECT_EQ(d.getROIFilter()[2], 1.0);

    // A new configuration moves the ROI forms, not the stored values.
    d.setVideoCfg(roiAt(0, 0));
    EXPECT_EQ(d.getUserROICamParam().get<0>(), 110.0);
}

TEST(CamData, ResidualsChecksumCoversSignificantResidualsOfUThenV)
{
    const auto u = meshOf(1.0), v = meshOf(-3.0);
    u->setNodeResidual(1, 1, 9.0f, rc::NoSignificant, {}, false);
    struct Case {
        boost::shared_ptr<rc::RegularMesh> u, v;
    };
    for (const Case& c : {Case{u, v}, Case{u, nullptr}, Case{nullptr, v}}) {
        CamData d;
        d.setResidualMeshU(c.u);
        d.setResidualMeshV(c.v);
        testsupport::LittleEndianBytes bytes;
        if (c.u) appendResiduals(*c.u, bytes);
        if (c.v) appendResiduals(*c.v, bytes);
        EXPECT_EQ(d.getResidualsChecksum(),
                  testsupport::crc16ArcBitwise(bytes.data(), bytes.size()));
    }
    CamData none;
    none.setResidualMeshU(u);
    u->setNodeResidual(0, 0, 0.0f, rc::NoSignificant, {}, false);
    EXPECT_NE(none.getResidualsChecksum(), 0);
}

TEST(CamData, CopiesShareTheMeshes)
{
    CamData a;
    a.setResidualMeshU(meshOf(1.0));
    a.setResidualMeshV(meshOf(2.0));
    a.setStrobeFlashDuration(123);
    const CamData b(a);
    const unsigned short before = a.getResidualsChecksum();
    EXPECT_EQ(b.getResidualsChecksum(), before);
    b.getResidualMeshU()->setNodeResidual(2, 3, 42.0f, rc::Significant, {}, false);
    EXPECT_EQ(a.getResidualMeshU().get(), b.getResidualMeshU().get());
    EXPECT_NE(a.getResidualsChecksum(), before);
    EXPECT_EQ(a.getResidualsChecksum(), b.getResidualsChecksum());
    EXPECT_EQ(b.getStrobeFlashDuration(), 123);
}

}  // namespace
