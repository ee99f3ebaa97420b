#pragma once

#include <array>
#include <cstddef>
#include <string>

// Encipherment of the calibration data bundles: Blowfish (16-byte key), each
// 8-byte block on its own (electronic code book), a block taken as two
// 32-bit little-endian words, the first 4 bytes being the left half.
namespace sysens {

using BundleKey = std::array<unsigned char, 16>;

// Setting of the key: the text value "BundleKey" (32 hexadecimal digits) of
// the product store (local machine, SOFTWARE, product "Korvo", version 0.0,
// PARAMS): one for every version, so that bundles move between versions.
// Without it, the built-in default.
extern const char* const s_bundleKeySetting;  // "BundleKey"

// The key in force. A setting that is not 32 hexadecimal digits, is not a
// text or gives a weak key is logged (never its value) and gives false.
bool readBundleKey(BundleKey& key);

// 32 hexadecimal digits (either case) as a key.
bool parseBundleKey(const std::string& text, BundleKey& key);

// False for a key that the cipher refuses as weak.
bool isUsableBundleKey(const BundleKey& key);

// In place, `size` a multiple of 8.
void encipherBlocks(const BundleKey& key, unsigned char* data, std::size_t size);
void decipherBlocks(const BundleKey& key, unsigned char* data, std::size_t size);

// The n archive bytes as (n AND NOT 7) + 8 enciphered bytes: a last partial
// block is padded with zeros; after a whole last block comes one block of
// zeros.
std::string encipherBundle(const std::string& archive, const BundleKey& key);
// `bundle` of a multiple of 8 bytes, deciphered to as many bytes.
std::string decipherBundle(const std::string& bundle, const BundleKey& key);

}  // namespace sysens
