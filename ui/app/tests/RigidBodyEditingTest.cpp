// The rigid-body editing against the scripted server: the creation window
// the rigid body opens, the events it is fed, the requests of its callbacks
// (decoded as the server decodes them), the errors and the saved body.
#include <gtest/gtest.h>

#include <QImage>

#include <list>

#include "bodies/stiffset/Stiffset.h"
#include "comm/doortalk/RBEditForUDoorCoder.h"
#include "comm/doortalk/UforRBEditDoorCoder.h"
#include "library/processing/math/MatrixTH.h"
#include "platform/mfc/FileDialog.h"
#include "settings/CameraProcessingSettings.h"
#include "settings/RBEditSettings.h"
#include "testing/GuiTestSupport.h"
#include "ui/app/OspRBDBToUCB.h"
#include "ui/app/OspRBEditToUCB.h"
#include "ui/app/RbListTreeCtrl.h"
#include "ui/app/tests/KorvoHarness.h"
#include "ui/components/bodyforge/BodyCreator.h"
#include "ui/components/bodyforge/BodyForgeByVisionWnd.h"
#include "ui/components/bodyforge/CustomEditBox.h"
#include "ui/components/lumiscene/GLSphere.h"

namespace {

using testsupport::PacketValue;
using EditEvents = korvotest::ServerSideCoder<oisa::RBEditForUDoorCoder>;

// The length 3 goes with the pointer, so it has to match the size of the array above it.
Vector rbVec(double x, double y, double z)
{
    const double p[3] = {x, y, z};
    return Vector(p, 3);
}

// The server's side of request 131: the rigid body it decodes.
class SavedBodies : public oisa::UtoRBEditCB {
public:
    // Appends a copy of each decoded body, so a test can check how many saves a packet held as
    // well as what they contained.
    void onSave(Rb::Stiffset& rb) override { bodies.push_back(rb); }
    std::vector<Rb::Stiffset> bodies;
};

// Target id -> position of a body.
std::map<int, std::array<double, 3>> targetsOf(const Rb::Stiffset& body)
{
    // The result is keyed by target id, so comparing it with an expected map does not depend on
    // the order in which the body lists its ids.
    std::list<int> ids;
    body.getTargetsList(ids);
    std::map<int, std::array<double, 3>> out;
    for (int id : ids) {
        std::array<double, 3> p{};
        body.getTargetPosition(id, p[0], p[1], p[2]);
        out[id] = p;
    }
    return out;
}

// Common ground of the tests here: starts the rigid-body action, feeds it server events and reads
// back the requests it sent. Among the packet ids given to the base class, 130 to 133 and 136 are
// the ones these tests inspect.
class RigidBodyEditing : public korvotest::ScriptedProgramTest {
protected:
    RigidBodyEditing() : ScriptedProgramTest({2, 3, 7, 8, 130, 131, 132, 133, 136}) {}
    void TearDown() override
    {
        // A responder set by a test may capture that test's locals by reference, so it is removed
        // before a later file dialog could call it.
        mfc::setFileDialogResponder(nullptr);
        ScriptedProgramTest::TearDown();
    }

    // The dialog's Learn (existing false) or Edit asked for the action, the
    // server accepted it: the receiver is on the door.
    boost::shared_ptr<OspRBEditToUCB> startEditing(const std::string& id, bool existing)
    {
        // The id and the mode go in first, because the packet delivered below starts the action,
        // and request 130 then carries this id.
        ctrl->setStiffsetToEdit(id);
        ctrl->setEditExisting(existing);
        // Packet 9 with 6 and 0 makes RBEdit the current action; the tests end it again with 6 and
        // 4.
        deliver(9, {"6", "0"});
        EXPECT_EQ(ctrl->currentAction(), OAData::RBEdit);
        // The expectation above does not stop the test, so a missing coder gives a null result
        // here. The cast gives null as well when the callback is of another type, which is why
        // callers that use the receiver assert it first.
        if (!ctrl->rbEditCoder()) return nullptr;
        return boost::dynamic_pointer_cast<OspRBEditToUCB>(ctrl->rbEditCoder()->getCB());
    }
    void sendBody(const Rb::Stiffset& body)
    {
        // The server-side coder encodes the event, last() takes the packet just encoded, and
        // deliver hands it to the program.
        events.coder->onSetRB(body);
        deliver(events.last());
    }
    static Rb::Stiffset bodyOf(const std::string& id, const std::vector<Vector>& positions)
    {
        Rb::Stiffset b(id);
        // Ids count from 1 in the order of the positions: two positions give targets 1 and 2, and
        // an empty list gives a body without targets.
        int k = 1;
        for (const Vector& p : positions) b.insertTarget(k++, p[0], p[1], p[2]);
        return b;
    }
    // The requests of one id, after the program's earlier ones arrived.
    std::vector<PacketValue> sent(int id)
    {
        const std::size_t before = server.coder->count();
        // Passes the console state already in force, so the call yields one more packet for the
        // wait below without switching the console.
        ctrl->onViewConsole(ctrl->consoleShown());
        EXPECT_TRUE(server.awaitPackets(before + 1));
        return requests(id);
    }

    EditEvents events;
};

// Follows the receiver's window through its life: none until a body arrives, one for a body being
// learnt, another that replaces it for an existing body, and what remains once the action has
// ended.
TEST_F(RigidBodyEditing, TheRigidBodyOpensTheCreationWindowOverTheWorkArea)
{
    const boost::shared_ptr<OspRBEditToUCB> receiver = startEditing("NEWRB", false);
    ASSERT_TRUE(receiver);
    EXPECT_EQ(sent(130), (std::vector<PacketValue>{{130, {"NEWRB"}}}));

    // Events that need the window before it exists change nothing.
    const double tip[3] = {0, 0, 1500}, dir[3] = {0, 0, 1};
    events.coder->onTargets(true, tip, dir, {rbVec(0, 0, 1500)}, {0});
    deliver(events.last());
    events.coder->onProbeAct(0);
    deliver(events.last());
    events.coder->onImportReflectors({rbVec(1, 2, 3)});
    deliver(events.last());
    events.coder->onRefToSensorTransf(MatrixTH());
    deliver(events.last());
    EXPECT_FALSE(receiver->window());

    // The settings are applied before the body opens the window; 3.25 is read back from the
    // window's creator further down, which shows that the value got there.
    ctrl->applyRBEditSettings([] {
        RBEditSettings s;
        s._dConfusedTargetsThreshold = 3.25;
        return s.toString();
    }());
    // A body without targets is enough to open the window.
    sendBody(bodyOf("NEWRB", {}));
    boost::shared_ptr<BodyForgeByVisionWnd> first = receiver->window();
    ASSERT_TRUE(first);
    // The handle is kept as a plain value, so it can still be queried after the window object is
    // gone.
    const win::HWND firstHwnd = first->_hWnd;
    EXPECT_TRUE(win::IsWindowVisible(firstHwnd));
    const win::RECT r = korvotest::windowRectOf(firstHwnd);
    EXPECT_EQ((std::array<long, 4>{r.left, r.top, r.right, r.bottom}), (std::array<long, 4>{0, 0, 1920, 1040}));
    // Learning: the coordinate boxes are the live ones, not typed in.
    EXPECT_FALSE(win::IsWindowEnabled(first->box(0)->getHandle()));
    EXPECT_EQ(first->_pView->getTargetsRadius(), 8.0);
    double tipR = 0, shaftR = 0, shaftL = 0;
    first->_pView->getProbeGeom(tipR, shaftR, shaftL);
    EXPECT_EQ((std::array<double, 3>{tipR, shaftR, shaftL}), (std::array<double, 3>{8.0, 4.0, 20.0}));
    EXPECT_EQ(first->creator().getConfusedTargetsDistanceThreshold(), 3.25);
    // Plane 2 without the camera's y reverted: the eye at the sensor, y down.
    Vector pos, target, up;
    first->_pView->getCamParams(pos, target, up);
    EXPECT_NEAR(pos[2], 0.0, 1e-9);
    EXPECT_NEAR(up[1], -1.0, 1e-9);
    // The dialog's grey behind the controls, the status text in black.
    const QImage shot = testsupport::grabWindow(firstHwnd);
    EXPECT_EQ(testsupport::pixelAt(shot, shot.width() / 2, shot.height() - 14), win::RGB(221, 227, 228));

    // The live targets reach the view.
    events.coder->onTargets(false, tip, dir, {rbVec(0, 0, 1500), rbVec(50, 0, 1500)}, {0, 0});
    deliver(events.last());
    // Two targets were sent, so two spheres are expected. The count runs over the whole scene, so
    // it would also rise if something else in it, such as the probe, were a GLSphere.
    int spheres = 0;
    std::list<GLEntity*> all;
    first->_pView->entities().getListEntities(all);
    for (GLEntity* e : all) spheres += dynamic_cast<GLSphere*>(e) != nullptr;
    EXPECT_EQ(spheres, 2);

    // A second rigid body replaces the window; editing an existing body
    // with the camera's y reverted: typed boxes, plane 1.
    CameraProcessingSettings cam;
    // Applied before the second body is sent: the first window had its up vector at y = -1, the
    // next one is expected at y = +1.
    cam._bRevertCameraY = true;
    ctrl->applyCameraProcessingSettings(cam.toString());
    ctrl->setEditExisting(true);
    // The raw pointer serves for comparing addresses and is not dereferenced. The test gives up
    // its own reference next, because holding it would keep the old window alive and the IsWindow
    // check on its handle would fail.
    const BodyForgeByVisionWnd* firstWnd = first.get();
    first.reset();
    sendBody(bodyOf("NEWRB", {rbVec(1, 2, 3)}));
    ASSERT_TRUE(receiver->window());
    EXPECT_NE(receiver->window().get(), firstWnd);
    EXPECT_FALSE(win::IsWindow(firstHwnd));
    EXPECT_TRUE(win::IsWindowEnabled(receiver->window()->box(0)->getHandle()));
    EXPECT_EQ(receiver->window()->creator().getNbTargets(), 1);
    receiver->window()->_pView->getCamParams(pos, target, up);
    EXPECT_NEAR(up[1], 1.0, 1e-9);

    // The action's end takes the window with the receiver.
    const win::HWND second = receiver->window()->_hWnd;
    deliver(9, {"6", "4"});
    EXPECT_FALSE(ctrl->rbEditCoder());
    EXPECT_TRUE(win::IsWindow(second));  // the test still holds the receiver
}

// Calls the callbacks before the action and during it, then decodes what arrived. They take no
// receiver or controller, so they have to find the running action themselves.
TEST_F(RigidBodyEditing, TheCallbacksSendTheirRequests)
{
    // Before any action the callbacks send nothing.
    cbCreateRB({rbVec(1, 2, 3)});
    cbQuit();
    cbStatus(2);
    cbImportRBReq(nullptr);
    ASSERT_TRUE(startEditing("EDITED", true));
    // Nothing may arrive late either: the calls made before the action must not be kept and sent
    // once it starts.
    EXPECT_TRUE(sent(131).empty());
    EXPECT_TRUE(sent(132).empty());

    // Three positions become targets 1, 2 and 3 in the order given. The empty list after it must
    // still send a save, one whose body has no targets.
    cbCreateRB({rbVec(10.5, -2, 3.25), rbVec(0, 0, 0), rbVec(-7, 8, 9e3)});
    cbCreateRB({});
    cbStatus(3);
    cbStatus(0);
    cbQuit();
    std::vector<mfc::FileDialogRequest> asked;
    std::string chosen = "/data/reflectors one.csv";
    int answer = win::IDOK;
    // The answer is captured by reference, so changing it between the two calls turns the second
    // dialog into a cancelled one. Both dialogs are recorded, but just the confirmed one may lead
    // to a request 136.
    mfc::setFileDialogResponder([&](const mfc::FileDialogRequest& r) {
        asked.push_back(r);
        return mfc::FileDialogAnswer{answer, chosen};
    });
    cbImportRBReq(nullptr);
    answer = win::IDCANCEL;
    cbImportRBReq(nullptr);

    const std::vector<PacketValue> saves = sent(131);
    ASSERT_EQ(saves.size(), 2u);
    const std::vector<std::map<int, std::array<double, 3>>> expected = {
        {{1, {10.5, -2, 3.25}}, {2, {0, 0, 0}}, {3, {-7, 8, 9e3}}}, {}};
    // Each save gets a fresh decoder and receiver, so a size of 1 means that this packet alone
    // produced exactly one body.
    for (std::size_t k = 0; k < saves.size(); ++k) {
        oisa::RBEditForUDoorCoder decoder;
        const auto saved = boost::make_shared<SavedBodies>();
        decoder.setCallback(saved);
        decoder.receivePacket(EditEvents::packetOf(saves[k]), 0);
        ASSERT_EQ(saved->bodies.size(), 1u);
        EXPECT_EQ(saved->bodies[0].getId(), "EDITED");
        EXPECT_EQ(targetsOf(saved->bodies[0]), expected[k]) << k;
    }
    EXPECT_EQ(requests(133), (std::vector<PacketValue>{{133, {"3"}}, {133, {"0"}}}));
    EXPECT_EQ(requests(132), (std::vector<PacketValue>{{132, {}}}));
    EXPECT_EQ(requests(136), (std::vector<PacketValue>{{136, {chosen}}}));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0].open);
    EXPECT_EQ(asked[0].defaultExtension, "csv");
    EXPECT_EQ(asked[0].fileName, "");
    EXPECT_EQ(asked[0].title, korvotest::korvoText(263));
    EXPECT_EQ(asked[0].flags, win::OFN_HIDEREADONLY | win::OFN_OVERWRITEPROMPT);
    EXPECT_EQ(asked[0].filters, (std::vector<std::pair<std::string, std::string>>{{"CSV (*.csv)", "*.csv"},
                                                                                  {"TXT (*.txt)", "*.txt"}}));
}

TEST_F(RigidBodyEditing, ErrorsShowTheirTextsAndALearntBodyOffItsReferenceAborts)
{
    // Each row gives the mode, the error code, the text ids expected on screen and the number of
    // 132 requests. Code 2 depends on the mode: while learning it shows text 215 and sends one
    // abort, while editing an existing body it does neither. Codes 4 and -1 show nothing.
    const struct {
        bool existing;
        int error;
        std::vector<unsigned> texts;
        std::size_t aborts;
    } cases[] = {
        {false, 0, {131}, 0}, {false, 1, {132}, 0}, {false, 2, {215}, 1}, {false, 3, {264}, 0},
        {false, 4, {}, 0},    {false, -1, {}, 0},   {true, 2, {}, 0},     {true, 0, {131}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.existing) + " " + std::to_string(c.error));
        ASSERT_TRUE(startEditing("BODY", c.existing));
        // Cleared after the action has started, so messages and requests from the start or from
        // the previous row do not count for this one.
        h.messages.clear();
        server.coder->clear();
        events.coder->onError(static_cast<RBEditData::Error>(c.error));
        deliver(events.last());
        std::vector<std::string> wanted;
        for (unsigned id : c.texts) wanted.push_back(korvotest::korvoText(id));
        EXPECT_EQ(h.messages, wanted);
        EXPECT_EQ(sent(132).size(), c.aborts);
        // Ends the action, so the next row starts a new one with its own mode.
        deliver(9, {"6", "4"});
    }
}

TEST_F(RigidBodyEditing, TheSavedBodyGoesIntoTheTableAndTheDialogsListSelected)
{
    const auto dlg = boost::dynamic_pointer_cast<OspRBDBToUCB>(ctrl->stiffsetDBWindow());
    ASSERT_TRUE(dlg);
    // A list with the single entry ALPHA at 4, there to show that saving another body leaves
    // existing entries alone.
    oadi::StPacket list(109);
    list.addArg(1);
    list.addArg(std::string("ALPHA"));
    list.addArg(4);
    deliver(list);
    ASSERT_TRUE(startEditing("NEWRB", false));
    // The same name is saved twice: 3 has to add the entry and 5 has to update it. The table, the
    // second column of the list and the selection are checked after each save.
    for (int count : {3, 5}) {
        events.coder->onSaved("NEWRB", count);
        deliver(events.last());
        EXPECT_EQ(ctrl->stiffsets().at("NEWRB"), static_cast<unsigned>(count));
        const HTREEITEM item = dlg->findItem("NEWRB");
        ASSERT_TRUE(item);
        EXPECT_EQ(dlg->list()->GetItemText(item, 1), std::to_string(count));
        EXPECT_EQ(dlg->getSelectedName(), "NEWRB");
    }
    EXPECT_EQ(ctrl->stiffsets().at("ALPHA"), 4u);
    EXPECT_TRUE(dlg->findItem("ALPHA"));
}

TEST_F(RigidBodyEditing, TheReferenceTransformIsTracedRowByRow)
{
    const boost::shared_ptr<OspRBEditToUCB> receiver = startEditing("NEWRB", false);
    ASSERT_TRUE(receiver);
    sendBody(bodyOf("NEWRB", {}));
    ASSERT_TRUE(receiver->window());
    testsupport::LogCapture log("Trovix");
    // The expected text has ones on the diagonal that are not set here, so a new matrix starts as
    // the identity. The three changed cells lie off the diagonal and tell rows from columns: 12.5
    // at (0, 3) ends the first line, while a transposed print would put it at the start of the
    // fourth.
    MatrixTH m;
    m.at(0, 3) = 12.5;
    m.at(1, 3) = -3.0;
    m.at(2, 0) = 0.125;
    events.coder->onRefToSensorTransf(m);
    deliver(events.last());
    EXPECT_TRUE(log.has(log4cplus::TRACE_LOG_LEVEL, "Row(4) x Col(4)\n"
                                                    "1.000000  0.000000  0.000000  12.500000\n"
                                                    "0.000000  1.000000  0.000000  -3.000000\n"
                                                    "0.125000  0.000000  1.000000  0.000000\n"
                                                    "0.000000  0.000000  0.000000  1.000000"));
    EXPECT_TRUE(log.has(log4cplus::TRACE_LOG_LEVEL, "OspRBEditToUCB::onRefToSensorTransf begin"));
    EXPECT_TRUE(log.has(log4cplus::TRACE_LOG_LEVEL, "OspRBEditToUCB::onRefToSensorTransf end"));
}

// Compares the whole creation window, with three live targets in its view, against a stored
// picture.
TEST_F(RigidBodyEditing, TheLearningWindowMatchesItsReferenceImage)
{
    const boost::shared_ptr<OspRBEditToUCB> receiver = startEditing("NEWRB", false);
    ASSERT_TRUE(receiver);
    sendBody(bodyOf("NEWRB", {}));
    ASSERT_TRUE(receiver->window());
    const double tip[3] = {0, 0, 1500}, dir[3] = {0, 0, 1};
    events.coder->onTargets(false, tip, dir, {rbVec(-60, 0, 1500), rbVec(0, 40, 1500), rbVec(60, 0, 1500)},
                            {0, 1, 2});
    deliver(events.last());
    const QImage image = testsupport::grabWindow(receiver->window()->_hWnd);
    // A view drawn by Mesa beside GDI controls: the 3D values.
    testsupport::expectMatchesReference(image, "CreationWindow-learn",
                                        testsupport::ImageTolerance{image.width() * image.height() / 100, 24});
    // The comparison above is given a hundredth of the pixels as its first tolerance, 19968 for a
    // 1920 x 1040 image. The mean over the image is limited as well, so a slight change spread
    // over the whole window also counts.
    EXPECT_LE(testsupport::referenceMeanDifference(image, "CreationWindow-learn"), 2.0);
}

}  // namespace
