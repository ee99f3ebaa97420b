/*
 * Runs a table of five input codes through the static MetroOmbrelClient::statusFlags, which fills
 * the caller's five flags without a client object or a connection.
 */
#include <gtest/gtest.h>

#include "clients/measurelink/core/MetroOmbrelClient.h"

TEST(MetroStatusFlags, TableOfCases)
{
    // The last two rows differ only in cs: with detect 1, cs 3 raises the third and fourth flags,
    // cs 4 none.
    struct Case {
        int probe, sensor, detect, cs, tip;
        bool flags[5];
    } cases[] = {
        {13, 16, 0, 0, 2, {true, false, false, false, false}},
        {13, 17, 0, 0, 1, {false, true, false, false, true}},
        {0, 18, 1, 0, 0, {false, true, true, true, false}},
        {0, 0, 2, 1, 0, {false, false, true, false, true}},
        {0, 0, 3, 0, 0, {false, false, true, true, false}},
        {0, 0, 1, 3, 0, {false, false, true, true, false}},
        {0, 0, 1, 4, 0, {false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        bool flags[5];
        MetroOmbrelClient::statusFlags(c.probe, c.sensor, c.detect, c.cs, c.tip, flags);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(c.flags[i], flags[i]) << c.probe << "/" << c.sensor << "/" << c.detect
                                            << "/" << c.cs << " flag " << i + 1;
    }
}
