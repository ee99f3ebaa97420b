#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "library/processing/math/Vector.h"
#include "vision/drawing/DrawingError.h"

namespace drwtest {

inline Vector vec(std::initializer_list<double> values)
{
    Vector v(static_cast<int>(values.size()));
    int i = 0;
    for (double x : values) v[i++] = x;
    return v;
}

// Runs f and checks that it throws E whose message is exactly msg.
template <class E = drw::DrawingError, class F>
void expectError(F&& f, const std::string& msg)
{
    try {
        f();
        ADD_FAILURE() << "no error, expected \"" << msg << "\"";
    } catch (const E& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("\"" + msg + "\"\n"));
    }
}

}  // namespace drwtest
