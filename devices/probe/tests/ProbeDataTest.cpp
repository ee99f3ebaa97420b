#include "devices/probe/ProbeData.h"

#include <boost/make_shared.hpp>

#include "bodies/stiffset/Stiffset.h"
#include "devices/probe/PDSimuCoder.h"
#include "devices/probe/ProbeDevices.h"
#include "testing/ProbeRecords.h"

using testsupport::probeRecord;
using testsupport::raises;

namespace {

// A variant with nothing of its own: the base's roles and flag only.
class BareProbeDevices final : public ProbeDevices {
public:
    void createDataHandler(unsigned long) override {}
    void clearDataHandler(unsigned long) override {}
    bool isDataHandlerKnown(unsigned long) const override { return false; }
    boost::shared_ptr<DataHandler> getDataHandler(unsigned long) const override { return {}; }
    boost::shared_ptr<ProbeDataCoder> getDataCoder(unsigned long) const override { return {}; }
    boost::shared_ptr<ProbeHandler> getProbeHandler() const override { return {}; }
};

}  // namespace

TEST(ProbeData, NewRecordIsEmpty)
{
    const ProbeData data;
    EXPECT_EQ(data.getStiffset().getNbTargets(), 0);
    EXPECT_EQ(data.getStiffset().getId(), "");
    EXPECT_TRUE(data.getPStiffset());
    EXPECT_EQ(data.getMaskThickness(), 0);
    EXPECT_EQ(data.getChecksum(), 0u);
    double x = 1, y = 1, z = 1;
    data.getDefaultDir(x, y, z);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(z, 0.0);
}

TEST(ProbeData, CopiesHoldBodiesOfTheirOwnWhileSetStiffsetChangesTheHeldOne)
{
    const ProbeData source =
        probeRecord("RB7", {{6, 1, 2, 3}, {6, 4, 5, 6}}, {0, 0, 1}, 12, 0x1234);
    ProbeData target = probeRecord("OLD", {{6, 9, 9, 9}});
    const boost::shared_ptr<Rb::Stiffset> before = target.getPStiffset();

    target = source;
    EXPECT_NE(target.getPStiffset(), before);
    EXPECT_NE(target.getPStiffset(), source.getPStiffset());
    EXPECT_EQ(before->getId(), "OLD");  // the old holder keeps the old targets
    EXPECT_EQ(before->getNbTargets(), 1);
    EXPECT_EQ(target.getStiffset().getId(), "RB7");
    EXPECT_EQ(target.getStiffset().getNbTargets(), 2);
    EXPECT_EQ(target.getMaskThickness(), 12);
    EXPECT_EQ(target.getChecksum(), 0x1234u);
    double x, y, z;
    target.getDefaultDir(x, y, z);
    EXPECT_EQ(z, 1.0);

    const ProbeData copy(source);
    EXPECT_NE(copy.getPStiffset(), source.getPStiffset());
    EXPECT_EQ(copy.getStiffset().getNbTargets(), 2);

    // setStiffset writes into the object already held.
    const boost::shared_ptr<Rb::Stiffset> held = target.getPStiffset();
    Rb::Stiffset other("NEW");
    other.insertTarget(3, 1, 1, 1);
    target.setStiffset(other);
    EXPECT_EQ(target.getPStiffset(), held);
    EXPECT_EQ(held->getId(), "NEW");
    EXPECT_EQ(held->getNbTargets(), 1);
    target.setStiffset(target.getStiffset());  // onto itself
    EXPECT_EQ(held->getNbTargets(), 1);
    EXPECT_EQ(source.getStiffset().getId(), "RB7");
}

TEST(ProbeData, ChecksumCoversTheStoredChecksum)
{
    ProbeData data = probeRecord("P1", {{6, 10, 20, 30, std::array<double, 3>{0, 0, 1}, 45.0}});
    const unsigned int first = data.computeChecksum();
    EXPECT_EQ(data.computeChecksum(), first);
    EXPECT_LE(first, 0xFFFFu);
    EXPECT_NE(first, 0u);
    data.setChecksum(first);  // stamping the record changes its text
    EXPECT_NE(data.computeChecksum(), first);
    // Any value of the record counts.
    ProbeData moved =
        probeRecord("P1", {{6, 10, 20, 30.000000000000004, std::array<double, 3>{0, 0, 1}, 45.0}});
    EXPECT_NE(moved.computeChecksum(),
              probeRecord("P1", {{6, 10, 20, 30, std::array<double, 3>{0, 0, 1}, 45.0}})
                  .computeChecksum());
}

TEST(ProbeDevices, RolesAreFixedWhileTheHardwareIsCreated)
{
    auto devices = boost::make_shared<BareProbeDevices>();
    EXPECT_FALSE(devices->isDataHandled());
    EXPECT_FALSE(devices->isUIHandled());
    devices->handleData(true);
    devices->handleUI(true);
    EXPECT_TRUE(devices->isDataHandled());
    EXPECT_TRUE(devices->isUIHandled());
    devices->handleData(false);
    EXPECT_FALSE(devices->isDataHandled());
    EXPECT_TRUE(devices->isUIHandled());

    devices->createUIHandler();
    EXPECT_TRUE(raises([&] { devices->handleUI(false); },
                       "ProbeDevices::handleUI Cannot handle data once hdw created"));
    EXPECT_TRUE(raises([&] { devices->handleData(true); },
                       "ProbeDevices::handleData Cannot handle data once hdw created"));
    EXPECT_FALSE(devices->isDataHandled());
    EXPECT_TRUE(devices->isUIHandled());
    // A copy takes both roles and the flag.
    BareProbeDevices copy(*devices);
    EXPECT_TRUE(copy.isHdwCreated());
    EXPECT_TRUE(copy.isUIHandled());

    devices->clearHdw();
    devices->handleUI(false);
    EXPECT_FALSE(devices->isUIHandled());
    EXPECT_FALSE(devices->isDeviceAvailable());
    EXPECT_FALSE(devices->isInitialized());
}

TEST(ProbeDataCoder, NewCoderKnowsNoVersion)
{
    const PDSimuCoder coder(boost::shared_ptr<DataHandler>{});
    EXPECT_EQ(coder.getInputVersion(), 4294967295u);
    EXPECT_EQ(coder.getOutputVersion(), 4294967295u);
    EXPECT_EQ(coder.getError(), ProbeDataCoder::PDCNoError);
    EXPECT_EQ(coder.getProbeData().getStiffset().getNbTargets(), 0);
    EXPECT_EQ(PDSimuCoder::getClassVersion(), 16);
}
