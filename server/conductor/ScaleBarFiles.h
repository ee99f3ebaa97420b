#pragma once

#include <string>

// The four files of a scale bar: its definitions in the horizontal and the
// 45-degree position and their information files.
extern const std::string g_sbHorizFileSuffix;      // "-horiz.sb"
extern const std::string g_sb45degFileSuffix;      // "-45deg.sb"
extern const std::string g_sbHorizInfoFileSuffix;  // "-horiz_info.txt"
extern const std::string g_sb45degInfoFileSuffix;  // "-45deg_info.txt"

// base followed by each suffix.
void buildScaleBarFileNames(std::string base, std::string& horiz, std::string& deg45,
                            std::string& horizInfo, std::string& deg45Info);
