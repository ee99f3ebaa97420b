#pragma once

#include <vector>

#include "devices/dudovoz/BuzzPrms.h"

class DirectorySettings;

// Kind of a buzz sequence of the wireless probe, also the name of its
// registry key.
enum BuzzParamTypes { BuzzSuccess = 0, BuzzFailed = 1, BuzzVisible = 2, BuzzNotVisible = 3 };

// The sequences live under the key that the store opens for the caller's
// range, nature and domain: subkey "WandGen2", then one subkey per kind with
// the DWORD "NbBuzz" and the texts "Buzz0", "Buzz1", ... of the form
// "I<intensity> F<frequency> D<duration>".

// Replaces `buzzes` with the stored sequence of the kind (creating "NbBuzz"
// with 0 when missing). Errors while opening the keys or creating "NbBuzz"
// pass to the caller; a sequence that cannot be read (a missing value, a
// malformed text, a number outside 16 bits) gives an empty list.
void readBuzzParam(DirectorySettings& settings, BuzzParamTypes type, std::vector<BuzzPrms>& buzzes);

// Stores `buzzes` as the sequence of the kind: the buzz values first, then the
// count, so that an interrupted write never announces values it did not
// write. Every error passes to the caller; the key is closed first.
void saveBuzzParam(DirectorySettings& settings, BuzzParamTypes type,
                   const std::vector<BuzzPrms>& buzzes);
