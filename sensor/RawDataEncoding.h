#pragma once

// Raw-data byte encoding of the stored sensor data. Integers little-endian,
// doubles as their binary64 pattern, a bool as one byte (read: non-zero is
// true). Compound blocks end with the check word (serial/StoredDataCrc.h)
// stored little-endian after the bytes it covers.

#include <bitset>
#include <boost/array.hpp>
#include <boost/crc.hpp>
#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/tuple/tuple.hpp>
#include <cstdint>
#include <vector>

#include "serial/RawData.h"

class VideoCamCfg;
namespace rc {
class RegularMesh;
}

// The bool form of the serial link's cursor readers: true for any non-zero
// byte. Written through toRawData(unsigned char).
inline int fromRawData(unsigned char*& cursor, bool& value)
{
    value = *cursor++ != 0;
    return 1;
}

namespace talvik {

// Bytes of each checked block, check word included.
constexpr unsigned int kArray5Size = 42;
constexpr unsigned int kArray10Size = 82;
constexpr unsigned int kArray11Size = 90;
constexpr unsigned int kArray15Size = 122;
constexpr unsigned int kPairSize = 18;
constexpr unsigned int kBitsetSize = 6;
constexpr unsigned int kDateSize = 8;
constexpr unsigned int kVideoCamCfgSize = 38;
constexpr unsigned int kTxRecordSize = 73;

// Bounds on the packed residual meshes of one camera, against damaged sizes.
constexpr unsigned int kMaxPackedMeshBytes = 1u << 20;    // compressed
constexpr std::size_t kMaxUnpackedMeshBytes = 16u << 20;  // archive

// Running check word, fed in order.
class CheckWord {
public:
    void add(const unsigned char* data, std::size_t size) { _crc.process_bytes(data, size); }
    // The 8 bytes of the binary64 pattern, little-endian.
    void addDouble(double value);
    unsigned short value() const { return _crc.checksum(); }

private:
    boost::crc_optimal<16, 0x8005, 0, 0, true, true> _crc;
};

using Bytes = std::vector<unsigned char>;

// Encoders: each appends one value to out. A checked block's check word
// covers everything out holds, so every block starts with an empty vector.
void toRawData(bool value, Bytes& out);
void toRawData(unsigned char value, Bytes& out);
void toRawData(unsigned short value, Bytes& out);
void toRawData(std::uint32_t value, Bytes& out);
void toRawData(double value, Bytes& out);
void toRawData(const boost::array<double, 5>& value, Bytes& out);
void toRawData(const boost::array<double, 10>& value, Bytes& out);
void toRawData(const boost::array<double, 11>& value, Bytes& out);
void toRawData(const boost::array<double, 15>& value, Bytes& out);
void toRawData(const boost::tuples::tuple<double, double>& value, Bytes& out);
void toRawData(const std::bitset<32>& value, Bytes& out);
// Year, month, day, hour, minute; seconds are dropped. A special value
// (not-a-date-time, infinities) has no stored form: raises Error.
void toRawData(const boost::posix_time::ptime& value, Bytes& out);
void toRawData(const VideoCamCfg& value, Bytes& out);
// Rigid-transformation record: 6 values, date, both camera temperatures,
// temperature-compensated flag.
void toRawData(const boost::array<double, 6>& tx, const boost::posix_time::ptime& date, double t0,
               double t1, bool compensated, Bytes& out);
// Residual meshes U then V of one camera as a gzip-compressed boost binary
// archive; nothing without U. U without V raises Error.
void toRawData(boost::shared_ptr<rc::RegularMesh> u, boost::shared_ptr<rc::RegularMesh> v,
               Bytes& out);
// Copies the bytes at the cursor and advances it.
void toRawData(const Bytes& bytes, unsigned char*& cursor);

// Checked readers: decode the block at data (its size from the table above)
// into value whatever the outcome; true when the check word matches.
bool fromRawData(unsigned char* data, boost::array<double, 5>& value);
bool fromRawData(unsigned char* data, boost::array<double, 10>& value);
bool fromRawData(unsigned char* data, boost::array<double, 11>& value);
bool fromRawData(unsigned char* data, boost::array<double, 15>& value);
bool fromRawData(unsigned char* data, boost::tuples::tuple<double, double>& value);
bool fromRawData(unsigned char* data, std::bitset<32>& value);
bool fromRawData(unsigned char* data, VideoCamCfg& value);
// A date outside the calendar gives false and leaves value untouched.
bool fromRawData(unsigned char* data, boost::posix_time::ptime& value);
// An invalid date leaves date untouched, still reads the temperatures and the
// flag, and gives false.
bool fromRawData(unsigned char* data, boost::array<double, 6>& tx, boost::posix_time::ptime& date,
                 double& t0, double& t1, bool& compensated);
// Copies count bytes from the cursor into out and advances it; always true.
bool fromRawData(unsigned char*& cursor, unsigned int count, Bytes& out);
// Unpacks the meshes: a length of 0 empties both pointers; otherwise both
// get new meshes. Damaged data raise (gzip, archive or Error); more than
// kMaxUnpackedMeshBytes of archive raise Error.
bool fromRawData(unsigned char* data, unsigned int length, boost::shared_ptr<rc::RegularMesh>& u,
                 boost::shared_ptr<rc::RegularMesh>& v);
bool fromRawData(const Bytes& bytes, boost::shared_ptr<rc::RegularMesh>& u,
                 boost::shared_ptr<rc::RegularMesh>& v);

}  // namespace talvik
