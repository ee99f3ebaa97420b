// Precompiled by every test program: the test framework and the shared
// helpers, which every test file includes.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testing/TestSupport.h"
