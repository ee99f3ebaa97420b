#include "devices/probe/PDSimuCoder.h"

#include <boost/make_shared.hpp>

#include "bodies/stiffset/Stiffset.h"
#include "devices/probe/ProbeDataText.h"
#include "testing/MemoryDataHandler.h"
#include "testing/ProbeRecords.h"

using testsupport::LogCapture;
using testsupport::MemoryDataHandler;
using testsupport::ProbeCoderResults;
using testsupport::probeRecord;
using testsupport::raises;
using Events = std::vector<std::pair<char, bool>>;

namespace {

std::vector<unsigned char> bytesOf(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

std::string simuText(const ProbeData& data)
{
    std::string text;
    EXPECT_TRUE(saveToString(text, data));
    return text;
}

// Echoes every save with other bytes than those given.
class GarblingHandler final : public DataHandler {
public:
    bool isSrcAvailable() override { return true; }
    void read(unsigned long, unsigned long) override {}
    void save(unsigned long offset, unsigned long, boost::shared_array<unsigned char>) override
    {
        unsigned char junk[] = "<?xml";
        if (getCB()) getCB()->onDataSaved(true, offset, 5, junk);
    }
};

struct SimuRig {
    boost::shared_ptr<MemoryDataHandler> handler;
    PDSimuCoder coder;
    boost::shared_ptr<ProbeCoderResults> results = boost::make_shared<ProbeCoderResults>();

    explicit SimuRig(const std::string& text)
        : handler(boost::make_shared<MemoryDataHandler>(bytesOf(text))), coder(handler)
    {
        handler->setCB(testsupport::nonOwning<DataHandlerCB>(coder));
        coder.setCB(results);
    }
};

}  // namespace

TEST(PDSimuCoder, EveryReadIsAWholeTextEndingWithOnAllRed)
{
    const ProbeData stored = probeRecord("SIM1", {{6, 1, 2, 3}}, {0, 0, 1}, 4, 0x55);
    for (void (ProbeDataCoder::*read)() :
         {&ProbeDataCoder::readChecksum, &ProbeDataCoder::readVersion, &ProbeDataCoder::readAll}) {
        SimuRig rig(simuText(stored));
        (rig.coder.*read)();
        EXPECT_EQ(rig.results->events, (Events{{'a', true}}));
        ASSERT_EQ(rig.handler->calls.size(), 1u);
        EXPECT_EQ(rig.handler->calls[0].offset, 0u);
        EXPECT_EQ(rig.handler->calls[0].size, 0xFFFFFFFFul);
        EXPECT_EQ(rig.coder.getError(), ProbeDataCoder::PDCNoError);
        EXPECT_EQ(rig.coder.getProbeData().getStiffset().getId(), "SIM1");
        EXPECT_EQ(rig.coder.getProbeData().getChecksum(), 0x55u);
        EXPECT_EQ(rig.coder.getInputVersion(), ProbeDataCoder::NoVersionDefined);
    }
}

TEST(PDSimuCoder, FailuresSetTheirErrorAndAFalseOutcome)
{
    const std::string text = simuText(probeRecord("SIM2", {{6, 1, 2, 3}}));
    {
        SimuRig rig(text.substr(text.find("<Data_Checksum>")));  // no archive header
        rig.coder.readAll();
        EXPECT_EQ(rig.results->events, (Events{{'a', false}}));
        EXPECT_EQ(rig.coder.getError(), ProbeDataCoder::PDCDecodeError);
    }
    {
        SimuRig rig(text);
        rig.handler->failingCalls = {0};
        rig.coder.readChecksum();
        EXPECT_EQ(rig.results->events, (Events{{'a', false}}));
        EXPECT_EQ(rig.coder.getError(), ProbeDataCoder::PDCHandlerError);
        // The next read starts clean and succeeds.
        rig.coder.readChecksum();
        EXPECT_EQ(rig.results->events, (Events{{'a', false}, {'a', true}}));
        EXPECT_EQ(rig.coder.getError(), ProbeDataCoder::PDCNoError);
        EXPECT_EQ(rig.coder.getProbeData().getStiffset().getId(), "SIM2");
        rig.handler->failingCalls = {2};
        rig.coder.save(rig.coder.getProbeData());
        EXPECT_EQ(rig.results->events.back(), (std::pair<char, bool>('s', false)));
        EXPECT_EQ(rig.coder.getError(), ProbeDataCoder::PDCHandlerError);
    }
    {
        auto garbling = boost::make_shared<GarblingHandler>();
        PDSimuCoder coder(garbling);
        garbling->setCB(testsupport::nonOwning<DataHandlerCB>(coder));
        auto results = boost::make_shared<ProbeCoderResults>();
        coder.setCB(results);
        coder.save(probeRecord("SIM3", {}));
        EXPECT_EQ(results->events, (Events{{'s', false}}));
        EXPECT_EQ(coder.getError(), ProbeDataCoder::PDCCodeError);
    }
}

TEST(PDSimuCoder, SaveWritesTheTextAndTakesItsEcho)
{
    SimuRig rig("");
    const ProbeData data = probeRecord("SAVED", {{6, 1, 2, 3}, {6, 3, 2, 1}}, {1, 0, 0}, 2, 9);
    rig.coder.save(data);
    EXPECT_EQ(rig.results->events, (Events{{'s', true}}));
    EXPECT_EQ(std::string(rig.handler->memory.begin(), rig.handler->memory.end()), simuText(data));
    EXPECT_EQ(rig.coder.getProbeData().getStiffset().getNbTargets(), 2);
    EXPECT_EQ(rig.coder.computeDataCheksum(data), data.computeChecksum());
}

TEST(PDSimuCoder, RefusalsAndHandlerErrors)
{
    PDSimuCoder alone{boost::shared_ptr<DataHandler>()};
    EXPECT_TRUE(
        raises([&] { alone.readChecksum(); }, "PDSimuCoder::readAll no DH pointer defined!"));
    EXPECT_TRUE(
        raises([&] { alone.save(ProbeData()); }, "PDSimuCoder::save(All) no DH pointer defined!"));
    alone.setOutputVersion(16);
    EXPECT_EQ(alone.getOutputVersion(), 16u);
    EXPECT_TRUE(raises([&] { alone.setOutputVersion(17); },
                       "PDSimuCoder::setOutputVersion() unhandled version : 17"));
    EXPECT_EQ(alone.getOutputVersion(), 16u);
    {
        LogCapture log("Probe");
        alone.onError();
        EXPECT_TRUE(log.has(log4cplus::WARN_LOG_LEVEL, "PDSimuCoder::onError() no CB defined"));
        EXPECT_EQ(alone.getError(), ProbeDataCoder::PDCNoError);
    }

    SimuRig rig("no text");
    rig.handler->failingCalls = {0};
    rig.coder.readAll();  // the handler's own code is now 1
    rig.coder.onError();
    EXPECT_EQ(rig.results->events, (Events{{'a', false}, {'e', true}}));
    EXPECT_EQ(rig.coder.getError(), ProbeDataCoder::PDCHandlerError);
}
