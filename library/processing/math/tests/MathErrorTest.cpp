#include "library/processing/math/MathError.h"

#include <gtest/gtest.h>

TEST(MathErrorTest, RaisedAsErrorWithMessage)
{
    try {
        MATH_THROW("Invalid index value");
        FAIL();
    } catch (const Error& e) {
        EXPECT_NE(nullptr, dynamic_cast<const MathError*>(&e));
        EXPECT_NE(std::string::npos, std::string(e.what()).find("\"Invalid index value\""));
    }
}
