// The rigid-body editing module with a rigid-body database in a temporary
// folder, reflector files from tests/data and rendered pairs of known
// targets.
#include "server/conductor/modules/RBEdit.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <cmath>

#include "comm/doortalk/RBEditToUCB.h"
#include "comm/doortalk/UforRBEditDoorCoder.h"
#include "frame/OmbrelMonitor.h"
#include "frame/RBCoordSystem.h"
#include "frame/StiffsetDB.h"
#include "server/conductor/tests/DataServicesFixture.h"
#include "server/conductor/tests/SurveyFixture.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/RBEditSettings.h"
#include "settings/RFDetectorSettings.h"
#include "testing/DetectionHead.h"
#include "testing/ProbeScenes.h"
#include "testing/TestSupport.h"
#include "testing/VideoHub.h"

namespace rbedittest {

namespace fs = boost::filesystem;

// Turns each callback into a short text, the message number followed by its main values, so that a
// test can compare both content and order in one step. Data too large for the text is kept beside
// it.
struct Answers : oisa::RBEditToUCB {
    // One call of onTargets; positions and codes belong together by index.
    struct Targets {
        bool probe;
        double tip[3], dir[3];
        std::vector<Vector> positions;
        std::vector<unsigned short> codes;
    };
    std::vector<std::string> messages;
    std::vector<Targets> targets;
    std::vector<Rb::Stiffset> bodies;
    std::vector<Vector> imported;

    void onTargets(bool probe, const double* tip, const double* dir,
                   const std::vector<Vector>& positions,
                   const std::vector<unsigned short>& codes) override
    {
        // The tip and direction arrive as bare pointers, so their three values are copied to
        // remain readable after the call.
        targets.push_back({probe, {tip[0], tip[1], tip[2]}, {dir[0], dir[1], dir[2]}, positions,
                           codes});
        messages.push_back("137");
    }
    void onError(RBEditData::Error e) override
    {
        messages.push_back("140 " + std::to_string(static_cast<int>(e)));
    }
    void onProbeAct(int a) override { messages.push_back("141 " + std::to_string(a)); }
    void onSetRB(const Rb::Stiffset& rb) override
    {
        bodies.push_back(rb);
        messages.push_back("138 " + rb.getId() + " " + std::to_string(rb.getNbTargets()));
    }
    void onSaved(std::string id, int n) override
    {
        messages.push_back("139 " + id + " " + std::to_string(n));
    }
    void onImportReflectors(const std::vector<Vector>& p) override
    {
        // Holds the latest import only; a failed import does not touch it.
        imported = p;
        messages.push_back("142 " + std::to_string(p.size()));
    }
    void onRefToSensorTransf(const MatrixTH&) override { messages.push_back("143"); }
};

// End codes of actions, in order. They are global because the plain function below has no access
// to the fixture; the fixture empties the list before each test.
std::vector<int> g_ends;
void recordEnd(int code) { g_ends.push_back(code); }

const char* const kData = CONDUCTOR_TEST_DATA;

// Gives each test a module wired to a recording callback and a database holding the body ref.
// Members are destroyed in reverse order, so the module pointer is released before the settings,
// answers, database, head and video hub that were passed to it.
struct RBEditModule : ::testing::Test {
    surveytest::LiveSession session;
    testsupport::VideoHub video;
    detectionhead::Head<> head;
    testsupport::TempDir dir{"rbedit-module"};
    boost::shared_ptr<StiffsetDB> db;
    boost::shared_ptr<Answers> answers = boost::make_shared<Answers>();
    boost::shared_ptr<RBCoordSystem> cs = boost::make_shared<RBCoordSystem>();
    RBEditSettings rbSettings;
    ProbeDetectorSettings probeSettings;
    RFDetectorSettings rfSettings;
    boost::shared_ptr<oapm::RBEdit> module;
    grabMaster::GrabParams gp;

    RBEditModule()
    {
        // The monitor is a singleton shared by the whole process, so its state is set for each
        // test instead of relying on what an earlier one left.
        OmbrelMonitor::getInstance().setTxTypeCompatible(true);
        OmbrelMonitor::getInstance().setSensorStatus(StatusData::SensorStatus(13), 0.0);
        fs::create_directories(dir.path / "db");
        fs::create_directories(dir.path / "files");
        db = boost::make_shared<StiffsetDB>((dir.path / "db").string());
        // Two of these names differ only in the case of the extension, so the copy needs a file
        // system that tells them apart.
        for (const char* f : {"reflectors.txt", "scale0.txt", "reflectors.csv", "reflectors.TXT"})
            fs::copy_file(fs::path(kData) / f, dir.path / "files" / f);
        Rb::Stiffset ref("ref");
        // Four targets on a curve, at (0, 0), (30, 7), (60, 28) and (90, 63). The count 4
        // reappears in the 138 messages.
        for (int i = 0; i < 4; ++i) ref.insertTarget(i, 30.0 * i, 7.0 * i * i, 0);
        EXPECT_EQ(db->addRB(ref), StiffsetDB::Success);
        g_ends.clear();
        // Installed before the first module is created, so that no end goes unrecorded.
        oapm::Action::setAutoDestroyFunc(recordEnd);
        start();
    }
    ~RBEditModule() override
    {
        if (module) module->clearCB(true);
        // This function is shared by all actions, so leaving it set would let later tests write
        // into the list here.
        oapm::Action::setAutoDestroyFunc(nullptr);
    }
    // Also called within a test to get a fresh module after the coordinate system was changed. The
    // new module is fully built before the pointer lets go of the old one. The temporary folder is
    // the only root given, which decides what can be imported.
    void start()
    {
        module = boost::make_shared<oapm::RBEdit>(video.hub, head.engine, head.volume, answers, db,
                                                  rbSettings, probeSettings, rfSettings);
        module->setClientPathRoots({dir.path.string()});
        module->setTargetCS(cs);
    }
    // Swapping empties the record, so each check sees just the messages sent since the previous
    // one.
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(answers->messages);
        return out;
    }
};

TEST_F(RBEditModule, ChoosingABodyAnswersItWithTheTransform)
{
    module->onRBId("ref");
    EXPECT_EQ(take(), (std::vector<std::string>{"138 ref 4", "143"}));
    // The fixture stored ref in the database, so it is not new; fresh is not stored anywhere, and
    // the 4 targets it reports come from ref.
    EXPECT_FALSE(module->isNewRb());
    // A new id keeps the previous targets.
    module->onRBId("fresh");
    EXPECT_EQ(take(), (std::vector<std::string>{"138 fresh 4", "143"}));
    EXPECT_TRUE(module->isNewRb());
    EXPECT_TRUE(g_ends.empty());

    // A damaged file: error 0 and the end of the action.
    Rb::Stiffset broken("broken");
    // The body is saved properly first so that the database creates its file, which is then
    // overwritten.
    broken.insertTarget(1, 0, 0, 0);
    ASSERT_EQ(db->addRB(broken), StiffsetDB::Success);
    // The file is found by a part of its name, and the count proves that exactly one was damaged.
    // Without it, a changed naming scheme would leave the body intact and the failure below would
    // be hard to explain.
    int damaged = 0;
    for (const auto& e : fs::directory_iterator(dir.path / "db"))
        if (e.path().filename().string().find("broken") != std::string::npos) {
            testsupport::writeFile(e.path().string(), "not a body");
            ++damaged;
        }
    ASSERT_EQ(damaged, 1);
    module->onRBId("broken");
    EXPECT_EQ(take(), (std::vector<std::string>{"140 0"}));
    EXPECT_EQ(g_ends, (std::vector<int>{0}));
}

TEST_F(RBEditModule, IdsThatAreNoPlainFileNamesAreRefused)
{
    // The id with blanks around the two dots is refused like the bare one, and so is the empty id.
    for (const char* id : {"../x", "a/b", "..", " .. ", ""}) {
        SCOPED_TRACE(id);
        g_ends.clear();
        module->onRBId(id);
        EXPECT_EQ(take(), (std::vector<std::string>{"140 0"}));
        EXPECT_EQ(g_ends, (std::vector<int>{0}));
    }
    // Taken from the database folder, ../x would land one level up, in the temporary folder
    // itself, with or without an extension.
    EXPECT_FALSE(fs::exists(dir.path / "x.rb"));
    EXPECT_FALSE(fs::exists(dir.path / "x"));
    // Ordinary ids pass.
    module->onRBId("Frame 2_a-b.c");
    // Blanks, dots, dashes and underscores within a name are fine. The count is 0 because the
    // refused ids loaded nothing that a new body could take over.
    EXPECT_EQ(take(), (std::vector<std::string>{"138 Frame 2_a-b.c 0", "143"}));
}

TEST_F(RBEditModule, SavingWritesTheBodyAndTheReferenceFramesBodyUpdatesTheSystem)
{
    module->onRBId("fresh");
    take();
    Rb::Stiffset body("fresh");
    // The ids have a gap on purpose: they must come back from the database as given, not
    // renumbered.
    body.insertTarget(1, 0, 0, 0);
    body.insertTarget(2, 80, 0, 0);
    body.insertTarget(5, 0, 60, 0);
    module->onSave(body);
    EXPECT_EQ(take(), (std::vector<std::string>{"139 fresh 3"}));
    Rb::Stiffset back;
    ASSERT_EQ(db->getRB("fresh", back), StiffsetDB::Success);
    ASSERT_EQ(back.getNbTargets(), 3);
    for (int id : {1, 2, 5}) {
        double a[3], b[3];
        body.getTargetPosition(id, a[0], a[1], a[2]);
        back.getTargetPosition(id, b[0], b[1], b[2]);
        for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(a[k], b[k]);
    }

    // Another id than the chosen one: refused, nothing changes.
    Rb::Stiffset other("other");
    // The refusal is an exception rather than a 140 message. The module goes on editing fresh, and
    // the abort below still ends with code 0.
    EXPECT_TRUE(testsupport::raises([&] { module->onSave(other); },
                                    "Rigid Body to save (other) has not same Id as loaded :fresh"));
    EXPECT_FALSE(db->exist("other"));
    EXPECT_EQ(module->editedRb().getId(), "fresh");
    module->onAbort();
    EXPECT_EQ(g_ends, (std::vector<int>{0}));

    // The reference frame's body, not detected by itself: status 4, then
    // the end asks for the frame's detection; detected by itself: 0.
    for (bool detect : {false, true}) {
        SCOPED_TRACE(detect);
        Rb::Stiffset ref;
        ASSERT_EQ(db->getRB("ref", ref), StiffsetDB::Success);
        // The system must hold the body under edit, since the save recognizes the reference
        // frame's body through it; start() then hands it to a new module.
        cs->setStiffset(ref);
        cs->detectIt(detect);
        start();
        module->onRBId("ref");
        // The passes build on each other. The first adds target 9 to the 4 stored ones and saves
        // 5; the second reads those 5 back and adds target 10, giving 6. Using 9 again would not
        // add a target.
        ref.insertTarget(detect ? 10 : 9, 1, 2, 3);
        // Set to another value first, so that the 4 read below must come from the save. It is
        // expected in both passes; only the end code depends on the detection.
        OmbrelMonitor::getInstance().setCSStatus(StatusData::CSStatus(1));
        module->onSave(ref);
        EXPECT_EQ(cs->getStiffset().getNbTargets(), detect ? 6 : 5);
        EXPECT_EQ(OmbrelMonitor::getInstance().getCSStatus(), 4);
        g_ends.clear();
        module->onAbort();
        EXPECT_EQ(g_ends, (std::vector<int>{detect ? 0 : 4}));
    }
}

TEST_F(RBEditModule, ReflectorFilesAreReadByTheirExtension)
{
    struct Case {
        const char* file;
        std::vector<std::string> sent;
        std::vector<std::array<double, 3>> positions;
    };
    // A missing file gives the same error 3 as one whose content is refused, and no positions are
    // sent with it.
    const Case cases[] = {
        {"reflectors.txt", {"142 3"}, {{10, 20, 30}, {-5.5, 0.25, 1500}, {1, 2, 3}}},
        {"reflectors.csv", {"142 2"}, {{1.5, 2.5, 3.5}, {-4, 5, -6}}},
        {"reflectors.TXT", {"142 2"}, {{1.5, 2.5, 3.5}, {-4, 5, -6}}},
        {"scale0.txt", {"140 3"}, {}},
        {"missing.txt", {"140 3"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A failed import leaves the earlier positions in place, which would spoil the size check
        // for the rows that expect none.
        answers->imported.clear();
        module->onImportReflectors((dir.path / "files" / c.file).string());
        EXPECT_EQ(take(), c.sent);
        ASSERT_EQ(answers->imported.size(), c.positions.size());
        for (std::size_t i = 0; i < c.positions.size(); ++i)
            for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(answers->imported[i][k], c.positions[i][k]);
    }
    // Outside the allowed roots.
    module->onImportReflectors((fs::path(kData) / "reflectors.csv").string());
    EXPECT_EQ(take(), (std::vector<std::string>{"140 3"}));
    // 134 and 135 change nothing.
    const double p[3] = {1, 2, 3};
    module->onAddTarget(p);
    module->onDelTarget(2);
    EXPECT_TRUE(take().empty());
}

TEST_F(RBEditModule, TargetsInViewGoOutWithTheirCodesOnceABodyIsChosen)
{
    probescene::Settings s;
    s.reflections = 6;
    probescene::Scene scene(s);
    scene.render();
    detectionhead::Samples samples(*scene.frame, 1000.0);
    // Before a body is chosen, images are taken without any answer.
    module->onImages(gp, *samples.img[0], *samples.img[1]);
    EXPECT_TRUE(take().empty());

    module->onRBId("ref");
    take();
    // A fixed reference frame at a known transform.
    const MatrixTH frame(0.1, -0.2, 0.3, 50.0, -20.0, 1300.0);
    Rb::Stiffset ref;
    ASSERT_EQ(db->getRB("ref", ref), StiffsetDB::Success);
    cs->setStiffset(ref);
    cs->detectIt(false);
    // The system gets the inverse of the frame, and the expected positions below are computed with
    // that same inverse. The answers must therefore be in the coordinates of the reference frame,
    // not in those of the sensor.
    cs->setTransform(MatrixTH(frame.inverse()));
    module->reset();
    // Between the planes everything; then the deepest reflection behind them.
    std::vector<Vector> free;
    // No probe given: its targets are free targets too.
    for (std::size_t i = 0; i < scene.points.size(); ++i)
        free.push_back(probescene::moved(probescene::centralRef(), scene.points[i]));
    // Finds the reflection with the largest depth, then the second largest depth. A far plane
    // halfway between them cuts off exactly one: with depths 1300, 1320 and 1350 it would stand at
    // 1335.
    std::size_t deepest = 0;
    for (std::size_t i = 0; i < free.size(); ++i)
        if (free[i][2] > free[deepest][2]) deepest = i;
    double second = 0.0;
    for (std::size_t i = 0; i < free.size(); ++i)
        if (i != deepest) second = std::max(second, free[i][2]);
    // The first pass leaves the planes alone and expects code 0 throughout. The second moves the
    // far plane; the deepest reflection is still sent, but with code 2.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        if (pass == 1) head.volume.setClippingPlanes(1000, (free[deepest][2] + second) / 2);
        module->onImages(gp, *samples.img[0], *samples.img[1]);
        ASSERT_EQ(take(), (std::vector<std::string>{"137"}));
        const Answers::Targets& t = answers->targets.back();
        EXPECT_FALSE(t.probe);
        // Without a probe the tip and direction still carry values: the tip has x at 0 and the
        // direction has z at 1.
        EXPECT_EQ(t.tip[0], 0.0);
        EXPECT_EQ(t.dir[2], 1.0);
        ASSERT_EQ(t.positions.size(), free.size());
        for (std::size_t i = 0; i < free.size(); ++i) {
            const Vector expected = probescene::moved(MatrixTH(frame.inverse()), free[i]);
            // The answers may come in any order, so each expected point is searched for within
            // 0.05. The index is stored plus one, which leaves 0 to mean that nothing was near
            // enough.
            std::size_t match = 0;
            for (std::size_t j = 0; j < t.positions.size(); ++j)
                if (std::hypot(t.positions[j][0] - expected[0],
                               t.positions[j][1] - expected[1],
                               t.positions[j][2] - expected[2]) < 0.05)
                    match = j + 1;
            ASSERT_GT(match, 0u) << i;
            EXPECT_EQ(t.codes[match - 1], pass == 1 && i == deepest ? 2 : 0) << i;
        }
    }
    head.volume.setClippingPlanes(1000, 2000);
}

TEST_F(RBEditModule, ButtonsAndTransformError)
{
    // A click sends one message and the other event values send nothing. The first two buttons are
    // clicked in the first call and give 1 and 0, so the number is not the button's index; the
    // third is clicked alone in the second call and gives 2.
    module->onButton(7, ButtonsStatus{{0, 0, 0}}, ButtonsEvents{{BE_Clicked, BE_Clicked, 2}});
    module->onButton(7, ButtonsStatus{{0, 0, 0}}, ButtonsEvents{{0, 3, BE_Clicked}});
    EXPECT_EQ(take(), (std::vector<std::string>{"141 1", "141 0", "141 2"}));
    // A coordinate system whose base was moved: error 2.
    auto moved = boost::make_shared<RBCoordSystem>();
    // The error comes at once from setTargetCS, before any body is chosen. The unmoved system of
    // the fixture causes no such message.
    moved->moveRbBase(MatrixTH(0, 0, 0.1, 1, 2, 3));
    module->setTargetCS(moved);
    EXPECT_EQ(take(), (std::vector<std::string>{"140 2"}));
    // Null pointers are refused by an exception whose text is the violated condition.
    EXPECT_TRUE(testsupport::raises([&] { module->setTargetCS(nullptr); },
                                    "pTargetCs.get() != NULL"));
    EXPECT_TRUE(testsupport::raises([&] { module->setProbe(nullptr); }, "pProbe.get() != NULL"));
}

// Through the controller, over loopback clients.
struct EditEvents : oisa::RBEditToUCB, testsupport::CallLog {
    // Only these three callbacks are logged, each by name and main values, so other answers would
    // not show up in the lists compared below.
    void onError(RBEditData::Error e) override { add("onError", static_cast<int>(e)); }
    void onSetRB(const Rb::Stiffset& rb) override { add("onSetRB", rb.getId(), rb.getNbTargets()); }
    void onRefToSensorTransf(const MatrixTH&) override { add("onRefToSensorTransf"); }
};

// A client with the editing service added to its connection. The callback is set before the coder
// is attached, so that an answer finds its receiver.
struct EditClient : dataservices::Client {
    boost::shared_ptr<oisa::UforRBEditDoorCoder> edit =
        boost::make_shared<oisa::UforRBEditDoorCoder>();
    boost::shared_ptr<EditEvents> events = boost::make_shared<EditEvents>();
    EditClient()
    {
        edit->setCallback(events);
        door->addCoder(edit, door, -1);
    }
};

TEST(RBEditThroughTheController, ChoosingBodiesOverTheService)
{
    dataservices::Server s;
    OmbrelMonitor::getInstance().setTxTypeCompatible(true);
    OmbrelMonitor::getInstance().setSensorStatus(StatusData::SensorStatus(13), 0.0);
    Rb::Stiffset ref("ref");
    // Three targets here, not four as in the fixture, hence the count 3 for both bodies below.
    for (int i = 0; i < 3; ++i) ref.insertTarget(i, 10.0 * i, i, 0);
    ASSERT_EQ(s.ctrl->getStiffsetDb()->addRB(ref), StiffsetDB::Success);
    s.ctrl->onAction(OAData::Measure);
    EditClient c, other;
    c.join(s);
    other.join(s);
    // A reference system on a moved base: error 2 to the requester alone.
    s.ctrl->getRefFrame()->moveRbBase(MatrixTH(0, 0, 0, 5, 0, 0));
    c.oa->onAction(OAData::RBEdit);
    EXPECT_EQ(dataservices::Client::take(*c.events, 1), (dataservices::Calls{"onError 2"}));
    // Error 2 does not end the action: the editing module is now the main one and answers the ids
    // that follow.
    ASSERT_TRUE(boost::dynamic_pointer_cast<oapm::RBEdit>(s.ctrl->getMainAction()));

    c.edit->onRBId("ref");
    EXPECT_EQ(dataservices::Client::take(*c.events, 2),
              (dataservices::Calls{"onSetRB [ref] 3", "onRefToSensorTransf"}));
    // The blank in the id survives the transfer, and the new body takes over the three targets of
    // ref.
    c.edit->onRBId("new one");
    EXPECT_EQ(dataservices::Client::take(*c.events, 2),
              (dataservices::Calls{"onSetRB [new one] 3", "onRefToSensorTransf"}));
    // The check on plain file names holds for ids coming over the service too.
    c.edit->onRBId("../x");
    EXPECT_EQ(dataservices::Client::take(*c.events, 1), (dataservices::Calls{"onError 0"}));
}

}  // namespace rbedittest
