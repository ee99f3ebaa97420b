/*
 * Checks that an acquisition configuration keeps its content through copying, through its XML file
 * and inside other archives, and that a load that fails changes nothing. The helpers build a
 * filled configuration and a variant with regulators, and the tests save them, read them back and
 * compare them field by field. The requests are told apart by id, shutter and light mode, so their
 * order in the list is checked too. The failure test damages the text of a saved file in many ways
 * and loads each result into a configuration that carries its own id.
 */
#include "acquisition/shotkit/AcqConfig.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/make_shared.hpp>
#include <boost/serialization/vector.hpp>
#include <string>
#include <vector>

#include "acquisition/grabmaster/tests/GrabMasterTestValues.h"
#include "acquisition/shotkit/LedRegulator.h"
#include "testing/ArchiveTestSupport.h"
#include "testing/TestSupport.h"

using grabMaster::CamVideoCfg;
using grabMaster::GrabParams;

namespace {

// Sets different fields on the two cameras, so that a mix-up of their configurations shows in a
// comparison. The mean count of 3 is also searched for as text by one of the damaged-file cases,
// so both have to change together.
GrabRequest acqRequest(const std::string& id, vis::LightMode light, unsigned long shutter)
{
    GrabRequest r;
    r.setId(id);
    r.setLightMode(light);
    r.camVideoCfg(su::Camera0).setShutter(shutter);
    r.camVideoCfg(su::Camera1).setTrigStatus(CamVideoCfg::TS_Triggered);
    r.setNbImgForMean(3);
    return r;
}

// Three requests whose order and light modes tell them apart.
AcqConfig acqFilled()
{
    // The ids run c, a, b with shutters 300, 100, 200, so neither sorting by id nor by shutter
    // gives the stored order back. The damaged-file cases rely on there being exactly three
    // requests here.
    AcqConfig c;
    c.setId("probe calibration");
    GrabParams preview;
    preview.setId("preview");
    preview.setGrabStatus(GrabParams::GS_Streaming);
    preview.camVideoCfg(su::Camera1).setGain(40);
    c.setPreviewAcqParams(preview);
    GrabParams freerun;
    freerun.setId("freerun");
    freerun.ignoreAcqTimeout();
    c.setFreerunAcqParams(freerun);
    c.setGrabRequests({acqRequest("c", vis::SecondLightMode, 300), acqRequest("a", vis::FirstLightMode, 100),
                       acqRequest("b", vis::SecondLightMode, 200)});
    return c;
}

// The filled configuration whose preview and first request regulate three
// cameras, two of them through one shared regulator.
AcqConfig acqRegulated()
{
    // The regulator on request 0 is the last one in the saved file, because requests 1 and 2 have
    // none. The cases that search backwards for a regulator's text therefore hit the one with
    // shutter 222.
    AcqConfig c = acqFilled();
    const auto regulator = [](unsigned short shutter) {
        auto r = boost::make_shared<LedRegulator>();
        r->setInitShutter(shutter);
        return r;
    };
    GrabParams preview = c.getPreviewAcqParams();
    // One object is set on both preview cameras, so the archive has to store a pointer to an
    // object it has already written, besides the plain case of one pointer per object.
    const auto shared = regulator(111);
    preview.camVideoCfg(su::Camera0).setRegulator(shared);
    preview.camVideoCfg(su::Camera1).setRegulator(shared);
    c.setPreviewAcqParams(preview);
    // The list is copied, changed and set back as a whole, the same way as the preview above.
    std::vector<GrabRequest> requests = c.getGrabRequests();
    requests[0].camVideoCfg(su::Camera1).setRegulator(regulator(222));
    c.setGrabRequests(requests);
    return c;
}

// The ASSERT on the sizes leaves only this helper when it fails, which keeps the loop from
// indexing past the shorter list; the calling test goes on. The light mode is compared separately,
// since expectSameParams is also used for plain GrabParams.
void expectSameAcq(const AcqConfig& a, const AcqConfig& b)
{
    EXPECT_EQ(a.getId(), b.getId());
    gmtest::expectSameParams(a.getPreviewAcqParams(), b.getPreviewAcqParams());
    gmtest::expectSameParams(a.getFreerunAcqParams(), b.getFreerunAcqParams());
    ASSERT_EQ(a.getGrabRequests().size(), b.getGrabRequests().size());
    for (std::size_t i = 0; i < a.getGrabRequests().size(); ++i) {
        gmtest::expectSameParams(a.getGrabRequests()[i], b.getGrabRequests()[i]);
        EXPECT_EQ(a.getGrabRequests()[i].getLightMode(), b.getGrabRequests()[i].getLightMode()) << i;
    }
}

// Reduces a configuration to its request ids in list order, so one comparison covers both the
// number and the order of the requests.
std::vector<std::string> acqIds(const AcqConfig& c)
{
    std::vector<std::string> ids;
    for (const GrabRequest& r : c.getGrabRequests()) ids.push_back(r.getId());
    return ids;
}

}  // namespace

TEST(AcqConfigTest, NewValuesAndCopies)
{
    const GrabRequest r;
    EXPECT_EQ(r.getLightMode(), vis::FirstLightMode);
    gmtest::expectSameParams(r, GrabParams());
    GrabRequest lit = acqRequest("x", vis::SecondLightMode, 5);
    GrabRequest copy(lit);
    EXPECT_EQ(copy.getLightMode(), vis::SecondLightMode);
    gmtest::expectSameParams(copy, lit);
    // Assigning a default request over a filled one shows that assignment also overwrites the
    // light mode: it goes from the second mode back to the first.
    copy = r;
    EXPECT_EQ(copy.getLightMode(), vis::FirstLightMode);

    const AcqConfig c;
    EXPECT_EQ(c.getId(), "no_name");
    gmtest::expectSameParams(c.getPreviewAcqParams(), GrabParams());
    gmtest::expectSameParams(c.getFreerunAcqParams(), GrabParams());
    EXPECT_TRUE(c.getGrabRequests().empty());
    AcqConfig filled = acqFilled();
    AcqConfig copied(filled);
    expectSameAcq(copied, filled);
    // The getter gives access to the configuration's own parameters, so this changes the source
    // after it was copied. The copy must still answer "preview".
    filled.getPreviewAcqParams().setId("changed");
    EXPECT_EQ(copied.getPreviewAcqParams().getId(), "preview");
    // Assigning an empty configuration has to remove the three requests as well as reset the ids.
    copied = AcqConfig();
    expectSameAcq(copied, AcqConfig());
}

TEST(AcqConfigTest, FilesRoundTripWithTheOrderOfTheRequests)
{
    testsupport::TempDir dir;
    // The filled configuration comes last on purpose: both use the same file name, and the load
    // after the loop reads what the second pass left there.
    for (const AcqConfig& c : {AcqConfig(), acqFilled()}) {
        c.save(dir / "acq.xml");
        // The target starts with three requests and a foreign id, so a load that only added to the
        // old content would be noticed. In the first pass the list has to become empty.
        AcqConfig loaded = acqFilled();
        loaded.setId("other");
        loaded.load(dir / "acq.xml");
        expectSameAcq(loaded, c);
    }
    AcqConfig loaded;
    loaded.load(dir / "acq.xml");
    EXPECT_EQ(acqIds(loaded), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(loaded.getGrabRequests()[0].getLightMode(), vis::SecondLightMode);
    EXPECT_EQ(loaded.getGrabRequests()[1].getLightMode(), vis::FirstLightMode);
    EXPECT_EQ(loaded.getGrabRequests()[2].camVideoCfg(su::Camera0).getShutter(), 200u);

    // Embedded in other archives, both forms.
    AcqConfig fromXml, fromBinary;
    testsupport::fromXml(testsupport::toXml(acqFilled()), fromXml);
    expectSameAcq(fromXml, acqFilled());
    testsupport::fromBinary(testsupport::toBinary(acqFilled()), fromBinary);
    expectSameAcq(fromBinary, acqFilled());
    EXPECT_EQ(acqIds(fromBinary), (std::vector<std::string>{"c", "a", "b"}));

    // Several in one archive: the class information of the requests is
    // written once, with the first.
    AcqConfig second = acqFilled();
    second.setGrabRequests({acqRequest("z", vis::FirstLightMode, 9)});
    // The three differ in their number of requests, 3, 1 and 0, so a reader that lost its place in
    // one of them would spoil the next.
    const std::vector<AcqConfig> both{acqFilled(), second, AcqConfig()};
    for (const bool xml : {true, false}) {
        std::vector<AcqConfig> back;
        if (xml)
            testsupport::fromXml(testsupport::toXml(both), back);
        else
            testsupport::fromBinary(testsupport::toBinary(both), back);
        ASSERT_EQ(back.size(), 3u) << xml;
        for (std::size_t i = 0; i < 3; ++i) expectSameAcq(back[i], both[i]);
    }
}

TEST(AcqConfigTest, XmlFileElementsInTheirOrder)
{
    testsupport::TempDir dir;
    acqFilled().save(dir / "acq.xml");
    const auto tree = testsupport::parseXml(testsupport::readFile(dir / "acq.xml"));
    const auto& root = tree.get_child("boost_serialization.acqConfig");
    EXPECT_EQ(root.get<int>("<xmlattr>.version"), 0);
    EXPECT_EQ(testsupport::childNames(root),
              (std::vector<std::string>{"id", "previewAcqParams", "freerunAcqParams", "grabRequests"}));
    EXPECT_EQ(root.get<std::string>("id"), "probe calibration");
    EXPECT_EQ(root.get<std::string>("previewAcqParams.strId"), "preview");
    const auto& requests = root.get_child("grabRequests");
    EXPECT_EQ(testsupport::childNames(requests),
              (std::vector<std::string>{"count", "item_version", "item", "item", "item"}));
    EXPECT_EQ(requests.get<int>("count"), 3);
    std::vector<std::string> lights;
    // The count and item_version elements stand beside the items and are skipped. Each item gives
    // one "id=light mode" text, with the second light mode stored as 1 and the first as 0.
    for (const auto& item : requests) {
        if (item.first != "item") continue;
        EXPECT_EQ(testsupport::childNames(item.second),
                  (std::vector<std::string>{"GrabParams", "lightMode"}));
        lights.push_back(item.second.get<std::string>("GrabParams.strId") + "=" +
                         item.second.get<std::string>("lightMode"));
    }
    EXPECT_EQ(lights, (std::vector<std::string>{"c=1", "a=0", "b=1"}));
}

// Each case changes a valid file at one place, loads it and expects an archive_exception with the
// target unchanged. Only the case with the long end tag is expected to load.
TEST(AcqConfigTest, FailedLoadLeavesTheConfigurationAsItWas)
{
    testsupport::TempDir dir;
    acqFilled().save(dir / "good.xml");
    const std::string good = testsupport::readFile(dir / "good.xml");
    acqRegulated().save(dir / "regulated.xml");
    const std::string regulated = testsupport::readFile(dir / "regulated.xml");
    // Keeps the text before the first occurrence of the mark. For "<lightMode>" that is inside the
    // first request, after its grab parameters.
    const auto cut = [&](const char* mark) { return good.substr(0, good.find(mark)); };
    // Replaces the first occurrence only. If the text is not found, std::string::replace throws
    // std::out_of_range, so a changed file format stops the test instead of loading an undamaged
    // file.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case {
        const char* name;
        std::string text;
    };
    // The count of 4 asks for one item more than the file has. The huge count is 2 to the power
    // 60; it too has to end in an archive_exception, as a std::length_error or std::bad_alloc
    // would not be caught by the loop below. In the good file the regulators are null pointers,
    // written with class_id -1, and the unknown class case turns the first of them into an object
    // of class number 77.
    const Case cases[] = {
        {"empty", ""},
        {"no archive", "<?xml version=\"1.0\"?>\n"},
        {"cut in the first request", cut("<lightMode>")},
        {"cut before the closing tag", cut("</boost_serialization>")},
        {"damaged closing tag", replaced("</boost_serialization>", "</boost_serialization")},
        {"count past the requests", replaced("<count>3</count>", "<count>4</count>")},
        {"huge count", replaced("<count>3</count>", "<count>1152921504606846976</count>")},
        {"number that is not one", replaced("<nbImagesForMean>3<", "<nbImagesForMean>x<")},
        {"unknown regulator class",
         replaced("<px class_id=\"-1\">",
                  "<px class_id=\"77\" class_name=\"LedRegulator\" tracking_level=\"1\" "
                  "version=\"0\" object_id=\"_99\">")},
        {"long end tag", replaced("</lightMode>", "</lightModeAndMore>")},
        // Numbers outside an enumeration's values.
        {"strobe polarity 2", replaced("<count>4</count>\n\t\t\t\t\t\t<item>1</item>",
                                       "<count>4</count>\n\t\t\t\t\t\t<item>2</item>")},
        {"grab status 5", replaced("<grabStatus>0<", "<grabStatus>5<")},
        {"shot mode -1", replaced("<shotMode>1<", "<shotMode>-1<")},
        {"light mode 2", replaced("<lightMode>1<", "<lightMode>2<")},
        {"stored file with strobe polarity 2",
         testsupport::readFile("data/acqconfig-strobe-polarity-2.xml")},
        // The regulators read before the cut are held, the one cut is not.
        {"cut in the last regulator", regulated.substr(0, regulated.rfind("<nInitShutter>"))},
        // The regulator is read whole and the read fails where its element should end.
        {"no end tag after a regulator",
         [&] {
             std::string text = regulated;
             const std::size_t at = text.rfind("</Regulator>");
             // 12 is the length of "</Regulator>". The end tag becomes a second start tag, so
             // everything before it is still complete.
             return text.replace(at, 12, "<Regulator>");
         }()},
        {"regulator pointer naming the class of the grab parameters",
         [&] {
             std::string text = regulated;
             const std::string mark = "<px class_id=\"";
             // Searching backwards from the first class name finds the px tag that carries it, and
             // adding the mark's length steps to the first digit of its class number. The digits
             // up to the closing quote are then replaced by 1.
             const std::size_t at =
                 text.rfind(mark, text.find("class_name=\"LedRegulator\"")) + mark.size();
             return text.replace(at, text.find('"', at) - at, "1");
         }()},
        {"regulator pointer naming another stored class",
         [&] {
             std::string text = regulated;
             const std::string name = "class_name=\"LedRegulator\"";
             // Only the first class name is exchanged; the class number and all that follows stay
             // as saved.
             return text.replace(text.find(name), name.size(), "class_name=\"PiecewiseImg\"");
         }()},
        {"regulator pointer naming the object of the grab parameters",
         [&] {
             std::string text = regulated;
             const std::string mark = "object_id=\"_";
             // Searches forward this time, because the object number follows the class name in the
             // tag. The result is object_id "_0", a number that the archive has already given out.
             const std::size_t at =
                 text.find(mark, text.find("class_name=\"LedRegulator\"")) + mark.size();
             return text.replace(at, text.find('"', at) - at, "0");
         }()},
        {"stored file cut in a regulator", testsupport::readFile("data/acqconfig-cut-in-regulator.xml")},
    };
    for (const Case& c : cases) {
        testsupport::writeFile(dir / "bad.xml", c.text);
        AcqConfig kept = acqFilled();
        // The id differs from the "probe calibration" in the files, so a load that had stored the
        // id before it failed would show up.
        kept.setId("kept");
        // Set only when an archive_exception arrives. For the unknown regulator class the code has
        // to be input_stream_error too, while the other cases accept every code.
        bool raised = false;
        try {
            kept.load(dir / "bad.xml");
        } catch (const boost::archive::archive_exception& e) {
            // the configuration's own load error, not the library's
            raised = std::string(c.name) != "unknown regulator class" ||
                     e.code == boost::archive::archive_exception::input_stream_error;
        }
        if (std::string(c.name) == "long end tag") {
            // End tags are not compared with the item names.
            EXPECT_FALSE(raised);
            // This load succeeds and replaces the content, so the checks for an unchanged
            // configuration must be skipped.
            continue;
        }
        EXPECT_TRUE(raised) << c.name;
        EXPECT_EQ(kept.getId(), "kept") << c.name;
        EXPECT_EQ(acqIds(kept), (std::vector<std::string>{"c", "a", "b"})) << c.name;
    }
    AcqConfig kept = acqFilled();
    EXPECT_THROW(kept.load(dir / "missing.xml"), boost::archive::archive_exception);
    EXPECT_EQ(acqIds(kept), (std::vector<std::string>{"c", "a", "b"}));
    // Saving reports a file it cannot create with the library's own Error, whereas loading a file
    // that does not exist gives an archive_exception.
    EXPECT_THROW(acqFilled().save(dir / "no folder/acq.xml"), Error);
}
