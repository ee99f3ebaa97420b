#pragma once

// Reading back the result tables of the calibration controllers: rows of
// cells left-justified in 15 characters.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "library/processing/math/Vector.h"

namespace stereocaltest {

inline std::string cell(const std::string& text)
{
    return text.size() >= 15 ? text : text + std::string(15 - text.size(), ' ');
}

inline std::string headerRow(const std::vector<std::string>& heads)
{
    std::string row = cell("");
    for (const auto& h : heads) row += cell(h);
    return row;
}

// The row's label cell is `label`, followed by values that read back as
// `expected` to six significant digits.
inline void expectValueRow(const std::string& row, const std::string& label, const Vector& expected)
{
    ASSERT_GE(row.size(), 15u) << row;
    EXPECT_EQ(row.substr(0, 15), cell(label)) << row;
    const std::string body = row.substr(15);
    ASSERT_EQ(body.size() % 15, 0u) << row;
    ASSERT_EQ(body.size() / 15, static_cast<std::size_t>(expected.getSize())) << row;
    for (int i = 0; i < expected.getSize(); ++i) {
        const std::string text = body.substr(15 * i, 15);
        std::ostringstream want;
        want << expected[i];
        EXPECT_EQ(text, cell(want.str())) << "cell " << i << " of " << row;
        EXPECT_NEAR(std::stod(text), expected[i], 1e-5 * std::fabs(expected[i]) + 1e-300)
            << "cell " << i << " of " << row;
    }
}

// The records from the first one equal to title on, at most n of them.
inline std::vector<std::string> recordsFrom(const std::vector<std::string>& records,
                                            const std::string& title, std::size_t n)
{
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i] == title)
            return {records.begin() + i, records.begin() + std::min(records.size(), i + n)};
    return {};
}

}  // namespace stereocaltest
