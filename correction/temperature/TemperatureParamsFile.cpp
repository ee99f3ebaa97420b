/*
 * Saves and restores two kinds of temperature parameter archive. A save checks its arguments,
 * serialises into a memory buffer and passes the finished bytes to writeWhole, so a refused
 * argument or a failed serialisation leaves the target file untouched. A restore checks the path,
 * opens a stream and loads the items one after another into the caller's variables. Item order is
 * the binary format: the UV functions put camId before sensorId, while writeXyz and readXyz start
 * with sensorId, so each writer and its reader must change together.
 */
#include "correction/temperature/TemperatureParamsFile.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

#include "correction/residual_mesh/ArchiveStrings.h"
#include "correction/temperature/ThermoKitError.h"
#include "library/processing/math/VectorSerialization.h"
#include "platform/win/SafeSave.h"

namespace ttool {

namespace {

using boost::serialization::make_nvp;

// First item of each archive and the first one compared on reading. Raising it makes the restores
// here refuse the files already saved.
constexpr int kModelVersionId = 0;

void checkMode(vis::LightMode mode)
{
    if (mode != vis::FirstLightMode && mode != vis::SecondLightMode)
        THERMOKIT_THROW("Invalid lightMode value");
}

void checkModelSize(const Vector& model, unsigned int size)
{
    if (model.size() != size) THERMOKIT_THROW("Invalid vector size for temperature data parameters");
}

// Expects the complete content, since one call replaces the whole file. Any status other than Ok
// becomes a ThermoKitError.
void writeWhole(const boost::filesystem::path& file, const std::string& bytes)
{
    if (win::safeSave(file.string(), bytes) != win::SaveStatus::Ok)
        THERMOKIT_THROW("Can't save file " + file.string());
}

void checkReadable(const boost::filesystem::path& file)
{
    if (!boost::filesystem::exists(file))
        THERMOKIT_THROW("Can't find temperature data file " + file.string());
    // A directory passes the exists test above, so it needs its own refusal.
    if (boost::filesystem::is_directory(file))
        THERMOKIT_THROW("Invalid temperature data file " + file.string() + ", not a file");
}

// A boost binary archive starts with the length of its signature, which
// boost allocates before it compares the signature: a damaged length is
// refused here as the foreign header it is.
void checkSignatureLength(std::istream& in)
{
    std::uint64_t length = 0;
    in.read(reinterpret_cast<char*>(&length), sizeof(length));
    // The expected length is 22, the characters of the signature text. A file of 5 bytes gives a
    // gcount of 5 and fails here whatever those bytes are.
    const bool ok = in.gcount() == sizeof(length) && length == std::strlen("serialization::archive");
    // A short read sets the fail bit, and seekg does nothing on a failed stream, so the state is
    // cleared first. The rewind lets the archive constructor read the header again from byte 0.
    in.clear();
    in.seekg(0);
    // Throws boost's own exception type, not ThermoKitError, so a caller must be ready for both.
    if (!ok)
        throw boost::archive::archive_exception(boost::archive::archive_exception::invalid_signature);
}

// One body serves both archive types. The binary archive ignores the names and relies on order
// alone; the XML archive writes the names as tags, so renaming an item breaks existing XML files.
template <class OArchive>
void writeXyz(OArchive& ar, const std::string& sensorId, const std::string& camId0,
              const std::string& camId1, vis::LightMode mode, const Vector& model)
{
    const int version = kModelVersionId;
    // The enum is stored as a plain int, the type that readXyz loads. Another width would shift
    // everything after it in a binary file.
    const int lightMode = mode;
    ar << make_nvp("ModelVersionId", version);
    ar << make_nvp("sensorId", sensorId);
    ar << make_nvp("camId_0", camId0);
    ar << make_nvp("camId_1", camId1);
    ar << make_nvp("lightMode", lightMode);
    ar << make_nvp("model", model);
}

template <class IArchive>
void readXyz(IArchive& ar, std::string& sensorId, std::string& camId0, std::string& camId1,
             vis::LightMode& mode, Vector& model)
{
    int version = -1;
    ar >> make_nvp("ModelVersionId", version);
    // Tested before any output is assigned, so a version mismatch leaves the caller's variables as
    // they were.
    if (version != kModelVersionId)
        THERMOKIT_THROW("Invalid version id for temperature parameters");
    rc::detail::loadString(ar, "sensorId", sensorId);
    rc::detail::loadString(ar, "camId_0", camId0);
    rc::detail::loadString(ar, "camId_1", camId1);
    int lightMode = 0;
    ar >> make_nvp("lightMode", lightMode);
    mode = static_cast<vis::LightMode>(lightMode);
    ar >> make_nvp("model", model);
}

}  // namespace

void saveTemperatureUVParams(const boost::filesystem::path& file, const std::string& camId,
                             const std::string& sensorId, vis::LightMode mode,
                             const Vector& model)
{
    if (sensorId.empty()) THERMOKIT_THROW("Invalid sensor id, must not be empty");
    if (camId.empty()) THERMOKIT_THROW("Invalid cam id, must not be empty");
    checkMode(mode);
    checkModelSize(model, 10);
    std::ostringstream bytes(std::ios::out | std::ios::binary);
    {
        // The block ends the archive's life before the buffer is read, so bytes.str() sees all
        // that the archive wrote.
        boost::archive::binary_oarchive ar(bytes);
        const int version = kModelVersionId;
        const int lightMode = mode;
        ar << make_nvp("ModelVersionId", version);
        ar << make_nvp("camId", camId);
        ar << make_nvp("sensorId", sensorId);
        ar << make_nvp("lightMode", lightMode);
        ar << make_nvp("model", model);
    }
    writeWhole(file, bytes.str());
}

void restoreTemperatureUVParams(const boost::filesystem::path& file, std::string& camId,
                                std::string& sensorId, vis::LightMode& mode, Vector& model)
{
    checkReadable(file);
    const std::string path = file.string();
    std::ifstream in(path, std::ios::in | std::ios::binary);
    if (!in) THERMOKIT_THROW("Can't open file " + path);
    // Must come before the archive is built, because the binary_iarchive constructor itself reads
    // the signature.
    checkSignatureLength(in);
    {
        boost::archive::binary_iarchive ar(in);
        int version = -1;
        ar >> make_nvp("ModelVersionId", version);
        if (version != kModelVersionId)
            THERMOKIT_THROW("Invalid version id for temperature parameters");
        rc::detail::loadString(ar, "camId", camId);
        if (camId.empty()) THERMOKIT_THROW("Invalid file " + path + ", empty camera id");
        rc::detail::loadString(ar, "sensorId", sensorId);
        if (sensorId.empty()) THERMOKIT_THROW("Invalid file " + path + ", empty sensor id");
        // Starts at -1, which is neither of the two accepted modes.
        int lightMode = -1;
        ar >> make_nvp("lightMode", lightMode);
        // The raw int is tested before the cast, so mode receives one of the two named values or
        // stays unchanged.
        if (lightMode != vis::FirstLightMode && lightMode != vis::SecondLightMode)
            THERMOKIT_THROW("Invalid file " + path + ", invalid lightMode value");
        mode = static_cast<vis::LightMode>(lightMode);
        ar >> make_nvp("model", model);
        // The size is known only after loading, so model already holds the refused vector when
        // this throws.
        if (model.size() != 10)
            THERMOKIT_THROW("Invalid file " + path +
                            ", invalid vector size for temperature data parameters");
    }
    // Nothing but blanks may follow the model.
    std::string word;
    in >> word;
    if (!in.eof()) THERMOKIT_THROW("Invalid archive file, may be corrupted");
}

void saveTemperatureXYZParams(const boost::filesystem::path& file, const std::string& sensorId,
                              const std::string& camId0, const std::string& camId1,
                              vis::LightMode mode, const Vector& model, bool binary)
{
    if (sensorId.empty()) THERMOKIT_THROW("Invalid sensor id, must not be empty");
    if (camId0.empty()) THERMOKIT_THROW("Invalid cam id, must not be empty");
    if (camId1.empty()) THERMOKIT_THROW("Invalid cam id, must not be empty");
    checkMode(mode);
    checkModelSize(model, 11);
    std::ostringstream bytes(std::ios::out | std::ios::binary);
    if (binary) {
        boost::archive::binary_oarchive ar(bytes);
        writeXyz(ar, sensorId, camId0, camId1, mode, model);
    } else {
        boost::archive::xml_oarchive ar(bytes);
        writeXyz(ar, sensorId, camId0, camId1, mode, model);
    }  // the XML archive is closed here, before the bytes are taken
    writeWhole(file, bytes.str());
}

void restoreTemperatureXYZParams(const boost::filesystem::path& file, std::string& sensorId,
                                 std::string& camId0, std::string& camId1, vis::LightMode& mode,
                                 Vector& model, bool binary)
{
    checkReadable(file);
    const std::string path = file.string();
    std::ifstream in(path, binary ? std::ios::in | std::ios::binary : std::ios::in);
    if (!in) THERMOKIT_THROW("Can't open file " + path);
    // The format is not detected: binary must match the flag used for the save. An XML file opened
    // as binary fails in checkSignatureLength, because its first eight characters do not form the
    // number 22. XML has no such length prefix, so its branch skips the check.
    if (binary) {
        checkSignatureLength(in);
        boost::archive::binary_iarchive ar(in);
        readXyz(ar, sensorId, camId0, camId1, mode, model);
    } else {
        boost::archive::xml_iarchive ar(in);
        readXyz(ar, sensorId, camId0, camId1, mode, model);
    }
}

}  // namespace ttool
