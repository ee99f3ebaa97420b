#pragma once

// What the stylus program computes from its buzz sequences, button records
// and version texts, apart from its dialog.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "devices/dudovoz/BuzzPrms.h"

namespace stylusprefs {

// Inserts `buzz` after the element at the 1-based `position`: after the last
// one when the position exceeds the length, at the front for position 0 or
// an empty sequence. Answers the new element's position.
std::size_t insertBuzz(std::vector<BuzzPrms>& sequence, std::size_t position, const BuzzPrms& buzz);

// Removes the element at the 1-based `position`. An empty sequence or a
// position outside 1 to the length changes nothing and answers false. On
// success `position` becomes the position to show: limited to the new
// length, at least 1, 0 when the sequence became empty.
bool eraseBuzz(std::vector<BuzzPrms>& sequence, std::size_t& position);

// True when `format` holds exactly one conversion of a double (e, f, g or a,
// optionally with flags, width, precision and "l") and no other ("%%" is
// text).
bool isSingleDoubleFormat(const std::string& format);

// The repetition rate of the sequence, 1000 / (sum of durations in ms),
// written with `format` when it is a single-double format and shown as it is
// otherwise; empty when the durations sum to 0.
std::string repetitionRateText(const std::string& format, const std::vector<BuzzPrms>& sequence);

// The text id of a button record's events (events of buttons 1, 2 and 3,
// each 0 for none or a kind 1 to 3): 22 + 3 * (button - 1) + kind - 1 for
// the last button with an event; -1 without one. Other kinds are no event.
int buttonEventTextId(const std::uint32_t events[3]);

// The product version cut before its third ".", if any ("1.2.3.4" → "1.2.3").
std::string shortProductVersion(const std::string& productVersion);

// `value` raised to `low` and lowered to `high`.
std::uint32_t clampInto(std::uint32_t value, std::uint32_t low, std::uint32_t high);

}  // namespace stylusprefs
