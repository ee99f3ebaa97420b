#include <gtest/gtest.h>

#include <log4cplus/loglevel.h>

#include <cstring>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "bodies/stiffset/Stiffset.h"
#include "devices/probe/ProbeChecksum.h"
#include "devices/probe/ProbeData.h"
#include "devices/probe/ProbeDataV1Coder.h"
#include "devices/wandmk1/OmbrelProbeStoredData.h"
#include "testing/ProbeImages.h"
#include "testing/TestSupport.h"

using osc::OmbrelProbeStoredData;
using testsupport::ImageCursor;
using testsupport::imageString;
using testsupport::LogCapture;
using testsupport::probeImage;
using testsupport::ProbeImageSpec;
using testsupport::raises;
using Bytes = std::vector<unsigned char>;

namespace {

Bytes versionPacket(unsigned major, unsigned minor)
{
    Bytes b(8, 0);
    ImageCursor{b, 0}.text("OPVR").u16(major).u16(minor);
    return b;
}

OmbrelProbeStoredData readAs20()
{
    OmbrelProbeStoredData d;
    Bytes v = versionPacket(2, 0);
    d.set(OmbrelProbeStoredData::VersionPacket, v.data());
    return d;
}

const ProbeImageSpec kSpec = {
    {{600, 1500, -2250, 30000}, {750, -320000, 120, 10, std::array<int, 3>{60, -80, 0}, 4550}},
    {100, -200, 995},
    7,
    "RB-42",
    0xBEEF};

// A current record with every packet of kSpec.
OmbrelProbeStoredData fullRecord()
{
    OmbrelProbeStoredData d;
    d.setRbId("RB-42");
    Bytes image = probeImage(kSpec);
    image.resize(680, 0);
    ImageCursor{image, 428}.text("Mess#:2");
    ImageCursor{image, 440}.text("HELLO");
    ImageCursor{image, 452}.text("WORLD");
    d.set(OmbrelProbeStoredData::AllPackets, image.data());
    return d;
}

std::vector<std::vector<double>> targetsOf(const Rb::Stiffset& rb)
{
    std::list<int> ids;
    rb.getTargetsList(ids);
    std::vector<std::vector<double>> out;
    for (int id : ids) {
        double x, y, z;
        rb.getTargetPosition(id, x, y, z);
        std::vector<double> t = {double(id), rb.getTargetSize(id), x, y, z};
        if (rb.hasNormal(id)) {
            rb.getTargetNormal(id, x, y, z);
            t.insert(t.end(), {x, y, z});
        }
        if (rb.hasAngle(id)) t.push_back(rb.getAngleTarget(id));
        out.push_back(t);
    }
    return out;
}

}  // namespace

TEST(OmbrelProbeStoredData, LayoutOfBothVersions)
{
    struct Case {
        int type;
        unsigned offFull, sizeFull, offReduced, sizeReduced;
    };
    const Case cases[] = {
        {1, 0, 680, 0, 580},     {2, 0, 8, 0, 8},         {3, 8, 388, 8, 320},
        {5, 396, 8, 328, 0},     {6, 404, 2, 328, 0},     {7, 406, 22, 328, 0},
        {4, 428, 252, 328, 252},
    };
    const OmbrelProbeStoredData fresh;
    const OmbrelProbeStoredData reduced = readAs20();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(fresh.getOffset(c.type), c.offFull);
        EXPECT_EQ(fresh.getPacketSize(c.type), c.sizeFull);
        EXPECT_EQ(reduced.getOffset(c.type), c.offReduced);
        EXPECT_EQ(reduced.getPacketSize(c.type), c.sizeReduced);
    }
    EXPECT_EQ(fresh.getMessageAddress(0), 440);
    EXPECT_EQ(fresh.getMessageAddress(2), 464);
    EXPECT_EQ(reduced.getMessageAddress(0), 340);
    EXPECT_TRUE(raises([&] { fresh.getMessageAddress(-1); }, "invalid message Id-1"));
    for (int bad : {0, 8}) {
        EXPECT_TRUE(raises([&] { fresh.getOffset(bad); }, "invalid probe data type"));
        EXPECT_TRUE(raises([&] { fresh.getPacketSize(bad); }, "invalid probe data type"));
        unsigned char b[8] = {};
        EXPECT_TRUE(raises([&] { fresh.get(bad, b); }, "invalid probe data type"));
        EXPECT_TRUE(raises(
            [&] { fresh.isInitialized(static_cast<OmbrelProbeStoredData::ProbeDataType>(bad)); },
            "invalid probe data type"));
    }
}

TEST(OmbrelProbeStoredData, MessageListBytes)
{
    OmbrelProbeStoredData d;
    d.setMessageList({"A", "BC", "DEF"});
    Bytes b(252, 0xAA);
    d.get(OmbrelProbeStoredData::MessageListPacket, b.data());
    Bytes expected(252, 0);
    const char* header = "Mess#:3";
    std::memcpy(expected.data(), header, 7);
    expected[12] = 'A';
    expected[24] = 'B', expected[25] = 'C';
    expected[36] = 'D', expected[37] = 'E', expected[38] = 'F';
    EXPECT_EQ(b, expected);

    // 25 messages: the header keeps 25, 20 are written, the reader takes 20.
    std::vector<std::string> many;
    for (int i = 0; i < 25; ++i) many.push_back("M" + std::to_string(i));
    d.setMessageList(many);
    d.get(OmbrelProbeStoredData::MessageListPacket, b.data());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data()), 8), "Mess#:25");
    OmbrelProbeStoredData back;
    back.set(OmbrelProbeStoredData::MessageListPacket, b.data());
    ASSERT_EQ(back.getMessageList().size(), 20u);
    EXPECT_EQ(back.getMessageList()[19], std::string("M19", 3) + std::string(9, '\0'));

    struct Case {
        std::string header;
        std::size_t count;
    };
    for (const Case& c : {Case{"Mess#:", 0}, Case{"Mess#:x", 0}, Case{"Mess#:-4", 0},
                          Case{"Mess#:1", 1}, Case{"Mess#:99999", 20}}) {
        SCOPED_TRACE(c.header);
        Bytes p(252, 0);
        ImageCursor{p, 0}.text(c.header);
        back.set(OmbrelProbeStoredData::MessageListPacket, p.data());
        EXPECT_TRUE(back.isInitialized(OmbrelProbeStoredData::MessageListPacket));
        EXPECT_EQ(back.getMessageList().size(), c.count);
    }
}

TEST(OmbrelProbeStoredData, IdsAndCurrentness)
{
    OmbrelProbeStoredData d;
    Bytes body(388, 0);
    EXPECT_TRUE(raises([&] { d.set(OmbrelProbeStoredData::StiffsetPacket, body.data()); },
                       "Stiffset Id not initialized"));
    EXPECT_FALSE(d.isInitialized(OmbrelProbeStoredData::StiffsetPacket));
    d.handlePhysicalAddress(17);
    EXPECT_EQ(d.getStiffsetId(), "P17");

    Bytes check(22, 0);
    ImageCursor{check, 0}.text("AB").u8(0).text("C");
    ImageCursor{check, 20}.u16(0x1234);
    d.set(OmbrelProbeStoredData::DataCheckPacket, check.data());
    EXPECT_EQ(d.getRbId(), "ABC");
    EXPECT_EQ(d.getChecksum(), 0x1234u);

    OmbrelProbeStoredData e;
    EXPECT_TRUE(raises([&] { e.getRbId(); }, "checksum not initialized"));
    EXPECT_FALSE(e.sameVersion());
    e.setChecksum(0x1234);
    EXPECT_TRUE(e.sameVersion());
    EXPECT_EQ(e.getVersion(), "2.1");
    OmbrelProbeStoredData f = readAs20();
    EXPECT_FALSE(f.isVersionCompatible() && f.sameVersion());
    f.setRbId("X");
    EXPECT_TRUE(f.sameVersion());
    EXPECT_EQ(f.getPacketSize(1), 680u);
    OmbrelProbeStoredData g = readAs20();
    g.setTargetMaskThickness(3);
    EXPECT_EQ(g.getVersion(), "2.1");
    EXPECT_EQ(g.getMaskThickness(), 3);
}

TEST(OmbrelProbeStoredData, BadBodiesClearTheirFlag)
{
    OmbrelProbeStoredData d;
    d.setRbId("P3");
    LogCapture log("WandMk1");
    Bytes body(388, 0);
    ImageCursor{body, 0}.u16(17);
    d.set(OmbrelProbeStoredData::StiffsetPacket, body.data());
    EXPECT_FALSE(d.isInitialized(OmbrelProbeStoredData::StiffsetPacket));
    // The empty body is kept and still encodes: no target.
    Bytes out(388, 0xAA);
    d.get(OmbrelProbeStoredData::StiffsetPacket, out.data());
    EXPECT_EQ(out, Bytes(388, 0));
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "Invalid Target number17"));

    Bytes image = probeImage(kSpec, 0x1111);
    d.set(OmbrelProbeStoredData::StiffsetPacket, image.data() + 8);
    EXPECT_FALSE(d.isInitialized(OmbrelProbeStoredData::StiffsetPacket));
    d.get(OmbrelProbeStoredData::StiffsetPacket, out.data());
    EXPECT_EQ(out[0], 2);  // the targets read stay
    EXPECT_EQ(log.messages(log4cplus::ERROR_LOG_LEVEL).back().rfind("Invalid Probe RB read Checksum ", 0), 0u);

    Bytes dir(8, 0);
    ImageCursor{dir, 0}.i16(1).i16(2).i16(3).u16(7);
    d.set(OmbrelProbeStoredData::DefaultDirPacket, dir.data());
    EXPECT_FALSE(d.isInitialized(OmbrelProbeStoredData::DefaultDirPacket));
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "Invalid Default Dir read Checksum 6"));
}

TEST(OmbrelProbeStoredData, AgreesWithTheImageCoder)
{
    const OmbrelProbeStoredData d = fullRecord();
    ProbeDataV1Coder coder{boost::shared_ptr<DataHandler>()};
    ProbeData data;
    ASSERT_TRUE(coder.convertFromString(imageString(probeImage(kSpec)), data));

    ASSERT_TRUE(d.isInitialized(OmbrelProbeStoredData::AllPackets));
    EXPECT_EQ(targetsOf(d.getStiffset()), targetsOf(data.getStiffset()));
    EXPECT_EQ(d.getStiffset().getId(), "RB-42");
    double a[3], b[3];
    d.getDefaultDirection(a[0], a[1], a[2]);
    data.getDefaultDir(b[0], b[1], b[2]);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(a[k], b[k]);
    EXPECT_EQ(d.getMaskThickness(), data.getMaskThickness());
    EXPECT_EQ(d.getChecksum(), data.getChecksum());
    EXPECT_EQ(d.getRbId(), data.getStiffset().getId());
    EXPECT_EQ(d.getMessageList().size(), 2u);

    // The record writes back the image it read, and the same data checksum.
    Bytes out(680, 0xAA);
    d.get(OmbrelProbeStoredData::AllPackets, out.data());
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 428), probeImage(kSpec));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()) + 428, 7), "Mess#:2");
    EXPECT_EQ(d.computeDataCheksum(), probeCrc16(out.data() + 8, 398));
    EXPECT_EQ(d.computeDataCheksum(), coder.computeDataCheksum(data));
}

TEST(OmbrelProbeStoredData, VersionTwoZeroBodyIsNeverWrittenIntoItsShortPacket)
{
    OmbrelProbeStoredData d = fullRecord();
    Bytes v = versionPacket(2, 0);
    d.set(OmbrelProbeStoredData::VersionPacket, v.data());
    const std::string msg = "rigid body of a version 2.0 record cannot be encoded";
    Bytes body(320, 0xAA);
    EXPECT_TRUE(raises([&] { d.get(OmbrelProbeStoredData::StiffsetPacket, body.data()); }, msg));
    EXPECT_EQ(body, Bytes(320, 0xAA));
    Bytes all(580, 0xAA);
    EXPECT_TRUE(raises([&] { d.get(OmbrelProbeStoredData::AllPackets, all.data()); }, msg));
    EXPECT_EQ(all, Bytes(580, 0xAA));
    EXPECT_TRUE(raises([&] { d.computeDataCheksum(); }, msg));
    std::ostringstream s;
    EXPECT_TRUE(raises([&] { s << d; }, msg));
    EXPECT_TRUE(s.str().empty());
    // Without a rigid body a 2.0 record still writes its message list.
    OmbrelProbeStoredData m = readAs20();
    m.setMessageList({"X"});
    Bytes list(252, 0xAA);
    m.get(OmbrelProbeStoredData::MessageListPacket, list.data());
    EXPECT_EQ(list[12], 'X');
}

TEST(OmbrelProbeStoredData, EncodersRefuseWhatIsNotInitialised)
{
    const OmbrelProbeStoredData d;
    Bytes b(680, 0);
    struct Case {
        int type;
        const char* message;
    };
    for (const Case& c : {Case{3, "stiffset not initialized"}, Case{4, "message List not initialized"},
                          Case{5, "Default dir not initialized"},
                          Case{6, "Mask thickness not initialized"},
                          Case{7, "Data Cheksum not initialized"}}) {
        SCOPED_TRACE(c.type);
        EXPECT_TRUE(raises([&] { d.get(c.type, b.data()); }, c.message));
    }
    double x, y, z;
    EXPECT_TRUE(raises([&] { d.getDefaultDirection(x, y, z); }, "Default direction not initialized"));
    EXPECT_TRUE(raises([&] { d.getMaskThickness(); }, "Mask Thickness not initialized"));
    EXPECT_TRUE(raises([&] { d.getChecksum(); }, "checksum not initialized"));
}

// The stream form is always the current layout: a record that is not current
// (new, or read as 2.0) reads it as such and becomes current.
TEST(OmbrelProbeStoredData, StreamReadDecodesTheCurrentLayoutIntoAnyRecord)
{
    const OmbrelProbeStoredData d = fullRecord();
    std::ostringstream out;
    out << d;
    const std::string bytes = out.str();
    OmbrelProbeStoredData fresh;
    fresh.handlePhysicalAddress(3);
    OmbrelProbeStoredData old = readAs20();
    old.handlePhysicalAddress(3);
    for (OmbrelProbeStoredData* r : {&fresh, &old}) {
        SCOPED_TRACE(r == &fresh ? "new record" : "2.0 record");
        ASSERT_FALSE(r->sameVersion());
        std::istringstream in(bytes);
        in >> *r;
        ASSERT_TRUE(in);
        EXPECT_TRUE(r->sameVersion());
        EXPECT_EQ(targetsOf(r->getStiffset()), targetsOf(d.getStiffset()));
        double x, y, z, dx, dy, dz;
        r->getDefaultDirection(x, y, z);
        d.getDefaultDirection(dx, dy, dz);
        EXPECT_EQ(std::vector<double>({x, y, z}), std::vector<double>({dx, dy, dz}));
        EXPECT_EQ(r->getMaskThickness(), d.getMaskThickness());
        std::ostringstream again;
        again << *r;
        EXPECT_EQ(again.str(), bytes);
    }
}

TEST(OmbrelProbeStoredData, StreamRoundTripAndCopy)
{
    const OmbrelProbeStoredData d = fullRecord();
    std::ostringstream out;
    out << d;
    const std::string bytes = out.str();
    ASSERT_EQ(bytes.size(), 4u + 388 + 252 + 8 + 2 + 22);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x1f\0\0\0", 4));

    OmbrelProbeStoredData back;
    back.setRbId("RB-42");
    std::istringstream in(bytes);
    in >> back;
    ASSERT_TRUE(in);
    std::ostringstream again;
    again << back;
    EXPECT_EQ(again.str(), bytes);
    EXPECT_EQ(targetsOf(back.getStiffset()), targetsOf(d.getStiffset()));

    // A cut stream changes nothing.
    OmbrelProbeStoredData cut;
    cut.setRbId("Z");
    std::istringstream shortIn(bytes.substr(0, 300));
    shortIn >> cut;
    EXPECT_FALSE(shortIn);
    EXPECT_FALSE(cut.isInitialized(OmbrelProbeStoredData::StiffsetPacket));

    OmbrelProbeStoredData copy(d);
    OmbrelProbeStoredData assigned;
    assigned = d;
    for (const OmbrelProbeStoredData* c : {&copy, &assigned}) {
        std::ostringstream s;
        s << *c;
        EXPECT_EQ(s.str(), bytes);
        EXPECT_NE(&c->getStiffset(), &d.getStiffset());
    }
}
