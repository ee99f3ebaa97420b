/*
 * Reads and replaces single columns of a row's text, held as one string with a separator character
 * between columns. Both methods reach column n by skipping n separators from the start, so a
 * separator inside a stored text counts as a column border too.
 */
#include "ui/components/tools/TLItem.h"

#include "platform/mfc/Windows.h"

CTLItem::CTLItem() : m_Color(GetSysColor(COLOR_WINDOWTEXT)) {}

std::string CTLItem::GetSubstring(int n) const
{
    if (n < 0) return {};
    std::size_t start = 0;
    for (int k = 0; k < n; ++k) {
        const std::size_t sep = m_itemString.find(m_cSeparator, start);
        if (sep == std::string::npos) return {};
        start = sep + 1;
    }
    const std::size_t end = m_itemString.find(m_cSeparator, start);
    return m_itemString.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void CTLItem::SetSubstring(int n, const std::string& text)
{
    if (n < 0) return;
    std::size_t start = 0;
    for (int k = 0; k < n; ++k) {
        const std::size_t sep = m_itemString.find(m_cSeparator, start);
        // With "A|B", | as the separator and n = 4, the search fails at k = 1, so 3 separators are
        // added: "A|B|||" plus the text, with columns 2 and 3 empty.
        if (sep == std::string::npos) {
            // k separators so far: n - k more before the new column.
            m_itemString.append(static_cast<std::size_t>(n - k), m_cSeparator);
            m_itemString += text;
            return;
        }
        start = sep + 1;
    }
    const std::size_t end = m_itemString.find(m_cSeparator, start);
    std::string rebuilt = m_itemString.substr(0, start) + text;
    // The tail keeps its leading separator, so the later columns keep their numbers.
    if (end != std::string::npos) rebuilt += m_itemString.substr(end);
    m_itemString = std::move(rebuilt);
}
