#include "library/processing/math/KeptNodes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Map = std::map<int, std::string>;

}  // namespace

// keptPut writes as operator[] and keptInsert as insert, in any key order,
// over entries kept or new; a container emptied by keptClear is empty and
// its nodes serve the next container of its type, on any thread.
TEST(KeptNodes, RefilledContainersHoldWhatTheyWereGiven)
{
    Map a;
    for (int k : {5, 1, 3}) keptPut(a, k, std::to_string(k));
    keptPut(a, 3, std::string("three"));
    EXPECT_EQ((Map{{1, "1"}, {3, "three"}, {5, "5"}}), a);

    const std::string* node = &a.at(1);
    keptClear(a);
    EXPECT_TRUE(a.empty());
    Map b;
    for (int k : {9, -2, 4, 7}) keptPut(b, k, std::string(40, char('a' + (k & 7))));
    keptPut(b, -2, std::string("minus two"));
    EXPECT_EQ((Map{{-2, "minus two"},
                   {4, std::string(40, 'e')},
                   {7, std::string(40, 'h')},
                   {9, std::string(40, 'b')}}),
              b);
#if !defined(__SANITIZE_ADDRESS__)
    bool reused = false;
    for (const auto& e : b) reused = reused || &e.second == node;
    EXPECT_TRUE(reused);
#else
    (void)node;
#endif

    std::set<unsigned long> s;
    for (unsigned long v : {8ul, 2ul, 8ul, 5ul}) keptInsert(s, v);
    EXPECT_EQ((std::set<unsigned long>{2, 5, 8}), s);
    std::vector<std::set<unsigned long>> lists(3, s);
    keptClearAll(lists);
    EXPECT_TRUE(lists.empty());
    for (unsigned long v : {1ul, 9ul}) keptInsert(s, v);
    EXPECT_EQ((std::set<unsigned long>{1, 2, 5, 8, 9}), s);

    // Nodes kept on one thread serve another.
    keptPut(b, 11, std::string("eleven"));
    const std::string* kept = &b.at(11);
    keptClear(b);
    std::thread([&] {
        Map c;
        keptPut(c, 2, std::string("again"));
        EXPECT_EQ((Map{{2, "again"}}), c);
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_EQ(&c.at(2), kept);
#else
        (void)kept;
#endif
    }).join();
    EXPECT_TRUE(b.empty());
}

// keptAssign and assignValuesInPlace copy whatever the two hold: more
// entries, fewer, none, other keys; lists are assigned in place when the
// keys are the same.
TEST(KeptNodes, AssignmentsCopyEveryShape)
{
    using Lists = std::map<int, std::vector<int>>;
    const std::vector<Map> shapes = {
        {}, {{1, "a"}}, {{1, "b"}, {2, "c"}}, {{0, "d"}, {2, "e"}}, {{3, "f"}, {4, "g"}, {5, "h"}}};
    for (const Map& from : shapes)
        for (const Map& start : shapes) {
            Map to = start;
            keptAssign(to, from);
            EXPECT_EQ(from, to);
            std::set<int> keys, startKeys;
            for (const auto& e : from) keys.insert(e.first);
            for (const auto& e : start) startKeys.insert(e.first);
            const bool sameKeys = keys == startKeys;
            keptAssign(startKeys, keys);
            EXPECT_EQ(keys, startKeys);

            Lists lists, startLists;
            for (const auto& e : from) lists[e.first].assign(e.second.size() + 2, e.first);
            for (const auto& e : start) startLists[e.first].assign(9, -1);
            const int* room = startLists.empty() ? nullptr : startLists.begin()->second.data();
            assignValuesInPlace(startLists, lists);
            EXPECT_EQ(lists, startLists);
            if (sameKeys && room) {
                EXPECT_EQ(startLists.begin()->second.data(), room);
            }
        }
}
