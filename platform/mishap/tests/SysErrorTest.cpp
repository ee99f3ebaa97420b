/*
 * Checks that a system error keeps its code, flag and message through a throw and through copying,
 * and that codeStr agrees with the C library.
 */
#include "platform/mishap/SysError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

TEST(SysError, KeepsCodeFlagAndMessageAndIsCaughtAsError)
{
    try {
        throw error::SysError(12, "file.cpp", "Cannot open port", ENOENT, true, nullptr, 40000);
    } catch (const Error& e) {
        const auto* sys = dynamic_cast<const error::SysError*>(&e);
        ASSERT_NE(sys, nullptr);
        EXPECT_EQ(sys->code(), unsigned(ENOENT));
        EXPECT_TRUE(sys->continuable());
        // Takes the message back out of the what() text that the base class formatted.
        EXPECT_EQ(errorMessage(e), "Cannot open port");
    }
    const error::SysError copy(1, "f", "m", EACCES, false, nullptr, 40000);
    error::SysError other = copy;
    EXPECT_EQ(other.code(), unsigned(EACCES));
    EXPECT_FALSE(other.continuable());
}

TEST(SysError, CodeTextIsTheSystemsTextOfTheCode)
{
    EXPECT_EQ(error::SysError::codeStr(ENOENT), std::strerror(ENOENT));
    EXPECT_EQ(error::SysError::codeStr(EACCES), std::strerror(EACCES));
    // A number without an errno name must still give some text, so just its presence is tested.
    EXPECT_FALSE(error::SysError::codeStr(99999).empty());
}
