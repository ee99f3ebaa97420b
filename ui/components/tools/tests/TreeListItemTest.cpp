#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/Windows.h"
#include "ui/components/tools/TLItem.h"

namespace {

const char kSep = static_cast<char>(0xB6);

// "a|b" with '|' standing for the separator.
std::string row(std::string s)
{
    for (char& c : s)
        if (c == '|') c = kSep;
    return s;
}

std::vector<std::string> split(const std::string& s)
{
    std::vector<std::string> parts{""};
    for (char c : s) {
        if (c == kSep)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

std::string join(const std::vector<std::string>& parts)
{
    std::string s;
    for (std::size_t i = 0; i < parts.size(); ++i) s += (i ? std::string(1, kSep) : "") + parts[i];
    return s;
}

std::string oracleGet(const std::string& s, int n)
{
    const auto parts = split(s);
    return static_cast<std::size_t>(n) < parts.size() ? parts[static_cast<std::size_t>(n)] : "";
}

std::string oracleSet(const std::string& s, int n, const std::string& t)
{
    auto parts = split(s);
    if (parts.size() < static_cast<std::size_t>(n) + 1) parts.resize(static_cast<std::size_t>(n) + 1);
    parts[static_cast<std::size_t>(n)] = t;
    return join(parts);
}

TEST(TreeListItem, SubstringsMatchASplitAndJoinOracle)
{
    const std::vector<std::string> texts = {"", "a", "a|b", "|b", "||", "a||c", "abc|de|f|", "|"};
    const std::vector<std::string> values = {"", "x", "long text", "p|q", "|"};
    for (const auto& t0 : texts) {
        const std::string text = row(t0);
        for (int n = 0; n < 5; ++n) {
            CTLItem item;
            item.m_itemString = text;
            EXPECT_EQ(item.GetSubstring(n), oracleGet(text, n)) << t0 << " column " << n;
            for (const auto& v0 : values) {
                CTLItem changed;
                changed.m_itemString = text;
                changed.SetSubstring(n, row(v0));
                EXPECT_EQ(changed.m_itemString, oracleSet(text, n, row(v0))) << t0 << " column " << n << " = " << v0;
            }
        }
    }
}

TEST(TreeListItem, SettingAColumnKeepsEmptyLeadingColumnsAndAddsMissingOnes)
{
    CTLItem item;
    item.m_itemString = row("|b");
    item.SetSubstring(1, "t");
    EXPECT_EQ(item.m_itemString, row("|t"));

    CTLItem one;
    one.InsertItem("a");
    one.SetSubstring(2, "t");
    EXPECT_EQ(one.m_itemString, row("a||t"));
    EXPECT_EQ(one.GetItemText(), "a");
    EXPECT_EQ(one.GetSubstring(1), "");
    EXPECT_EQ(one.GetSubstring(7), "");
}

TEST(TreeListItem, StartsWithTheWindowTextColourAndCopiesEveryField)
{
    CTLItem item;
    EXPECT_EQ(item.m_Color, GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(item.m_itemData, 0u);
    EXPECT_EQ(item.m_Bold, 0);
    EXPECT_EQ(item.m_Selected, 0);
    item.InsertItem("r");
    item.SetSubstring(1, "s");
    item.SetToolTipString("tip");
    item.m_itemData = 7;
    item.m_Bold = 1;
    item.m_Selected = 1;
    item.m_Color = RGB(1, 2, 3);
    CTLItem copy(item);
    CTLItem assigned;
    assigned = item;
    for (const CTLItem* c : {&copy, &assigned}) {
        EXPECT_EQ(c->m_itemString, item.m_itemString);
        EXPECT_EQ(c->GetToolTipString(), "tip");
        EXPECT_EQ(c->m_itemData, 7u);
        EXPECT_EQ(c->m_Bold, 1);
        EXPECT_EQ(c->m_Selected, 1);
        EXPECT_EQ(c->m_Color, RGB(1, 2, 3));
    }
}

}  // namespace
