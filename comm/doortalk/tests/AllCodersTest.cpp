/*
 * Checks which message ids the 34 listed coders answer, and that coders on one door do not compete
 * for an id. A single table gives each coder its end, its pair of doors and its expected ids. The
 * test first adds every coder to its door, then asks each one about ids 0 to 40000 and compares
 * the answers with its row. A last scan counts the coders of a door that answer the same id. A new
 * service therefore needs its rows in the table and ids that are still free on its door.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/make_shared.hpp>
#include <string>
#include <vector>

#include "comm/doortalk/DetectorForUDoorCoder.h"
#include "comm/doortalk/ImagePreviewForUDoorCoder.h"
#include "comm/doortalk/OAForUDoorCoder.h"
#include "comm/doortalk/PartAlignementForUDoorCoder.h"
#include "comm/doortalk/ProbeForUDoorCoder.h"
#include "comm/doortalk/RBEditForUDoorCoder.h"
#include "comm/doortalk/RFDetectorForUDoorCoder.h"
#include "comm/doortalk/RFExtendForUDoorCoder.h"
#include "comm/doortalk/ReflectorForUDoorCoder.h"
#include "comm/doortalk/SettingsForUDoorCoder.h"
#include "comm/doortalk/StatusForUDoorCoder.h"
#include "comm/doortalk/StereoCalibForUDoorCoder.h"
#include "comm/doortalk/StiffsetDBForUDoorCoder.h"
#include "comm/doortalk/TargetsTrackingForUDoorCoder.h"
#include "comm/doortalk/TipDBForUDoorCoder.h"
#include "comm/doortalk/TipDirCalibForUDoorCoder.h"
#include "comm/doortalk/TipPosCalibForUDoorCoder.h"
#include "comm/doortalk/UforDetectorDoorCoder.h"
#include "comm/doortalk/UforImagePreviewDoorCoder.h"
#include "comm/doortalk/UforOADoorCoder.h"
#include "comm/doortalk/UforPartAlignementDoorCoder.h"
#include "comm/doortalk/UforProbeDoorCoder.h"
#include "comm/doortalk/UforRBEditDoorCoder.h"
#include "comm/doortalk/UforRFDetectorDoorCoder.h"
#include "comm/doortalk/UforRFExtendDoorCoder.h"
#include "comm/doortalk/UforReflectorDoorCoder.h"
#include "comm/doortalk/UforSettingsDoorCoder.h"
#include "comm/doortalk/UforStatusDoorCoder.h"
#include "comm/doortalk/UforStereoCalibDoorCoder.h"
#include "comm/doortalk/UforStiffsetDBDoorCoder.h"
#include "comm/doortalk/UforTargetsTrackingDoorCoder.h"
#include "comm/doortalk/UforTipDBDoorCoder.h"
#include "comm/doortalk/UforTipDirCalibDoorCoder.h"
#include "comm/doortalk/UforTipPosCalibDoorCoder.h"
#include "testing/DoorTalkTestSupport.h"

namespace {

// One row of the table: a coder, where it is placed and what it must answer. It stays an
// aggregate, so the rows are filled by position and the order of the fields matters.
struct CoderIds {
    const char* name;
    // The same object is added to a door and later asked for its ids, so the answers are those of
    // a coder already in place.
    boost::shared_ptr<oadi::Coder> coder;
    // Picks the door within the pair: true for the server door, false for the user door.
    bool server;
    // Must be in rising order without repeats, because it is compared as a whole with a list built
    // by counting ids upwards.
    std::vector<int> ids;
    // Rows that give no fifth value get 0. On pair 0 the extension would make two holders of 110
    // and 111 at the server door, and of 113, 114 and 115 at the user door.
    int pair = 0;  // the reference-frame extension shares ids with the detector
};

}  // namespace

// Every service's coders on one pair of doors (the reference-frame extension
// on a second pair): each registers exactly the ids of its service, and no
// two coders of one door share an id except the measured point of the
// measurement and reflector user coders.
TEST(AllCoders, EachRegistersItsServiceIds)
{
    // An id may stand in both rows of a service, as 4, 10, 18, 61 and 160 do, because the two ends
    // sit on different doors and are counted apart. An empty list states that the coder answers no
    // id in the scanned range. The id 36279 stands in two user rows of pair 0, which is the one
    // overlap the last scan lets through.
    const std::vector<CoderIds> coders = {
        {"OAForUDoorCoder", boost::make_shared<oisa::OAForUDoorCoder>(), true,
         {1, 2, 3, 4, 5, 6, 7, 8, 10, 18, 19, 20}},
        {"UforOADoorCoder", boost::make_shared<oisa::UforOADoorCoder>(), false,
         {4, 9, 10, 11, 12, 13, 14, 15, 17, 18, 21}},
        {"StatusForUDoorCoder", boost::make_shared<oisa::StatusForUDoorCoder>(), true, {22}},
        {"UforStatusDoorCoder", boost::make_shared<oisa::UforStatusDoorCoder>(), false,
         {23, 24, 25, 26, 27, 28, 29}},
        {"DetectorForUDoorCoder", boost::make_shared<oisa::DetectorForUDoorCoder>(), true, {}},
        {"UforDetectorDoorCoder", boost::make_shared<oisa::UforDetectorDoorCoder>(), false,
         {45, 46, 47, 48, 36279}},
        {"ProbeForUDoorCoder", boost::make_shared<oisa::ProbeForUDoorCoder>(), true, {}},
        {"UforProbeDoorCoder", boost::make_shared<oisa::UforProbeDoorCoder>(), false,
         {66, 67, 68, 69}},
        {"ImagePreviewForUDoorCoder", boost::make_shared<oisa::ImagePreviewForUDoorCoder>(), true,
         {170, 171, 172, 173}},
        {"UforImagePreviewDoorCoder", boost::make_shared<oisa::UforImagePreviewDoorCoder>(),
         false, {174}},
        {"ReflectorForUDoorCoder", boost::make_shared<oisa::ReflectorForUDoorCoder>(), true,
         {160}},
        {"UforReflectorDoorCoder", boost::make_shared<oisa::UforReflectorDoorCoder>(), false,
         {160, 161, 162, 36279}},
        {"TargetsTrackingForUDoorCoder", boost::make_shared<oisa::TargetsTrackingForUDoorCoder>(),
         true, {180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 191, 192}},
        {"UforTargetsTrackingDoorCoder", boost::make_shared<oisa::UforTargetsTrackingDoorCoder>(),
         false, {193, 194, 195, 196, 197, 198, 199, 200, 202, 203, 204, 205, 206, 207}},
        {"PartAlignementForUDoorCoder", boost::make_shared<oisa::PartAlignementForUDoorCoder>(),
         true, {210, 211}},
        {"UforPartAlignementDoorCoder", boost::make_shared<oisa::UforPartAlignementDoorCoder>(),
         false, {212, 213, 214, 215, 216, 217}},
        {"StereoCalibForUDoorCoder", boost::make_shared<oisa::StereoCalibForUDoorCoder>(), true,
         {30, 31, 32, 33, 34}},
        {"UforStereoCalibDoorCoder", boost::make_shared<oisa::UforStereoCalibDoorCoder>(), false,
         {35, 36, 37, 38, 39, 40, 41, 42, 43}},
        {"TipDBForUDoorCoder", boost::make_shared<oisa::TipDBForUDoorCoder>(), true,
         {50, 51, 52, 53, 59, 61, 62, 76}},
        {"UforTipDBDoorCoder", boost::make_shared<oisa::UforTipDBDoorCoder>(), false,
         {54, 55, 56, 57, 58, 61}},
        {"TipPosCalibForUDoorCoder", boost::make_shared<oisa::TipPosCalibForUDoorCoder>(), true,
         {80, 81, 82, 83}},
        {"UforTipPosCalibDoorCoder", boost::make_shared<oisa::UforTipPosCalibDoorCoder>(), false,
         {84, 85, 86, 87, 88}},
        {"TipDirCalibForUDoorCoder", boost::make_shared<oisa::TipDirCalibForUDoorCoder>(), true,
         {90, 91, 92, 93, 94}},
        {"UforTipDirCalibDoorCoder", boost::make_shared<oisa::UforTipDirCalibDoorCoder>(), false,
         {95, 96, 97}},
        {"StiffsetDBForUDoorCoder", boost::make_shared<oisa::StiffsetDBForUDoorCoder>(), true,
         {100, 101, 102, 103, 104, 105}},
        {"UforStiffsetDBDoorCoder", boost::make_shared<oisa::UforStiffsetDBDoorCoder>(), false,
         {106, 107, 108, 109}},
        {"RFDetectorForUDoorCoder", boost::make_shared<oisa::RFDetectorForUDoorCoder>(), true,
         {110, 111}},
        {"UforRFDetectorDoorCoder", boost::make_shared<oisa::UforRFDetectorDoorCoder>(), false,
         {112, 113, 114, 115}},
        {"RFExtendForUDoorCoder", boost::make_shared<oisa::RFExtendForUDoorCoder>(), true,
         {110, 111, 120}, 1},
        {"UforRFExtendDoorCoder", boost::make_shared<oisa::UforRFExtendDoorCoder>(), false,
         {113, 114, 115, 121, 122}, 1},
        {"RBEditForUDoorCoder", boost::make_shared<oisa::RBEditForUDoorCoder>(), true,
         {130, 131, 132, 133, 134, 135, 136}},
        {"UforRBEditDoorCoder", boost::make_shared<oisa::UforRBEditDoorCoder>(), false,
         {137, 138, 139, 140, 141, 142, 143}},
        {"SettingsForUDoorCoder", boost::make_shared<oisa::SettingsForUDoorCoder>(), true,
         {150, 151, 152}},
        {"UforSettingsDoorCoder", boost::make_shared<oisa::UforSettingsDoorCoder>(), false,
         {153, 154, 155, 156, 157, 158}},
    };
    // Seventeen services with two ends each give 34 rows. A row dropped by accident stops the test
    // here, and an added one needs this number raised.
    ASSERT_EQ(coders.size(), 34u);
    testsupport::LoopbackDoors pairs[2];
    for (const auto& c : coders) {
        // The index is the row's pair, so only the values 0 and 1 are valid.
        auto& door = c.server ? pairs[c.pair].server : pairs[c.pair].user;
        door->addCoder(c.coder, door, -1);
    }
    for (const auto& c : coders) {
        SCOPED_TRACE(c.name);
        std::vector<int> registered;
        // The upper bound has to stay above the largest id in the table, now 36279, or that id
        // would be missing from the collected list.
        for (int id = 0; id <= 40000; ++id)
            if (c.coder->handled(id)) registered.push_back(id);
        // Equality works both ways: an id the coder lost and an id it gained both fail, with the
        // coder's name in the trace.
        EXPECT_EQ(registered, c.ids);
    }
    // Four doors are scanned, two pairs with two ends each.
    for (int pair : {0, 1})
        for (bool server : {true, false})
            for (int id = 0; id <= 40000; ++id) {
                // Counted afresh for each id on each door, from the coders' own answers and not
                // from the table.
                int holders = 0;
                for (const auto& c : coders)
                    if (c.pair == pair && c.server == server && c.coder->handled(id)) ++holders;
                // The limit is 2 for id 36279 on a user door and 1 otherwise. No holder at all is
                // accepted, since the ids have gaps. The first clash ends the test and prints its
                // id.
                ASSERT_LE(holders, id == 36279 && !server ? 2 : 1) << id;
            }
}
