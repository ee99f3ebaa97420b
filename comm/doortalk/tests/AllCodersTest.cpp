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
#include "comm/doortalk/ReflectorForUDoorCoder.h"
#include "comm/doortalk/StatusForUDoorCoder.h"
#include "comm/doortalk/TargetsTrackingForUDoorCoder.h"
#include "comm/doortalk/UforDetectorDoorCoder.h"
#include "comm/doortalk/UforImagePreviewDoorCoder.h"
#include "comm/doortalk/UforOADoorCoder.h"
#include "comm/doortalk/UforPartAlignementDoorCoder.h"
#include "comm/doortalk/UforProbeDoorCoder.h"
#include "comm/doortalk/UforReflectorDoorCoder.h"
#include "comm/doortalk/UforStatusDoorCoder.h"
#include "comm/doortalk/UforTargetsTrackingDoorCoder.h"
#include "testing/DoorTalkTestSupport.h"

namespace {

struct CoderIds {
    const char* name;
    boost::shared_ptr<oadi::Coder> coder;
    bool server;
    std::vector<int> ids;
};

}  // namespace

// Every service's coders on one pair of doors: each registers exactly the
// ids of its service, and no two coders of one side share an id except the
// measured point of the measurement and reflector user coders.
TEST(AllCoders, EachRegistersItsServiceIds)
{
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
    };
    testsupport::LoopbackDoors doors;
    for (const auto& c : coders) {
        auto& door = c.server ? doors.server : doors.user;
        door->addCoder(c.coder, door, -1);
    }
    for (const auto& c : coders) {
        SCOPED_TRACE(c.name);
        std::vector<int> registered;
        for (int id = 0; id <= 40000; ++id)
            if (c.coder->handled(id)) registered.push_back(id);
        EXPECT_EQ(registered, c.ids);
    }
    for (bool server : {true, false})
        for (int id = 0; id <= 40000; ++id) {
            int holders = 0;
            for (const auto& c : coders)
                if (c.server == server && c.coder->handled(id)) ++holders;
            ASSERT_LE(holders, id == 36279 && !server ? 2 : 1) << id;
        }
}
