/*
 * Runs ProbeDataV1Coder against a data handler in memory and checks the reads and writes it asks
 * for, the events it reports and the record it keeps. The coder requests an area, the memory
 * answers through the coder's callback side, and the coder passes the outcome to the results
 * object. Events pair a letter with a success flag: 'a' for a full read, 'c' for a checksum or
 * version read, 's' for a save and 'e' for an error. Answers normally arrive inside the request
 * itself; with holdAnswers they wait for a release, which lets a test act while a request is still
 * open.
 */
#include <boost/make_shared.hpp>

#include "bodies/stiffset/Stiffset.h"
#include "devices/probe/ProbeDataV1Coder.h"
#include "testing/MemoryDataHandler.h"
#include "testing/ProbeImages.h"
#include "testing/ProbeRecords.h"

using testsupport::LogCapture;
using testsupport::MemoryDataHandler;
using testsupport::ProbeCoderResults;
using testsupport::probeImage;
using testsupport::ProbeImageSpec;
using testsupport::probeRecord;
using testsupport::raises;
using Outcomes = std::vector<std::pair<char, bool>>;

namespace {

// A memory handler that can also throw when asked to read.
class ProbeMemory final : public MemoryDataHandler {
public:
    using MemoryDataHandler::MemoryDataHandler;
    bool throwOnRead = false;
    // Throws before the base class is reached, so the request gets no answer. This is a different
    // failure from failingCalls, where an answer arrives and reports failure.
    void read(unsigned long offset, unsigned long size) override
    {
        if (throwOnRead) throw Error(__LINE__, __FILE__, "link lost", nullptr, 40000);
        MemoryDataHandler::read(offset, size);
    }
};

// Values are the stored integers, so the direction (0, 0, 1000) is a unit vector. The second
// target has a normal and the first has none.
ProbeImageSpec twoTargetSpec(const std::string& id = "WAND7")
{
    ProbeImageSpec s;
    s.targets = {{600, 1500, -2250, 300000}, {650, -4000, 5000, 0, std::array<int, 3>{0, 0, 100}}};
    s.dir = {0, 0, 1000};
    s.mask = 25;
    s.id = id;
    s.checksum = 0x4321;
    return s;
}

// Wires coder, memory and results together. The memory is declared before the coder because
// members are initialised in that order and the coder's constructor takes it.
struct ProbeRig {
    boost::shared_ptr<ProbeMemory> memory;
    ProbeDataV1Coder coder;
    boost::shared_ptr<ProbeCoderResults> results = boost::make_shared<ProbeCoderResults>();

    explicit ProbeRig(std::vector<unsigned char> image = probeImage(twoTargetSpec()))
        : memory(boost::make_shared<ProbeMemory>(std::move(image))), coder(memory)
    {
        // The coder is a member of this struct, so the handler gets a pointer that does not own
        // it. An owning one would try to delete it.
        memory->setCB(testsupport::nonOwning<DataHandlerCB>(coder));
        coder.setCB(results);
    }
    // Offset and size of the reads in the order they were requested, with saves left out.
    std::vector<std::pair<unsigned long, unsigned long>> reads() const
    {
        std::vector<std::pair<unsigned long, unsigned long>> out;
        for (const auto& c : memory->calls)
            if (!c.save) out.emplace_back(c.offset, c.size);
        return out;
    }
};

using Spans = std::vector<std::pair<unsigned long, unsigned long>>;

}  // namespace

TEST(ProbeDataV1CoderRead, ReadAllReadsTheVersionFirstThenTheImage)
{
    ProbeRig rig;
    rig.coder.readAll();
    // The length of the image depends on its version, so an unknown version is read first, from
    // the first 8 bytes. That step causes no event of its own when it succeeds: the caller sees
    // one 'a' for two reads.
    EXPECT_EQ(rig.reads(), (Spans{{0, 8}, {0, 428}}));
    EXPECT_EQ(rig.results->events, (Outcomes{{'a', true}}));
    EXPECT_EQ(rig.coder.getInputVersion(), 33u);
    EXPECT_EQ(rig.coder.getOutputVersion(), 33u);
    const ProbeData& data = rig.coder.getProbeData();
    EXPECT_EQ(data.getStiffset().getId(), "WAND7");
    EXPECT_EQ(data.getStiffset().getNbTargets(), 2);
    EXPECT_TRUE(data.getStiffset().hasNormal(1));
    EXPECT_EQ(data.getChecksum(), 0x4321u);
    EXPECT_EQ(data.getMaskThickness(), 25);

    // Known version: one read of the whole image.
    rig.coder.readAll();
    EXPECT_EQ(rig.reads().back(), (std::pair<unsigned long, unsigned long>(0, 428)));
    EXPECT_EQ(rig.reads().size(), 3u);
    EXPECT_EQ(rig.results->events.size(), 2u);
}

TEST(ProbeDataV1CoderRead, ChecksumReadChangesOnlyIdAndChecksum)
{
    ProbeRig rig;
    rig.coder.readAll();
    // The image in memory now differs in targets, mask, id and checksum. Only the 22 bytes from
    // 406 are read, so the new id and checksum arrive while the two targets and mask 25 stay.
    ProbeImageSpec other = twoTargetSpec("OTHER");
    other.targets.clear();
    other.checksum = 0x0BAD;
    other.mask = 99;
    rig.memory->memory = probeImage(other);
    rig.coder.readChecksum();
    EXPECT_EQ(rig.reads().back(), (std::pair<unsigned long, unsigned long>(406, 22)));
    EXPECT_EQ(rig.results->events.back(), (std::pair<char, bool>('c', true)));
    const ProbeData& data = rig.coder.getProbeData();
    EXPECT_EQ(data.getStiffset().getId(), "OTHER");
    EXPECT_EQ(data.getChecksum(), 0x0BADu);
    EXPECT_EQ(data.getStiffset().getNbTargets(), 2);
    EXPECT_EQ(data.getMaskThickness(), 25);

    // On a fresh coder: the version, then the data check.
    ProbeRig fresh;
    fresh.coder.readChecksum();
    EXPECT_EQ(fresh.reads(), (Spans{{0, 8}, {406, 22}}));
    EXPECT_EQ(fresh.results->events, (Outcomes{{'c', true}}));
    EXPECT_EQ(fresh.coder.getProbeData().getStiffset().getNbTargets(), 0);
}

TEST(ProbeDataV1CoderRead, FailedVersionReadEndsWithChecksumRedAndTheNextReadStartsClean)
{
    ProbeRig rig;
    // Calls are counted from 0, so this makes the version read fail.
    rig.memory->failingCalls = {0};
    rig.coder.readAll();
    EXPECT_EQ(rig.reads(), (Spans{{0, 8}}));
    // The request was readAll, but it ended during the version step, so the event is 'c' and no
    // 'a' follows.
    EXPECT_EQ(rig.results->events, (Outcomes{{'c', false}}));
    EXPECT_EQ(rig.coder.getError(), ProbeDataCoder::PDCHandlerError);
    EXPECT_EQ(rig.coder.getInputVersion(), ProbeDataCoder::NoVersionDefined);
    // The failed read takes away the output version too. The save below therefore ends with a code
    // error before any write reaches the handler.
    EXPECT_EQ(rig.coder.getOutputVersion(), ProbeDataCoder::NoVersionDefined);
    // Nothing can be written without a version.
    rig.coder.save(probeRecord("X", {}));
    EXPECT_EQ(rig.results->events.back(), (std::pair<char, bool>('s', false)));
    EXPECT_EQ(rig.coder.getError(), ProbeDataCoder::PDCCodeError);
    EXPECT_TRUE(rig.memory->offsets(true).empty());

    // The version is still unknown, so this starts with the version read again. Success also
    // clears the error left by the earlier requests.
    rig.coder.readAll();
    EXPECT_EQ(rig.results->events.back(), (std::pair<char, bool>('a', true)));
    EXPECT_EQ(rig.coder.getError(), ProbeDataCoder::PDCNoError);
    EXPECT_EQ(rig.coder.getProbeData().getStiffset().getId(), "WAND7");

    // A version area that is not an image's: the version read fails.
    ProbeRig undecodable;
    undecodable.memory->memory.resize(4);
    undecodable.coder.readVersion();
    EXPECT_EQ(undecodable.results->events, (Outcomes{{'c', false}}));
}

TEST(ProbeDataV1CoderRead, RefusalsBeforeARequestStarts)
{
    // A missing handler is a mistake of the caller, so it is thrown at once and not reported as an
    // event.
    ProbeDataV1Coder alone{boost::shared_ptr<DataHandler>()};
    EXPECT_TRUE(raises([&] { alone.readVersion(); },
                       "ProbeDataV1Coder::readVersion no DH pointer defined!"));
    EXPECT_TRUE(
        raises([&] { alone.readAll(); }, "ProbeDataV1Coder::readAll no DH pointer defined!"));
    EXPECT_TRUE(raises([&] { alone.readChecksum(); },
                       "ProbeDataV1Coder::readChecksum no DH pointer defined!"));
    EXPECT_TRUE(raises([&] { alone.save(ProbeData()); },
                       "ProbeDataV1Coder::save(All) no DH pointer defined!"));

    // The rules checked here: an open read refuses further reads but lets a save start, and an
    // open save refuses both reads and another save.
    ProbeRig rig;
    rig.memory->holdAnswers = true;
    rig.coder.readAll();
    EXPECT_TRUE(
        raises([&] { rig.coder.readAll(); }, "ProbeDataV1Coder::readAll read is ongoing 1"));
    EXPECT_TRUE(raises([&] { rig.coder.readChecksum(); },
                       "ProbeDataV1Coder::readChecksum read is ongoing 1"));
    rig.coder.save(probeRecord("S", {}));  // a save does not wait for reads
    EXPECT_TRUE(raises([&] { rig.coder.save(ProbeData()); },
                       "ProbeDataV1Coder::save(All) write is already ongoing 1"));
    // The image read that follows the version is refused while the save
    // runs: the request ends there, failed.
    EXPECT_NO_THROW(rig.memory->releaseOne());
    EXPECT_EQ(rig.results->events, (Outcomes{{'c', false}}));
    EXPECT_EQ(rig.coder.getError(), ProbeDataCoder::PDCHandlerError);
    // Lets the save finish. The failed read did not disturb it, so its own event still comes,
    // after the 'c'.
    rig.memory->releaseAll();
    EXPECT_EQ(rig.results->events, (Outcomes{{'c', false}, {'s', true}}));
    rig.coder.readAll();
    rig.memory->releaseAll();
    EXPECT_EQ(rig.results->events.back(), (std::pair<char, bool>('a', true)));

    // The same conflict the other way round: with the save started first, the reads are refused in
    // the call itself and no event is involved.
    rig.coder.save(probeRecord("S", {}));
    EXPECT_TRUE(raises([&] { rig.coder.readVersion(); },
                       "ProbeDataV1Coder::readVersion write is ongoing 1"));
    EXPECT_TRUE(
        raises([&] { rig.coder.readAll(); }, "ProbeDataV1Coder::readAll write is ongoing 1"));
}

TEST(ProbeDataV1CoderRead, CompletionsThatDoNotMatchTheAreasFail)
{
    struct Case {
        unsigned long offset, length;
        std::string message;
    };
    // 8 is where the body starts, but 428 bytes from there fit no area. 5 lies inside the version
    // area, and 500 is past the end of the image.
    const Case cases[] = {
        {8, 428, "ProbeDataV1Coder::onDataRed(...) Incorrect data offset/length 8 / 428"},
        {5, 428, "ProbeDataV1Coder::onDataRed(...) Incorrect data offset 5"},
        {500, 8, "ProbeDataV1Coder::onDataRed(...) Incorrect data offset 500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ProbeRig rig;
        // Done before answers are held, so the version is known and readAll asks for the image at
        // once. The completion made up below then meets a coder that is waiting for data.
        rig.coder.readVersion();
        rig.memory->holdAnswers = true;
        rig.coder.readAll();
        // The image from the offset given on, padded to the length given.
        std::vector<unsigned char> bytes = probeImage(twoTargetSpec("NEW"));
        // The limit keeps the erase inside the 428 bytes. For offset 500 the whole image goes and
        // the resize gives 8 zero bytes; for offset 8 the remaining 420 bytes are padded back to
        // 428.
        bytes.erase(bytes.begin(), bytes.begin() + std::min<unsigned long>(c.offset, 428));
        bytes.resize(c.length, 0);
        LogCapture log("Probe");
        rig.coder.onDataRed(true, c.offset, c.length, bytes.data());
        EXPECT_TRUE(log.contains(c.message));
        EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                            "ProbeDataV1Coder::onDataRed() Could not decode stream"));
        EXPECT_EQ(rig.results->events, (Outcomes{{'c', true}, {'a', false}}));
        EXPECT_EQ(rig.coder.getError(), ProbeDataCoder::PDCDecodeError);
        // The bytes carried the id "NEW"; an empty id shows that nothing of them was stored.
        EXPECT_EQ(rig.coder.getProbeData().getStiffset().getId(), "");
    }
}

TEST(ProbeDataV1CoderRead, BadImagesLeaveTheRecordAndNeverReadPastTheirBytes)
{
    ProbeRig rig;
    // A good read comes first, so that there is a record to lose when the bad images follow.
    rig.coder.readAll();
    ASSERT_EQ(rig.coder.getProbeData().getStiffset().getNbTargets(), 2);
    // The second argument puts 7 in place of the real body sum, which would be 301600 & 0xFFFF =
    // 39456.
    std::vector<unsigned char> badSum = probeImage(twoTargetSpec("BAD"), 7);
    std::vector<unsigned char> hugeCount = probeImage(twoTargetSpec("HUGE"));
    hugeCount[8] = hugeCount[9] = 0xFF;
    ProbeImageSpec old = twoTargetSpec("OLD");
    old.targets = {{600, 150, -225, 3000}};
    for (const std::vector<unsigned char>& image :
         {badSum, hugeCount, testsupport::oldProbeImage(old, "", 428, "Point#:99999")}) {
        rig.memory->memory = image;
        rig.coder.readAll();
        EXPECT_EQ(rig.results->events.back(), (std::pair<char, bool>('a', false)));
        EXPECT_EQ(rig.coder.getError(), ProbeDataCoder::PDCDecodeError);
        EXPECT_EQ(rig.coder.getProbeData().getStiffset().getNbTargets(), 2);
        EXPECT_EQ(rig.coder.getProbeData().getStiffset().getId(), "WAND7");
    }
}

TEST(ProbeDataV1CoderRead, HandlerThatThrowsEndsTheRequestThroughTheReceiver)
{
    for (const bool checksum : {false, true}) {
        SCOPED_TRACE(checksum);
        ProbeRig rig;
        rig.memory->throwOnRead = true;
        LogCapture log("Probe");
        EXPECT_NO_THROW(checksum ? rig.coder.readChecksum() : rig.coder.readAll());
        // Two events come in this order: 'e' for the error itself, then the request's own letter
        // with false. A receiver waiting for the end of its request therefore still gets it.
        EXPECT_EQ(rig.results->events, (Outcomes{{'e', true}, {checksum ? 'c' : 'a', false}}));
        EXPECT_EQ(rig.coder.getError(), ProbeDataCoder::PDCHandlerError);
        EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, checksum
                                                            ? "ProbeDataV1Coder::readChecksum()"
                                                            : "ProbeDataV1Coder::readAll()"));
        // Nothing is left awaited.
        rig.memory->throwOnRead = false;
        rig.coder.readAll();
        EXPECT_EQ(rig.results->events.back(), (std::pair<char, bool>('a', true)));
    }
    ProbeRig quiet;
    quiet.coder.clearCB();
    quiet.memory->throwOnRead = true;
    LogCapture log("Probe");
    // With no receiver to tell, the failure is logged as a warning and the call still returns
    // normally.
    quiet.coder.readAll();
    EXPECT_TRUE(log.has(log4cplus::WARN_LOG_LEVEL, "ProbeDataV1Coder::readAll() no CB defined"));
    // readVersion does not turn the handler's exception into events; it reaches the caller.
    // Getting "link lost" and not a message about an ongoing read also shows that the failed
    // readAll left nothing open.
    EXPECT_TRUE(raises([&] { quiet.coder.readVersion(); }, "link lost"));
}

TEST(ProbeDataV1CoderRead, CompletionWithNoReadAwaitedThrowsToTheHandler)
{
    ProbeRig rig;
    std::vector<unsigned char> image = probeImage(twoTargetSpec());
    // A completion nobody asked for has no request to end, so it gives an exception and no event,
    // unlike the mismatched completions above, which arrive while a read is open.
    EXPECT_TRUE(raises([&] { rig.coder.onDataRed(true, 0, 428, image.data()); },
                       "ProbeDataV1Coder::onDataRed() incorrect current action 0"));
    EXPECT_TRUE(rig.results->events.empty());
    rig.coder.readAll();  // the coder is still idle
    EXPECT_EQ(rig.results->events, (Outcomes{{'a', true}}));
}

TEST(ProbeDataV1CoderRead, SaveWritesTheImageAndDecodesItsEcho)
{
    // The memory holds no image and nothing has been read, so the save relies on the output
    // version that a new coder starts with.
    ProbeRig rig(std::vector<unsigned char>(428, 0));
    const ProbeData data =
        probeRecord("SAVED", {{6, 1.5, -2.25, 300}}, {0, 0, 1}, 25, 0x4321, {12});
    rig.coder.save(data);
    EXPECT_EQ(rig.memory->offsets(true), std::vector<unsigned long>{0});
    EXPECT_EQ(rig.results->events, (Outcomes{{'s', true}}));
    std::string image;
    ASSERT_TRUE(rig.coder.convertToString(data, image));
    EXPECT_EQ(testsupport::imageString(rig.memory->memory), image);
    // The input version comes from decoding what the handler sent back after the write, as no read
    // took place.
    EXPECT_EQ(rig.coder.getInputVersion(), 33u);
    // The target was saved with id 12 and is now 0. The coder keeps the decoded echo, not a copy
    // of the record it was given.
    std::list<int> ids;
    rig.coder.getProbeData().getStiffset().getTargetsList(ids);
    EXPECT_EQ(ids, std::list<int>{0});
    EXPECT_EQ(rig.coder.getProbeData().getStiffset().getId(), "SAVED");

    // The first save was call 0, so this makes the second save fail.
    rig.memory->failingCalls = {1};
    rig.coder.save(data);
    EXPECT_EQ(rig.results->events.back(), (std::pair<char, bool>('s', false)));
    EXPECT_EQ(rig.coder.getError(), ProbeDataCoder::PDCHandlerError);
    rig.coder.onError();
    EXPECT_EQ(rig.results->events.back(), (std::pair<char, bool>('e', true)));
    EXPECT_EQ(rig.coder.getError(), ProbeDataCoder::PDCHandlerError);

    // An echo that does not decode.
    std::vector<unsigned char> junk(428, 0xEE);
    // Holding the answer keeps the save open, so that the echo passed in by hand is the one that
    // completes it. The handler reports success, yet the save counts as failed because its bytes
    // do not decode.
    rig.memory->holdAnswers = true;
    rig.coder.save(data);
    rig.coder.onDataSaved(true, 0, 428, junk.data());
    EXPECT_EQ(rig.results->events.back(), (std::pair<char, bool>('s', false)));
    EXPECT_EQ(rig.coder.getError(), ProbeDataCoder::PDCDecodeError);
}
