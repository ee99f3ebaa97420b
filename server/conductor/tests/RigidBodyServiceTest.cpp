// The server side of the rigid-body-database service, over a loopback client.

#include "server/conductor/OAUtoStiffsetDBCB.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <set>

#include "bodies/stiffset/Stiffset.h"
#include "bodies/stiffset/StiffsetExchange.h"
#include "comm/doortalk/StiffsetDBForUDoorCoder.h"
#include "comm/netlink/StreamConverter.h"
#include "frame/RBCoordSystem.h"
#include "frame/StiffsetDB.h"
#include "server/conductor/tests/DataServicesFixture.h"
#include "testing/DoorTalkTestSupport.h"
#include "testing/FileFaults.h"

namespace rigidbodyservicetest {

namespace fs = boost::filesystem;

using dataservices::Calls;
using dataservices::Client;
using dataservices::Server;
using testsupport::folderEntries;
using testsupport::readFile;
using Names = std::set<std::string>;
namespace fs = boost::filesystem;

// The same id and count give the same body, so a test can build the expected one anew. Target 2,
// for example, lies at (20, 3.5, -4).
Rb::Stiffset body(const std::string& id, int targets)
{
    Rb::Stiffset b(id);
    for (int i = 0; i < targets; ++i) b.insertTarget(i, 10.0 * i, 1.5 + i, -2.0 * i, 0, 0, 1);
    return b;
}

// Bodies "a" (3 targets) and "ref" (4 targets), "ref" the reference frame.
struct Bodies {
    Bodies()
    {
        // EXPECT is used because the fatal ASSERT macros cannot be used in a constructor.
        EXPECT_EQ(s.ctrl->getStiffsetDb()->addRB(body("a", 3)), StiffsetDB::Success);
        EXPECT_EQ(s.ctrl->getStiffsetDb()->addRB(body("ref", 4)), StiffsetDB::Success);
        // The reference frame gets a body with the id "ref", the same as in the database. That is
        // what protects the entry from being deleted, replaced or moved.
        s.ctrl->getRefFrame()->setStiffset(body("ref", 4));
        c.join(s);
    }
    // n is the number of replies a request causes; a successful move, for example, causes two.
    Calls ask(std::size_t n) { return Client::take(*c.bodyEvents, n); }
    // Each body is one file named after its id, so these names also show leftovers such as
    // backups.
    Names files() const { return folderEntries(s.tree.bodies()); }
    std::string file(const std::string& leaf) const
    {
        return readFile((s.tree.bodies() / leaf).string());
    }

    // The server is declared first, so the client that joined it is destroyed before it.
    Server s;
    Client c;
};

TEST(RigidBodyService, ListAndGetReadTheDatabase)
{
    Bodies t;
    t.c.bodies->onListRigidBodies();
    EXPECT_EQ(t.ask(1), Calls{"onStiffsetList [a=3;ref=4;]"});
    t.c.bodies->onGetStiffset("a");
    EXPECT_EQ(t.ask(1),
              Calls{"onStiffsetInfo [a] [" + testsupport::describeRb(body("a", 3)) + "]"});
    // Code 1 is the answer for an unknown id here, and in the replies to delete, copy and export.
    t.c.bodies->onGetStiffset("zz");
    EXPECT_EQ(t.ask(1), Calls{"onStiffsetError 1"});
}

TEST(RigidBodyService, TheReferenceFramesBodyStaysAsItIs)
{
    Bodies t;
    // The contents are kept for comparison, as a rewritten file would still have the same name.
    const std::string before = t.file("ref.rb");
    // Three ways to lose the body: deleting it, replacing it, and moving it to another id. Each is
    // refused with code 10, and the file list below shows neither a "moved.rb" nor a backup.
    t.c.bodies->onDelStiffset("ref");
    t.c.bodies->onSetStiffset("ref", body("ref", 5));
    t.c.bodies->onCopyStiffset("moved", "ref", true);
    EXPECT_EQ(t.ask(3), (Calls{"onStiffsetDeleted [ref] 10", "onStiffsetModified [ref] 0 10",
                               "onStiffsetCopied [ref] 0 10 true"}));
    EXPECT_EQ(t.files(), (Names{"a.rb", "ref.rb"}));
    EXPECT_EQ(t.file("ref.rb"), before);

    // The same requests on other ids get through or fail for their own reason, so code 10 belongs
    // to the reference frame's body.
    t.c.bodies->onSetStiffset("a", body("a", 5));
    t.c.bodies->onDelStiffset("zz");
    EXPECT_EQ(t.ask(2), (Calls{"onStiffsetModified [a] 5 0", "onStiffsetDeleted [zz] 1"}));
}

TEST(RigidBodyService, MoveRefusesBadIdsAndLeavesNoBackup)
{
    Bodies t;
    struct Case {
        const char* id;
        const char* source;
        bool move;
        const char* reply;
    };
    // The codes tell the reasons apart: 2 for an id already taken, 1 for an unknown source, 3 for
    // an id containing a path. A refusal names the source, not the new id, and gives 0 targets.
    const Case refused[] = {
        {"ref", "a", true, "onStiffsetCopied [a] 0 2 true"},
        {"b", "zz", true, "onStiffsetCopied [zz] 0 1 true"},
        {"../x", "a", true, "onStiffsetCopied [a] 0 3 true"},
        {"../x", "a", false, "onStiffsetCopied [a] 0 3 false"},
        {"b/x", "a", false, "onStiffsetCopied [a] 0 3 false"},
    };
    for (const Case& k : refused) {
        SCOPED_TRACE(k.id);
        t.c.bodies->onCopyStiffset(k.id, k.source, k.move);
        EXPECT_EQ(t.ask(1), Calls{k.reply});
        // Checked after each case, so a backup left by one refused move cannot hide behind the
        // next.
        EXPECT_EQ(t.files(), (Names{"a.rb", "ref.rb"}));
        EXPECT_TRUE(t.s.ctrl->getStiffsetDb()->exist("a"));
    }
    // This is where "../x" would lead if it were simply appended to the bodies folder.
    EXPECT_FALSE(fs::exists(t.s.tree.data() / "x.rb"));

    t.c.bodies->onCopyStiffset("b", "a", true);
    // A move sends two replies, first the deletion of the source and then the copy under its new
    // id. The backup made on the way is gone afterwards.
    EXPECT_EQ(t.ask(2), (Calls{"onStiffsetDeleted [a] 0", "onStiffsetCopied [b] 3 0 true"}));
    EXPECT_EQ(t.files(), (Names{"b.rb", "ref.rb"}));
    Rb::Stiffset moved;
    ASSERT_EQ(t.s.ctrl->getStiffsetDb()->getRB("b", moved), StiffsetDB::Success);
    // The description begins with the id. Both ids are one letter long, so cutting one character
    // leaves the part that must be equal.
    EXPECT_EQ(testsupport::describeRb(moved),
              "b" + testsupport::describeRb(body("a", 3)).substr(1));

    // A plain copy keeps its source and sends one reply.
    t.c.bodies->onCopyStiffset("c", "b", false);
    EXPECT_EQ(t.ask(1), Calls{"onStiffsetCopied [c] 3 0 false"});
    EXPECT_EQ(t.files(), (Names{"b.rb", "c.rb", "ref.rb"}));
}

TEST(RigidBodyService, MoveFailingAtTheAddKeepsTheBackup)
{
    Bodies t;
    // The file is written behind the database's back, so "b" passes as a free id and the failure
    // comes later, when the body is added.
    testsupport::writeFile((t.s.tree.bodies() / "b.rb").string(), "not a rigid body");
    t.c.bodies->onCopyStiffset("b", "a", true);
    // The source has been deleted by the time the add fails with code 7, so both replies are sent
    // and the second one reports the error.
    EXPECT_EQ(t.ask(2), (Calls{"onStiffsetDeleted [a] 0", "onStiffsetCopied [a] 0 7 true"}));
    // The backup carries the id and a time, which is fixed in these tests. With "a" gone from the
    // database, it is the remaining copy of the body.
    EXPECT_EQ(t.files(), (Names{"a_20100208T143005.rb", "b.rb", "ref.rb"}));
    EXPECT_FALSE(t.s.ctrl->getStiffsetDb()->exist("a"));
}

// Nothing is deleted when the backup cannot be written.
TEST(RigidBodyService, MoveWithoutBackupDeletesNothing)
{
    Bodies t;
    const std::string before = t.file("a.rb");
    // Occupies the name the backup is going to get, which can be known beforehand because the time
    // is fixed.
    testsupport::writeFile((t.s.tree.bodies() / "a_20100208T143005.rb").string(), "taken");
    t.c.bodies->onCopyStiffset("b", "a", true);
    // One reply and no deletion: the backup comes before the delete, and its failure stops the
    // move.
    EXPECT_EQ(t.ask(1), Calls{"onStiffsetCopied [a] 0 3 true"});
    EXPECT_EQ(t.file("a.rb"), before);
    EXPECT_TRUE(t.s.ctrl->getStiffsetDb()->exist("a"));
    EXPECT_FALSE(t.s.ctrl->getStiffsetDb()->exist("b"));
}

TEST(RigidBodyService, ExportWritesTextOnlyForTxtAndOnlyInsideTheAllowedFolders)
{
    Bodies t;
    const fs::path out = t.s.tree.root.path / "out";
    fs::create_directories(out);
    // The expected contents come from the export functions themselves, called directly; the test
    // is about which of them the service chooses.
    ASSERT_TRUE(Rb::exportToTxt(body("a", 3), (out / "expected.text").string()));
    ASSERT_TRUE(Rb::exportToCsv(body("a", 3), (out / "expected.csv").string()));
    const std::string text = readFile((out / "expected.text").string());
    const std::string csv = readFile((out / "expected.csv").string());
    // If both formats gave the same text, the cases below could not tell them apart.
    ASSERT_NE(text, csv);

    struct Case {
        const char* leaf;
        const std::string& content;
    };
    // The comparison is case-sensitive: "a.TXT" gets the CSV form, as does a name without an
    // extension.
    const Case cases[] = {{"a.txt", text}, {"a.TXT", csv}, {"a", csv}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.leaf);
        t.c.bodies->onExportStiffset("a", (out / k.leaf).string());
        EXPECT_EQ(t.ask(1), Calls{"onStiffsetExported [a] 0"});
        EXPECT_EQ(readFile((out / k.leaf).string()), k.content);
    }

    // The process id keeps the name from matching a file left by another run.
    const std::string outside = "/etc/dataservices-export-" + std::to_string(::getpid()) + ".txt";
    t.c.bodies->onExportStiffset("a", outside);
    // The path begins with the allowed folder, but its two ".." lead from out to the root and on
    // to the root's parent. It has to be resolved before it is judged.
    t.c.bodies->onExportStiffset("a", (out / ".." / ".." / "escaped.txt").string());
    // Here the folder is allowed and the id is unknown, so the code is 1 and no file is created.
    t.c.bodies->onExportStiffset("zz", (out / "zz.txt").string());
    // A refused path has a code of its own.
    EXPECT_EQ(t.ask(3), (Calls{"onStiffsetExported [a] 11", "onStiffsetExported [a] 11",
                               "onStiffsetExported [zz] 1"}));
    EXPECT_FALSE(fs::exists(outside));
    if (fs::exists(outside)) fs::remove(outside);
    EXPECT_FALSE(fs::exists(t.s.tree.root.path.parent_path() / "escaped.txt"));
    EXPECT_FALSE(fs::exists(out / "zz.txt"));
}

// The events a recording server door sent, as a user-side events log reads them.
Calls eventsOf(const testsupport::RecordingServerDoor& door)
{
    auto log = boost::make_shared<testsupport::DBEventLog>();
    oisa::UforStiffsetDBDoorCoder user;
    user.setCallback(log);
    // The replies are checked as bytes on the wire: each entry must hold a complete packet, which
    // the user's coder decodes and passes on to the log.
    for (const std::string& bytes : door.wire) {
        oadi::StPacket packet;
        std::string residue;
        EXPECT_EQ(ows::streamToPacket(bytes, packet, residue), ows::PacketRead);
        user.receivePacket(packet, 0);
    }
    return log->calls;
}

// Without its folder the controller has no database: every id is unknown.
TEST(RigidBodyService, WithoutADatabaseEveryIdIsUnknown)
{
    surveytest::LiveSession session;
    auto door = boost::make_shared<testsupport::RecordingServerDoor>();
    {
        // The inner block ends the controller's life before the coders are removed from the door,
        // which is still needed to read what was sent.
        OACtrl ctrl(nullptr, nullptr, door, nullptr);
        ASSERT_FALSE(ctrl.getStiffsetDb());
        auto coder = boost::dynamic_pointer_cast<oisa::StiffsetDBForUDoorCoder>(ctrl.rbDBComm());
        // The handler is called directly, without a client, and its replies end up in the
        // recording door.
        const auto handler = coder->getCB();
        handler->onListRigidBodies();
        handler->onGetStiffset("a");
        handler->onSetStiffset("a", body("a", 3));
        handler->onDelStiffset("a");
        handler->onCopyStiffset("b", "a", false);
        handler->onCopyStiffset("b", "a", true);
        // The export answers 11, the code of a refused path, and not the 1 that the other requests
        // get for an unknown id.
        handler->onExportStiffset("a", "/tmp/a.txt");
        EXPECT_EQ(eventsOf(*door),
                  (Calls{"onStiffsetList []", "onStiffsetError 1", "onStiffsetModified [a] 0 1",
                         "onStiffsetDeleted [a] 1", "onStiffsetCopied [a] 0 1 false",
                         "onStiffsetCopied [a] 0 1 true", "onStiffsetExported [a] 11"}));
    }
    door->removeAllCoders();
}

}  // namespace rigidbodyservicetest
