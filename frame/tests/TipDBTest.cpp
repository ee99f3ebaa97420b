/*
 * Checks the behaviour of TipDB through its public calls: how ids are given out and reused, how
 * names are found, which edits drop calibrations and what a copy shares with its source. Each test
 * builds its own database, but within a test the order of calls matters, because an id depends on
 * the inserts and deletions before it. Refusals go through raises, which takes the operation as a
 * lambda with the expected message; the full-database and unknown-id tests then read the database
 * again to show that it did not change.
 */
#include "frame/TipDB.h"
#include "frame/tests/TipTestSupport.h"

using testsupport::raises;
using tiptest::calibAt;
using tiptest::calibX;

namespace {

std::list<unsigned short> tipIds(const TipDB& db)
{
    std::list<unsigned short> ids;
    db.getListTipIds(ids);
    return ids;
}

TEST(TipDB, NewTipsTakeTheSmallestFreeId)
{
    TipDB db;
    EXPECT_EQ(0, db.insertTip("A", 1.0, false));
    EXPECT_EQ(1, db.insertTip("B", 1.0, false));
    EXPECT_EQ(2, db.insertTip("A", 2.0, true));  // a name already used is taken
    db.delTip(0);
    EXPECT_EQ(0, db.insertTip("C", 1.0, false));
    // Freed in the order 1 then 0, yet 0 must be given out first. Id 2 is still held, so the third
    // insert below goes on to 3.
    db.delTip(1);
    db.delTip(0);
    EXPECT_EQ(0, db.insertTip("D", 1.0, false));
    EXPECT_EQ(1, db.insertTip("E", 1.0, false));
    EXPECT_EQ(3, db.insertTip("F", 1.0, false));
    EXPECT_EQ((std::list<unsigned short>{0, 1, 2, 3}), tipIds(db));
    EXPECT_EQ(4, db.getNbTips());
}

TEST(TipDB, FullDatabaseStoresNothing)
{
    TipDB db;
    // Ids run from 0 to 65534, because 65535 is _empty, the answer for a name not found, and so
    // cannot belong to a tip.
    for (unsigned int id = 0; id < TipDB::_empty; ++id) db.insertTip("T", 1.0, false);
    EXPECT_EQ(65535, db.getNbTips());
    EXPECT_TRUE(db.isIdValid(65534));
    EXPECT_TRUE(raises([&] { db.insertTip("X", 1.0, false); },
                       "Tip DB is full! You should delete some tips."));
    EXPECT_EQ(65535, db.getNbTips());
    EXPECT_EQ(TipDB::_empty, db.isNameDefined("X"));

    // One gap in the full range is enough for inserts to work again. An id cut to one byte would
    // come back as 44 instead of 300.
    db.delTip(300);
    EXPECT_EQ(300, db.insertTip("X", 1.0, false));
    EXPECT_EQ(300, db.isNameDefined("x"));
}

TEST(TipDB, NameLookupIgnoresLetterCaseLowestIdFirst)
{
    TipDB db;
    db.insertTip("Ruby", 1.0, false);                  // 0
    db.insertTip("steel BALL", 1.0, false);            // 1
    db.insertTip("STEEL ball", 1.0, false);            // 2
    db.insertTip("\xC9tain \xE0 l'\x9C", 1.0, false);  // 3, Windows-1252 accents
    struct Case {
        std::string name;
        unsigned short id;
    };
    // The whole name must match, so a prefix, an unaccented spelling and an empty name find
    // nothing. Case folding has to know Windows-1252: \xC9 and \xE9 differ by 0x20, but \x8C and
    // \x9C only by 0x10.
    const Case cases[] = {
        {"Ruby", 0},
        {"rUBY", 0},
        {"Steel Ball", 1},
        {"\xE9TAIN \xC0 L'\x8C", 3},
        {"Etain a l'oe", TipDB::_empty},
        {"Rub", TipDB::_empty},
        {"", TipDB::_empty},
    };
    for (const Case& c : cases) EXPECT_EQ(c.id, db.isNameDefined(c.name)) << c.name;
    // With id 1 gone, the same lookup falls to the next tip whose name differs only in case.
    db.delTip(1);
    EXPECT_EQ(2, db.isNameDefined("steel ball"));
}

TEST(TipDB, ListsInIdOrder)
{
    TipDB db;
    db.insertTip("zeta", 1.0, false);
    db.insertTip("alpha", 1.0, false);
    db.insertTip("mu", 1.0, false);
    // Frees the middle id, so "beta", inserted last, is listed second: the order is neither that
    // of insertion nor the alphabet.
    db.delTip(1);
    db.insertTip("beta", 1.0, false);
    // Starts with an entry to show that the call replaces the list and does not append to it.
    std::list<std::string> names = {"stale"};
    db.getListNames(names);
    EXPECT_EQ((std::list<std::string>{"zeta", "beta", "mu"}), names);
    std::list<unsigned short> ids = {9};
    db.getListTipIds(ids);
    EXPECT_EQ((std::list<unsigned short>{0, 1, 2}), ids);
    db.clear();
    db.getListNames(names);
    EXPECT_TRUE(names.empty());
}

TEST(TipDB, TipDataAndCalibrations)
{
    TipDB db;
    const unsigned short id = db.insertTip("Ruby", 2.0, false);
    db.setTipCalib(id, "A", calibAt(1.0));
    db.setTipCalib(id, "B", calibAt(2.0));
    EXPECT_TRUE(db.isTipCalibrated(id, "A"));
    // Frontage names are case-sensitive, unlike tip names.
    EXPECT_FALSE(db.isTipCalibrated(id, "a"));
    EXPECT_EQ(2.0, calibX(db.tipCalibData(id, "B")));
    EXPECT_TRUE(raises([&] { db.tipCalibData(id, "C"); }, "Probe not calibrated"));

    db.setName(id, "Ruby 2");
    EXPECT_TRUE(db.isTipCalibrated(id, "A"));
    db.setTipNotCalib(id, "A");
    // Removing a calibration that is already gone is accepted without an error.
    db.setTipNotCalib(id, "A");
    EXPECT_FALSE(db.isTipCalibrated(id, "A"));
    // The diameter is already 2.0: setting it drops the calibrations even when the value stays the
    // same. The bent flag below behaves alike.
    db.setDiameter(id, 2.0);
    EXPECT_FALSE(db.isTipCalibrated(id, "B"));
    db.setTipCalib(id, "B", calibAt(3.0));
    db.setBended(id, false);
    EXPECT_FALSE(db.isTipCalibrated(id, "B"));
    db.setBended(id, true);

    std::string name;
    double diameter = 0.0;
    bool bended = false;
    db.getTipData(id, name, diameter, bended);
    EXPECT_EQ("Ruby 2", name);
    EXPECT_EQ(2.0, diameter);
    EXPECT_TRUE(bended);
    EXPECT_TRUE(db.isTipBended(id));
}

TEST(TipDB, CopiesShareTheTipRecords)
{
    TipDB db;
    const unsigned short id = db.insertTip("Ruby", 2.0, false);
    TipDB copy(db);
    // The rename reaches the source through the shared record, while the insert below adds an id
    // to the copy alone.
    copy.setName(id, "Renamed");
    copy.insertTip("Only in the copy", 1.0, false);
    std::string name;
    double diameter;
    bool bended;
    db.getTipData(id, name, diameter, bended);
    EXPECT_EQ("Renamed", name);
    EXPECT_EQ(1, db.getNbTips());
    EXPECT_EQ(2, copy.getNbTips());
}

TEST(TipDB, UnknownIdsAreRefusedAndChangeNothing)
{
    TipDB db;
    db.insertTip("Ruby", 2.0, false);
    db.setTipCalib(0, "A", calibAt(1.0));
    std::string name;
    double diameter;
    bool bended;
    // The setters carry values unlike those of tip 0, so a write that landed there would show at
    // the end. A changed diameter or bent flag would show as the loss of calibration "A".
    const std::vector<std::pair<const char*, std::function<void(unsigned short)>>> operations = {
        {"setName", [&](unsigned short id) { db.setName(id, "x"); }},
        {"getTipData", [&](unsigned short id) { db.getTipData(id, name, diameter, bended); }},
        {"isTipBended", [&](unsigned short id) { db.isTipBended(id); }},
        {"isTipCalibrated", [&](unsigned short id) { db.isTipCalibrated(id, "A"); }},
        {"setTipNotCalib", [&](unsigned short id) { db.setTipNotCalib(id, "A"); }},
        {"tipCalibData", [&](unsigned short id) { db.tipCalibData(id, "A"); }},
        {"delTip", [&](unsigned short id) { db.delTip(id); }},
        {"setDiameter", [&](unsigned short id) { db.setDiameter(id, 1.0); }},
        {"setBended", [&](unsigned short id) { db.setBended(id, true); }},
        {"setTipCalib", [&](unsigned short id) { db.setTipCalib(id, "A", calibAt(5.0)); }},
    };
    // Tries the no-tip mark and the first free id. The cast gives both elements the single type
    // that the braced list needs.
    for (const unsigned short id : {TipDB::_empty, static_cast<unsigned short>(1)})
        for (const auto& op : operations)
            EXPECT_TRUE(raises([&] { op.second(id); }, "Tip Key does not exist"))
                << op.first << " " << id;
    EXPECT_FALSE(db.isIdValid(TipDB::_empty));
    EXPECT_FALSE(db.isIdValid(1));
    EXPECT_TRUE(db.isIdValid(0));
    EXPECT_EQ(1, db.getNbTips());
    db.getTipData(0, name, diameter, bended);
    EXPECT_EQ("Ruby", name);
    EXPECT_EQ(1.0, calibX(db.tipCalibData(0, "A")));
}

}  // namespace
