#pragma once

#include <cstddef>
#include <sstream>
#include <vector>

namespace Rb {
namespace detail {

// The identifiers' debug text of their solutions: per body its nominal
// targets, then each solution's identified targets (" NoTarget " where a
// target has no point); `name` leads each body's heading.
void writeSolutions(std::ostringstream& text, const char* name, std::size_t nbBodies,
                    const std::vector<std::vector<int>>& nominalIds,
                    const std::vector<std::vector<std::vector<int>>>& solutions);

}  // namespace detail
}  // namespace Rb
