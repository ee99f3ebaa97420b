/*
 * Exercises a store that keeps rigid bodies as .rb files in one root folder, comparing its answers
 * with what the files really hold. The fixture writes files without going through the store;
 * load() then builds the records that the other calls work on. Ids come from the file content and
 * not from the file name, and several tests use that difference to provoke clashes. For refused
 * operations the tests look at the result code and also at the records or files left behind.
 */
#include <log4cplus/loglevel.h>

#include <boost/filesystem.hpp>

#include "bodies/stiffset/Stiffset.h"
#include "frame/StiffsetDB.h"
#include "support/admin/FileTools.h"
#include "testing/FileFaults.h"

using testsupport::raises;

namespace {

namespace fs = boost::filesystem;

// Target ids start at 1 and the second coordinate alternates, so three or more targets do not lie
// on one line: k = 0, 1, 2 give (0, 0, 0), (20, 10, 1) and (40, 0, 2).
Rb::Stiffset rigidBody(const std::string& id, int targets)
{
    Rb::Stiffset body(id);
    for (int k = 0; k < targets; ++k) body.insertTarget(k + 1, 20.0 * k, 10.0 * (k % 2), 1.0 * k);
    return body;
}

// The root is a subfolder of the temporary folder, so a test can also look one level up for files
// written outside the root. It is built from top and must stay declared after it.
struct StiffsetRoot : ::testing::Test {
    testsupport::TempDir top{"stiffsetdb"};
    std::string root = top / "rb";

    StiffsetRoot() { fs::create_directory(root); }

    std::string inRoot(const std::string& name) const { return root + "/" + name; }

    // File name and body id are chosen separately, so a test can make them differ. The filename
    // has to be set before save(), which takes no path.
    void writeBody(const std::string& name, const std::string& id, int targets) const
    {
        Rb::Stiffset body = rigidBody(id, targets);
        body.setFilename(inRoot(name));
        body.save();
    }

    // The id and number of targets that a file of the root holds.
    std::pair<std::string, int> bodyIn(const std::string& name) const
    {
        // Reads the file afresh, so the result shows the disk and not the store's records.
        const auto body = Rb::Stiffset::restoreStiffset(inRoot(name));
        return {body->getId(), body->getNbTargets()};
    }

    static std::pair<std::list<std::string>, std::list<unsigned>> listOf(const StiffsetDB& db)
    {
        // The stray 99 would remain in the result if getList() added to the list instead of
        // replacing its content.
        std::list<unsigned> counts = {99};
        std::list<std::string> ids = db.getList(counts);
        return {ids, counts};
    }
};

TEST_F(StiffsetRoot, MissingRoot)
{
    const std::string missing = top / "none";
    // The path follows the message directly, with no separator.
    EXPECT_TRUE(
        raises([&] { StiffsetDB db(missing); }, "Stiffset Root Path does not exist" + missing));
}

TEST_F(StiffsetRoot, LoadKnowsBodiesByTheirOwnIds)
{
    writeBody("a.rb", "A", 3);
    writeBody("probe-old.rb", "P1", 4);
    // A file that cannot be parsed is logged and skipped; load() still succeeds.
    testsupport::writeFile(inRoot("bad.rb"), "not a rigid body\n");
    writeBody("kept.txt", "T", 2);  // another extension
    StiffsetDB db(root);
    EXPECT_TRUE(listOf(db).first.empty());  // nothing read before load
    testsupport::LogCapture log("Conductor.Backbone");
    EXPECT_EQ(StiffsetDB::Success, db.load());
    EXPECT_TRUE(log.has(log4cplus::WARN_LOG_LEVEL, "Bad RB File " + inRoot("bad.rb")));
    // Ids and counts correspond by position: A has 3 targets, P1 has 4.
    EXPECT_EQ(std::make_pair(std::list<std::string>{"A", "P1"}, std::list<unsigned>{3, 4}),
              listOf(db));
    EXPECT_TRUE(db.exist("P1"));
    EXPECT_FALSE(db.exist("probe-old"));
    EXPECT_EQ(4u, db.targetCount("P1"));

    Rb::Stiffset body;
    EXPECT_EQ(StiffsetDB::Success, db.getRB("P1", body));
    EXPECT_EQ("P1", body.getId());
    EXPECT_EQ(4, body.getNbTargets());
    // The path is formed from the id alone. P1 was loaded from probe-old.rb, yet P1.rb is
    // returned, and an unknown id gets a path too.
    EXPECT_EQ(inRoot("P1.rb"), db.createFilePathTo("P1"));
    EXPECT_EQ(inRoot("unknown.rb"), db.createFilePathTo("unknown"));

    EXPECT_EQ(StiffsetDB::UnknownId, db.getRB("unknown", body));
    EXPECT_TRUE(
        raises([&] { db.targetCount("unknown"); }, "Target count not defined for id : unknown"));

    // A file damaged after loading.
    testsupport::writeFile(inRoot("a.rb"), "damaged");
    EXPECT_EQ(StiffsetDB::FileReadError, db.getRB("A", body));
    // The body still holds P1 from the earlier read, so a failed getRB() leaves its output as it
    // was.
    EXPECT_EQ("P1", body.getId());
}

TEST_F(StiffsetRoot, SecondFileOfAnIdStopsTheLoading)
{
    // Two files, d1.rb and d2.rb, hold the same id D.
    const std::map<std::string, std::string> files = {
        {"d1.rb", "D"}, {"b.rb", "B"}, {"d2.rb", "D"}, {"c.rb", "C"}, {"e.rb", "E"}};
    for (const auto& file : files) writeBody(file.first, file.second, 3);

    // What the listing order gives: ids up to the second file of D.
    std::list<std::string> expected;
    std::string firstOfD;
    // The listing order is not assumed, so the expectation is worked out from the listing itself.
    // With the order b, c, d1, d2, e it would be B, C, D, and E would be absent because loading
    // stops at d2.
    for (const std::string& name : admin::getFileNamesWithExtension(root, ".rb")) {
        const std::string id = files.at(name);
        if (std::find(expected.begin(), expected.end(), id) != expected.end()) break;
        if (id == "D") firstOfD = name;
        expected.push_back(id);
    }
    // getList() is expected in sorted order, whatever order the files were read in.
    expected.sort();

    StiffsetDB db(root);
    testsupport::LogCapture log("Conductor.Backbone");
    EXPECT_EQ(StiffsetDB::DuplicateId, db.load());
    EXPECT_TRUE(db.failed(StiffsetDB::DuplicateId));
    EXPECT_TRUE(log.has(log4cplus::WARN_LOG_LEVEL, "Several Rbs with same Id ! D"));
    // Bodies read before the clash stay in the store; load() does not undo them.
    EXPECT_EQ(expected, listOf(db).first);
    // D is read from the file listed first.
    ASSERT_EQ(StiffsetDB::Success, db.delRB("D"));
    EXPECT_FALSE(fs::exists(inRoot(firstOfD)));
}

TEST_F(StiffsetRoot, AddCopySetAndDelete)
{
    writeBody("a.rb", "A", 3);
    writeBody("X.rb", "Y", 2);  // takes the name of a body X
    StiffsetDB db(root);
    ASSERT_EQ(StiffsetDB::Success, db.load());
    ASSERT_EQ((std::list<std::string>{"A", "Y"}), listOf(db).first);

    EXPECT_EQ(StiffsetDB::Success, db.addRB(rigidBody("NEW", 5)));
    EXPECT_EQ(std::make_pair(std::string("NEW"), 5), bodyIn("NEW.rb"));
    EXPECT_EQ(5u, db.targetCount("NEW"));
    // Both the id and NEW.rb exist by now, and the id is what gets reported.
    EXPECT_EQ(StiffsetDB::IdExists, db.addRB(rigidBody("NEW", 1)));
    // Id X is free but X.rb is taken by body Y, so the add is refused and that file keeps its
    // content.
    EXPECT_EQ(StiffsetDB::FileExists, db.addRB(rigidBody("X", 4)));
    EXPECT_FALSE(db.exist("X"));
    EXPECT_EQ(std::make_pair(std::string("Y"), 2), bodyIn("X.rb"));

    EXPECT_EQ(StiffsetDB::Success, db.copyRB("COPY", "A"));
    // The copy carries its new id inside the file too, with the three targets of A.
    EXPECT_EQ(std::make_pair(std::string("COPY"), 3), bodyIn("COPY.rb"));
    EXPECT_EQ(3u, db.targetCount("COPY"));
    EXPECT_EQ(StiffsetDB::IdExists, db.copyRB("COPY", "A"));
    EXPECT_EQ(StiffsetDB::UnknownId, db.copyRB("Z", "nope"));
    EXPECT_EQ(StiffsetDB::FileExists, db.copyRB("X", "A"));
    EXPECT_FALSE(db.exist("X"));

    EXPECT_EQ(StiffsetDB::Success, db.setRB(rigidBody("A", 6)));
    EXPECT_EQ(6u, db.targetCount("A"));
    // The new content goes to a.rb, the file A was loaded from, and not to a path made from the
    // id.
    EXPECT_EQ(std::make_pair(std::string("A"), 6), bodyIn("a.rb"));
    EXPECT_EQ(StiffsetDB::UnknownId, db.setRB(rigidBody("nope", 1)));

    // A source whose file went: the copy is not made.
    fs::remove(inRoot("COPY.rb"));
    {
        testsupport::LogCapture log("Conductor.Backbone");
        EXPECT_EQ(StiffsetDB::FileWriteError, db.copyRB("C2", "COPY"));
        EXPECT_TRUE(log.contains("Cannot retreive source RB file : COPY"));
    }
    EXPECT_FALSE(db.exist("C2"));
    EXPECT_FALSE(fs::exists(inRoot("C2.rb")));

    // With its file gone, deleting COPY fails and the record stays, so the final list still shows
    // COPY with 3 targets.
    EXPECT_EQ(StiffsetDB::FileMissing, db.delRB("COPY"));
    EXPECT_TRUE(db.exist("COPY"));
    EXPECT_EQ(StiffsetDB::Success, db.delRB("NEW"));
    EXPECT_FALSE(db.exist("NEW"));
    EXPECT_FALSE(fs::exists(inRoot("NEW.rb")));
    EXPECT_EQ(StiffsetDB::UnknownId, db.delRB("NEW"));
    EXPECT_EQ(
        std::make_pair(std::list<std::string>{"A", "COPY", "Y"}, std::list<unsigned>{6, 3, 2}),
        listOf(db));
}

TEST_F(StiffsetRoot, FailedWritesLeaveTheRecords)
{
    writeBody("a.rb", "A", 3);
    StiffsetDB db(root);
    ASSERT_EQ(StiffsetDB::Success, db.load());
    {
        // Caps files at 16 bytes, too few for a body, until the block ends; the checks after it
        // run without the limit.
        testsupport::FileSizeLimit fullDisk(16);
        EXPECT_EQ(StiffsetDB::FileWriteError, db.setRB(rigidBody("A", 9)));
        EXPECT_EQ(StiffsetDB::FileWriteError, db.addRB(rigidBody("B", 9)));
    }
    EXPECT_EQ(3u, db.targetCount("A"));
    EXPECT_FALSE(db.exist("B"));
    // The file still holds the old 3 targets, so a failed write must not damage what was there.
    EXPECT_EQ(std::make_pair(std::string("A"), 3), bodyIn("a.rb"));
}

TEST_F(StiffsetRoot, IdsThatAreNotPlainNamesWriteNothing)
{
    writeBody("a.rb", "A", 3);
    StiffsetDB db(root);
    ASSERT_EQ(StiffsetDB::Success, db.load());
    const std::set<std::string> rootBefore = testsupport::folderEntries(root);
    // The name with a NUL is built with an explicit length of 3; without it the string would end
    // at "a", a plain name.
    for (const std::string& id :
         {std::string("../x"), std::string("a/b"), std::string("a\\b"), std::string(""),
          std::string("."), std::string(".."), std::string("a\0b", 3), std::string("/abs")}) {
        EXPECT_EQ(StiffsetDB::FileWriteError, db.addRB(rigidBody(id, 2))) << id;
        EXPECT_EQ(StiffsetDB::FileWriteError, db.copyRB(id, "A")) << id;
        EXPECT_FALSE(db.exist(id)) << id;
    }
    // An id such as "../x" would have left a file here, beside the root folder.
    EXPECT_EQ((std::set<std::string>{"rb"}), testsupport::folderEntries(top.path));
    EXPECT_EQ(rootBefore, testsupport::folderEntries(root));
    EXPECT_EQ(std::list<std::string>{"A"}, listOf(db).first);
}

TEST(StiffsetDB, FailedAndEmptyLists)
{
    testsupport::TempDir root{"stiffsetdb"};
    StiffsetDB db(root.path.string());
    // Of the values 0 to 9, only 0 and 5 do not count as failures.
    for (int r = 0; r <= 9; ++r)
        EXPECT_EQ(r != 0 && r != 5, db.failed(static_cast<StiffsetDB::Result>(r))) << r;
    // Filled beforehand to show that an empty store also empties the caller's list.
    std::list<unsigned> counts = {1, 2};
    EXPECT_TRUE(db.getList(counts).empty());
    EXPECT_TRUE(counts.empty());
    // A folder without any files loads successfully.
    EXPECT_EQ(StiffsetDB::Success, db.load());
}

}  // namespace
