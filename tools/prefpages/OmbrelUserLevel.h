#pragma once

// The user level of the operator, 0 the lowest; the access lock yields it and
// every settings page shows the items of its level.
enum OmbrelUserLevel : int {
    USER_LEVEL_0 = 0,
    USER_LEVEL_1 = 1,
    USER_LEVEL_2 = 2,
    USER_LEVEL_3 = 3,
    USER_LEVEL_4 = 4,
};

constexpr int kUserLevelCount = 5;
