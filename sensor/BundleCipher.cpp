/*
 * Turns archive bytes into an enciphered bundle and back, and finds the key for both directions.
 * readBundleKey takes the key from the product store or falls back to the built-in one, and
 * parseBundleKey and isUsableBundleKey must both accept a stored text. Enciphering and deciphering
 * share cipherBlocks, which sets up the key schedule anew on each call and differs only in the
 * cipher function passed to it. No state is kept between calls.
 */
#include "sensor/BundleCipher.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>
#include <nettle/blowfish.h>

#include <stdexcept>

#include "platform/mishap/Error.h"
#include "sensor/SensorLogger.h"
#include "support/admin/WendrixProductReg.h"

namespace sysens {

const char* const s_bundleKeySetting = "BundleKey";

namespace {

const char* const kCipherProduct = "Korvo";

// The key of installations without the setting.
const BundleKey kCipherDefaultKey = {0x5c, 0x1e, 0x9a, 0x3f, 0x7b, 0x2d, 0x48, 0xe6,
                                     0xa0, 0x9f, 0x31, 0xc4, 0xd7, 0x58, 0x2b, 0xe0};

// Swaps the bytes of both 32-bit halves of each block: the bundle's words are
// little-endian, the cipher's big-endian.
void cipherSwapHalves(unsigned char* data, std::size_t size)
{
    // Reverses each group of four bytes, so 01 02 03 04 becomes 04 03 02 01. Doing it twice
    // restores the data, which is why the same swap serves before and after the cipher.
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        std::swap(data[i], data[i + 3]);
        std::swap(data[i + 1], data[i + 2]);
    }
}

int cipherHexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void cipherSchedule(const BundleKey& key, blowfish_ctx& ctx)
{
    if (!blowfish128_set_key(&ctx, key.data())) throw std::invalid_argument("weak bundle key");
}

// Runs the cipher's encryption or decryption over the blocks, in place.
void cipherBlocks(const BundleKey& key, unsigned char* data, std::size_t size,
                  decltype(&blowfish_encrypt) run)
{
    // Checked before the data is touched, so a refused size leaves the buffer as it was.
    if (size % 8 != 0) throw std::invalid_argument("bundle blocks of 8 bytes");
    blowfish_ctx ctx;
    cipherSchedule(key, ctx);
    cipherSwapHalves(data, size);
    run(&ctx, size, data, data);
    cipherSwapHalves(data, size);
}

}  // namespace

bool parseBundleKey(const std::string& text, BundleKey& key)
{
    if (text.size() != 2 * key.size()) return false;
    // Parsed into a local, so a bad digit halfway leaves the caller's key unchanged. The digits
    // "5c" give 5 * 16 + 12 = 92, the byte 0x5c.
    BundleKey parsed{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        const int high = cipherHexDigit(text[2 * i]);
        const int low = cipherHexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        parsed[i] = static_cast<unsigned char>(high * 16 + low);
    }
    key = parsed;
    return true;
}

bool isUsableBundleKey(const BundleKey& key)
{
    blowfish_ctx ctx;
    return blowfish128_set_key(&ctx, key.data()) != 0;
}

bool readBundleKey(BundleKey& key)
{
    admin::WendrixProductReg store;
    store.setRange(admin::WendrixProductReg::LOCAL_MACHINE);
    store.setNature(admin::WendrixProductReg::SOFTWARE);
    store.setDomain(admin::WendrixProductReg::PARAMS);
    store.setProduct(kCipherProduct);
    store.setVersion(0, 0);
    std::string text;
    bool present = false;
    try {
        store.open();
    } catch (const Error&) {
        key = kCipherDefaultKey;  // no product key: no setting
        return true;
    }
    // Once the store is open, a failure is no longer taken as a missing setting: falling back to
    // the default here could encipher a bundle with a key other than the configured one.
    try {
        present = store.exist(s_bundleKeySetting);
        if (present) text = store.getValueStr(s_bundleKeySetting);
        store.close();
    } catch (const Error&) {
        try {
            store.close();
        } catch (...) {
        }
        LOG4CPLUS_ERROR(g_sensorLogger, "The setting " << s_bundleKeySetting << " cannot be read");
        return false;
    }
    if (!present) {
        key = kCipherDefaultKey;
        return true;
    }
    BundleKey parsed;
    if (!parseBundleKey(text, parsed) || !isUsableBundleKey(parsed)) {
        LOG4CPLUS_ERROR(g_sensorLogger, "The setting " << s_bundleKeySetting
                                                       << " is not a key of 32 hexadecimal digits");
        return false;
    }
    key = parsed;
    return true;
}

void encipherBlocks(const BundleKey& key, unsigned char* data, std::size_t size)
{
    cipherBlocks(key, data, size, &blowfish_encrypt);
}

void decipherBlocks(const BundleKey& key, unsigned char* data, std::size_t size)
{
    cipherBlocks(key, data, size, &blowfish_decrypt);
}

std::string encipherBundle(const std::string& archive, const BundleKey& key)
{
    std::string out = archive;
    // Room for the zero padding: 13 bytes give 8 + 8 = 16, 16 bytes give 16 + 8 = 24, and an empty
    // archive gives 8.
    out.resize((archive.size() & ~std::size_t(7)) + 8, '\0');
    encipherBlocks(key, reinterpret_cast<unsigned char*>(&out[0]), out.size());
    return out;
}

std::string decipherBundle(const std::string& bundle, const BundleKey& key)
{
    std::string out = bundle;
    // The padding zeros stay in the result, since the bundle does not record the archive's length.
    if (!out.empty()) decipherBlocks(key, reinterpret_cast<unsigned char*>(&out[0]), out.size());
    return out;
}

}  // namespace sysens
