#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "library/processing/math/Vector.h"
#include "testing/MathTestValues.h"
#include "testing/TestSupport.h"
#include "vision/drawing/DrawingError.h"

namespace drwtest {

using testsupport::vec;

// Runs f and checks that it throws E whose message is exactly msg.
template <class E = drw::DrawingError, class F>
void expectError(F&& f, const std::string& msg)
{
    testsupport::expectError<E>(std::forward<F>(f), msg);
}

}  // namespace drwtest
