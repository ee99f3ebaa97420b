#pragma once

#include <array>
#include <map>
#include <vector>

namespace Rb {

class Stiffset;

// Last check of an identification of one body among estimated points (mm).
// An assignment (nominal id to point index, or -1) is consistent when every
// two assigned points agree in distance with their targets within the
// tolerance and every assigned point lies within half the tolerance of its
// target under the rigid pose fitted to the assignment and, from 4 points on,
// under the pose fitted to the other points. `chosen` is kept only when it is
// consistent and no other consistent assignment of `required` targets or
// more gives one of its points another target or one of its targets another
// point. Any such assignment holds one of exactly `required` targets with the
// same conflict, so only those are searched. Parts of the assignments in
// `others` are not counted as conflicts: the caller weighs those itself.
bool isUnambiguousAssignment(const Stiffset& body, const std::vector<std::array<double, 3>>& points,
                             const std::map<int, int>& chosen, double tolerance,
                             unsigned int required,
                             const std::vector<std::map<int, int>>& others = {});

// The id of the one target of `chosen` whose point the pose fitted to the
// other assigned points does not place within half the tolerance, when the
// assignment (4 points or more) is otherwise consistent (every distance
// agrees, the pose fitted to all carries every point within half the
// tolerance) and only that point fails so; else -1.
int poorlyPlacedTarget(const Stiffset& body, const std::vector<std::array<double, 3>>& points,
                       const std::map<int, int>& chosen, double tolerance);

// The same by nominal position (`nominal`, `chosen` and each of `others` one
// entry per target).
bool isUnambiguousAssignment(const std::vector<std::array<double, 3>>& nominal,
                             const std::vector<std::array<double, 3>>& points,
                             const std::vector<int>& chosen, double tolerance,
                             unsigned int required,
                             const std::vector<std::vector<int>>& others = {});

}  // namespace Rb
