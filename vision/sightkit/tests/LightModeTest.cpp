#include <cstdint>
#include <type_traits>

#include "vision/sightkit/Serializer.h"
#include "vision/sightkit/tests/TestHelpers.h"

// The light mode is a 32-bit int in files and archives; the type holds every
// such value, so the code that only carries a light mode passes any value on.
TEST(LightMode, HoldsEveryInt32Value)
{
    EXPECT_TRUE((std::is_same<std::underlying_type<vis::LightMode>::type, std::int32_t>::value));
    EXPECT_EQ(4u, sizeof(vis::LightMode));
    EXPECT_EQ(0, static_cast<int>(vis::FirstLightMode));
    EXPECT_EQ(1, static_cast<int>(vis::SecondLightMode));
    for (const std::int32_t value : {2, -1, 1000, INT32_MAX, INT32_MIN}) {
        const vis::LightMode mode = static_cast<vis::LightMode>(value);
        const vis::LightMode copy = mode;
        EXPECT_EQ(value, static_cast<std::int32_t>(copy));
        EXPECT_NE(vis::FirstLightMode, copy);
        EXPECT_NE(vis::SecondLightMode, copy);
    }
}
