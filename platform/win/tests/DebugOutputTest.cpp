#include "platform/win/DebugOutput.h"

#include <gtest/gtest.h>

using win::OutputDebugStringA;
using win::OutputDebugStringW;

TEST(DebugOutput, ReaderGetsNarrowAndWideTextAndNothingWithoutOne)
{
    OutputDebugStringA("dropped\n");
    std::string after;
    {
        win::DebugOutputCapture capture;
        OutputDebugStringA("one\n");
        OutputDebugStringA(nullptr);
        OutputDebugStringW(L"\u00e9\u4e00\n");
        EXPECT_EQ(capture.text(), "one\n\xE9?\n");
    }
    OutputDebugStringA("dropped again\n");
    win::DebugOutputCapture second;
    EXPECT_EQ(second.text(), "");
}
