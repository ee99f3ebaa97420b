#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "bundle/adjustsolve/OptimError.h"

// The statement raises an opt::OptimError with exactly this message.
#define EXPECT_OPT_ERROR(stmt, msg)                                                  \
    try {                                                                            \
        stmt;                                                                        \
        ADD_FAILURE() << "no error from " #stmt;                                     \
    } catch (const opt::OptimError& e) {                                             \
        EXPECT_THAT(e.what(), ::testing::HasSubstr(std::string("\"") + msg + "\"")); \
    }
