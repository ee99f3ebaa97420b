/*
 * Checks length and control bytes here and leaves the file-name rules to admin::checkNamePart.
 */
#include "platform/widgetry/ValidName.h"

#include <algorithm>

#include "support/admin/FileTools.h"

bool validName(const std::string& name)
{
    if (name.empty() || name.size() > 255) return false;
    const bool control = std::any_of(name.begin(), name.end(), [](char c) {
        // Where char is signed, 0xE9 would be negative and count as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    return !control && admin::checkNamePart(name);
}
