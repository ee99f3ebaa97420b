#include "sensor/RawDataEncoding.h"

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/iostreams/device/array.hpp>
#include <boost/iostreams/device/back_inserter.hpp>
#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filtering_stream.hpp>
#include <sstream>
#include <string>

#include "correction/residual_mesh/MeshFileCheck.h"
#include "correction/residual_mesh/RegularMeshArchive.h"
#include "sensor/SensorLogger.h"
#include "sensor/VideoCamCfg.h"
#include "serial/StoredDataCrc.h"

namespace talvik {

namespace {

constexpr std::streamsize kTransferBuffer = 4096;

void appendCheckWord(Bytes& out)
{
    const unsigned short crc = osc::storedDataCrc(out.data(), out.size());
    out.push_back(static_cast<unsigned char>(crc & 0xFF));
    out.push_back(static_cast<unsigned char>(crc >> 8));
}

template <std::size_t N>
void appendArray(const boost::array<double, N>& value, Bytes& out)
{
    for (double d : value) toRawData(d, out);
    appendCheckWord(out);
}

template <std::size_t N>
bool readArray(unsigned char* data, boost::array<double, N>& value)
{
    unsigned char* cursor = data;
    for (double& d : value) ::fromRawData(cursor, d);
    return osc::storedDataCrcMatches(data, N * 8);
}

void appendDate(const boost::posix_time::ptime& value, Bytes& out)
{
    if (value.is_special())
        SENSOR_THROW("talvik::toRawData: special time value has no stored form");
    const boost::gregorian::date d = value.date();
    const std::int64_t tod = value.time_of_day().total_microseconds();
    toRawData(static_cast<unsigned short>(d.year()), out);
    toRawData(static_cast<unsigned char>(d.month().as_number()), out);
    toRawData(static_cast<unsigned char>(d.day().as_number()), out);
    toRawData(static_cast<unsigned char>(tod / 3600000000LL), out);
    toRawData(static_cast<unsigned char>((tod / 60000000LL) % 60), out);
}

// Reads the 6-byte date at the cursor; false (value untouched) when it is
// not a date of the calendar.
bool readDate(unsigned char*& cursor, boost::posix_time::ptime& value)
{
    unsigned short year = 0;
    unsigned char month = 0, day = 0, hour = 0, minute = 0;
    ::fromRawData(cursor, year);
    ::fromRawData(cursor, month);
    ::fromRawData(cursor, day);
    ::fromRawData(cursor, hour);
    ::fromRawData(cursor, minute);
    try {
        const boost::gregorian::date d(year, month, day);
        value = boost::posix_time::ptime(d) + boost::posix_time::hours(hour) +
                boost::posix_time::minutes(minute);
    } catch (const std::out_of_range&) {
        return false;
    }
    return true;
}

}  // namespace

void CheckWord::addDouble(double value)
{
    unsigned char bytes[8];
    unsigned char* cursor = bytes;
    ::toRawData(value, cursor);
    add(bytes, sizeof bytes);
}

void toRawData(bool value, Bytes& out)
{
    out.push_back(value ? 1 : 0);
}

void toRawData(unsigned char value, Bytes& out)
{
    out.push_back(value);
}

void toRawData(unsigned short value, Bytes& out)
{
    unsigned char bytes[2];
    unsigned char* cursor = bytes;
    ::toRawData(value, cursor);
    out.insert(out.end(), bytes, bytes + 2);
}

void toRawData(std::uint32_t value, Bytes& out)
{
    unsigned char bytes[4];
    unsigned char* cursor = bytes;
    ::toRawData(value, cursor);
    out.insert(out.end(), bytes, bytes + 4);
}

void toRawData(double value, Bytes& out)
{
    unsigned char bytes[8];
    unsigned char* cursor = bytes;
    ::toRawData(value, cursor);
    out.insert(out.end(), bytes, bytes + 8);
}

void toRawData(const boost::array<double, 5>& value, Bytes& out)
{
    appendArray(value, out);
}

void toRawData(const boost::array<double, 10>& value, Bytes& out)
{
    appendArray(value, out);
}

void toRawData(const boost::array<double, 11>& value, Bytes& out)
{
    appendArray(value, out);
}

void toRawData(const boost::array<double, 15>& value, Bytes& out)
{
    appendArray(value, out);
}

void toRawData(const boost::tuples::tuple<double, double>& value, Bytes& out)
{
    toRawData(value.get<0>(), out);
    toRawData(value.get<1>(), out);
    appendCheckWord(out);
}

void toRawData(const std::bitset<32>& value, Bytes& out)
{
    toRawData(static_cast<std::uint32_t>(value.to_ulong()), out);
    appendCheckWord(out);
}

void toRawData(const boost::posix_time::ptime& value, Bytes& out)
{
    appendDate(value, out);
    appendCheckWord(out);
}

void toRawData(const VideoCamCfg& value, Bytes& out)
{
    toRawData(static_cast<std::uint32_t>(value.getVersion()), out);
    toRawData(value.getPacketSizeSingle(), out);
    toRawData(value.getPacketSizeDual(), out);
    toRawData(value.getXResolution(), out);
    toRawData(value.getYResolution(), out);
    toRawData(value.getPixelWidth(), out);
    toRawData(value.getPixelHeight(), out);
    toRawData(value.getROIXStart(), out);
    toRawData(value.getROIYStart(), out);
    toRawData(value.getROIWidth(), out);
    toRawData(value.getROIHeight(), out);
    appendCheckWord(out);
}

void toRawData(const boost::array<double, 6>& tx, const boost::posix_time::ptime& date, double t0,
               double t1, bool compensated, Bytes& out)
{
    for (double d : tx) toRawData(d, out);
    appendDate(date, out);
    toRawData(t0, out);
    toRawData(t1, out);
    toRawData(compensated, out);
    appendCheckWord(out);
}

void toRawData(boost::shared_ptr<rc::RegularMesh> u, boost::shared_ptr<rc::RegularMesh> v,
               Bytes& out)
{
    if (!u) return;
    if (!v) SENSOR_THROW("talvik::toRawData: residual mesh U without mesh V");
    std::ostringstream archiveBytes(std::ios::out | std::ios::binary);
    {
        boost::archive::binary_oarchive archive(archiveBytes);
        const rc::RegularMesh& meshU = *u;
        const rc::RegularMesh& meshV = *v;
        archive << meshU;
        archive << meshV;
    }
    const std::string plain = archiveBytes.str();
    // What could not be read back is not written.
    if (plain.size() > kMaxUnpackedMeshBytes)
        SENSOR_THROW("talvik::toRawData: residual meshes too large");
    namespace io = boost::iostreams;
    std::string compressed;
    {
        io::filtering_ostream zip;
        zip.push(
            io::gzip_compressor(io::gzip_params(io::gzip::default_compression, io::gzip::deflated,
                                                15, 8, io::gzip::default_strategy, "", ""),
                                kTransferBuffer));
        zip.push(io::back_inserter(compressed));
        zip.write(plain.data(), static_cast<std::streamsize>(plain.size()));
        zip.reset();
    }
    if (compressed.size() > kMaxPackedMeshBytes)
        SENSOR_THROW("talvik::toRawData: residual meshes too large");
    out.insert(out.end(), compressed.begin(), compressed.end());
}

void toRawData(const Bytes& bytes, unsigned char*& cursor)
{
    for (unsigned char b : bytes) *cursor++ = b;
}

bool fromRawData(unsigned char* data, boost::array<double, 5>& value)
{
    return readArray(data, value);
}

bool fromRawData(unsigned char* data, boost::array<double, 10>& value)
{
    return readArray(data, value);
}

bool fromRawData(unsigned char* data, boost::array<double, 11>& value)
{
    return readArray(data, value);
}

bool fromRawData(unsigned char* data, boost::array<double, 15>& value)
{
    return readArray(data, value);
}

bool fromRawData(unsigned char* data, boost::tuples::tuple<double, double>& value)
{
    unsigned char* cursor = data;
    double a = 0.0, b = 0.0;
    ::fromRawData(cursor, a);
    ::fromRawData(cursor, b);
    value = boost::tuples::tuple<double, double>(a, b);
    return osc::storedDataCrcMatches(data, 16);
}

bool fromRawData(unsigned char* data, std::bitset<32>& value)
{
    unsigned char* cursor = data;
    std::uint32_t word = 0;
    ::fromRawData(cursor, word);
    value = std::bitset<32>(word);
    return osc::storedDataCrcMatches(data, 4);
}

bool fromRawData(unsigned char* data, VideoCamCfg& value)
{
    unsigned char* cursor = data;
    std::uint32_t version = 0;
    unsigned short u = 0;
    double d = 0.0;
    ::fromRawData(cursor, version);
    value.setVersion(version);
    ::fromRawData(cursor, u);
    value.setPacketSizeSingle(u);
    ::fromRawData(cursor, u);
    value.setPacketSizeDual(u);
    ::fromRawData(cursor, u);
    value.setXResolution(u);
    ::fromRawData(cursor, u);
    value.setYResolution(u);
    ::fromRawData(cursor, d);
    value.setPixelWidth(d);
    ::fromRawData(cursor, d);
    value.setPixelHeight(d);
    ::fromRawData(cursor, u);
    value.setROIXStart(u);
    ::fromRawData(cursor, u);
    value.setROIYStart(u);
    ::fromRawData(cursor, u);
    value.setROIWidth(u);
    ::fromRawData(cursor, u);
    value.setROIHeight(u);
    return osc::storedDataCrcMatches(data, kVideoCamCfgSize - 2);
}

bool fromRawData(unsigned char* data, boost::posix_time::ptime& value)
{
    unsigned char* cursor = data;
    if (!readDate(cursor, value)) return false;
    return osc::storedDataCrcMatches(data, kDateSize - 2);
}

bool fromRawData(unsigned char* data, boost::array<double, 6>& tx, boost::posix_time::ptime& date,
                 double& t0, double& t1, bool& compensated)
{
    unsigned char* cursor = data;
    for (double& d : tx) ::fromRawData(cursor, d);
    const bool dateOk = readDate(cursor, date);
    ::fromRawData(cursor, t0);
    ::fromRawData(cursor, t1);
    ::fromRawData(cursor, compensated);
    return dateOk && osc::storedDataCrcMatches(data, kTxRecordSize - 2);
}

bool fromRawData(unsigned char*& cursor, unsigned int count, Bytes& out)
{
    out.assign(cursor, cursor + count);
    cursor += count;
    return true;
}

bool fromRawData(unsigned char* data, unsigned int length, boost::shared_ptr<rc::RegularMesh>& u,
                 boost::shared_ptr<rc::RegularMesh>& v)
{
    if (length == 0) {
        u.reset();
        v.reset();
        return true;
    }
    u.reset(new rc::RegularMesh);
    v.reset(new rc::RegularMesh);
    namespace io = boost::iostreams;
    std::string plain;
    {
        io::filtering_istream unzip;
        unzip.push(io::gzip_decompressor(15, kTransferBuffer));
        unzip.push(io::array_source(reinterpret_cast<const char*>(data), length));
        char block[kTransferBuffer];
        while (unzip.read(block, sizeof block) || unzip.gcount() > 0) {
            plain.append(block, static_cast<std::size_t>(unzip.gcount()));
            if (plain.size() > kMaxUnpackedMeshBytes)
                SENSOR_THROW("talvik::fromRawData: residual meshes too large");
        }
        // The stream keeps the gzip error to itself and turns bad.
        if (unzip.bad()) SENSOR_THROW("talvik::fromRawData: damaged compressed residual meshes");
    }
    // Boost's reader trusts the identifiers and lengths it reads.
    std::string reason;
    if (!rc::detail::isWellFormedMeshSequence(plain, 2, reason))
        SENSOR_THROW("talvik::fromRawData: damaged residual meshes, " + reason);
    std::istringstream is(plain, std::ios::in | std::ios::binary);
    boost::archive::binary_iarchive archive(is);
    archive >> *u;
    archive >> *v;
    return true;
}

bool fromRawData(const Bytes& bytes, boost::shared_ptr<rc::RegularMesh>& u,
                 boost::shared_ptr<rc::RegularMesh>& v)
{
    Bytes copy(bytes);
    return fromRawData(copy.data(), static_cast<unsigned int>(copy.size()), u, v);
}

}  // namespace talvik
