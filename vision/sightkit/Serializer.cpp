/*
 * Saves sensors, poses, cameras, rigid transforms and lists of acquisition records to binary files
 * and restores them. Each save function checks its values and streams them through an engine
 * inside saveFile; the matching restore function reads them back through a FileReader and calls
 * finish last. The order and types of the streamed fields are the format, and the functions here
 * add no tag or version, so both sides of a pair have to change together. Errors found here are
 * raised through SIGHTKIT_THROW, with a text that tells which value or file is concerned.
 */
#include "vision/sightkit/Serializer.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <type_traits>

#include "platform/win/SafeSave.h"
#include "support/objstream/Engine.h"
#include "vision/sightkit/SightKitError.h"

namespace vis {

namespace {

// Writes a file through the platform's safe save: `write` fills an engine
// once the temporary file exists, so a save that fails at any point (a check
// in `write` included) leaves an existing file as it was.
void saveFile(const std::string& fileName, const std::function<void(ost::Engine&)>& write)
{
    const win::SaveStatus status = win::safeSave(fileName, [&write](std::ostream& os) {
        // The archive is built in memory first, so an exception from write comes before any byte
        // has gone to os.
        std::stringstream buffer(std::ios::in | std::ios::out | std::ios::binary);
        {
            // The inner scope destroys the engine before the buffer is read, so whatever it writes
            // up to its end is included.
            ost::Engine engine(buffer, ost::Engine::writeMode);
            write(engine);
        }
        const std::string bytes = buffer.str();
        os.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    });
    switch (status) {
        case win::SaveStatus::Ok:
            return;
        case win::SaveStatus::CannotCreate:
        case win::SaveStatus::CannotReplace:  // a folder in the file's place
            SIGHTKIT_THROW("Can't open file " + fileName);
        case win::SaveStatus::CannotWrite:
            break;
    }
    // Reached for CannotWrite, and for a status the switch does not list.
    SIGHTKIT_THROW("Can't write file " + fileName);
}

// Input file with its engine. Every value is checked against the bytes left
// before it is read, so a count from a damaged file never allocates more than
// the file holds and a short file raises our error with the field's detail.
class FileReader {
public:
    // checked runs while _engine is being initialised, so no engine is made for a file that did
    // not open. The size is then measured by seeking to the end, and reading starts again at byte
    // 0.
    explicit FileReader(const std::string& fileName)
        : _name(fileName),
          _file(fileName, std::ios::in | std::ios::binary),
          _engine(checked(_file, fileName), ost::Engine::readMode)
    {
        _file.seekg(0, std::ios::end);
        const std::streamoff size = _file.tellg();
        _file.seekg(0, std::ios::beg);
        _size = static_cast<uint64_t>(size);
    }

    [[noreturn]] void fail(const std::string& detail) const
    {
        SIGHTKIT_THROW("Invalid archive file " + _name + ", " + detail);
    }

    // A non-empty text.
    void text(std::string& out, const char* detail)
    {
        // The characters follow a four-byte count, so the whole text is measured before the engine
        // reads it. The sum is made in 64 bits: in 32 bits a count of 0xFFFFFFFF plus 4 would wrap
        // to 3 and pass.
        need(4 + uint64_t(peekCount(detail)), detail);
        _engine >> out;
        if (out.empty()) fail(detail);
    }

    // A vector of exactly `count` values.
    void vector(Vector& out, uint32_t count, const char* detail)
    {
        // A different count is refused even if the bytes are there. Thirty values take 4 + 240 =
        // 244 bytes.
        if (peekCount(detail) != count) fail(detail);
        need(4 + 8 * uint64_t(count), detail);
        _engine >> out;
    }

    template <class T>
    void value(T& out, const char* detail)
    {
        // A bool takes four bytes in the archive, whatever sizeof(bool) is in memory.
        need(std::is_same<T, bool>::value ? 4 : sizeof(T), detail);
        _engine >> out;
    }

    // Uses the position of _file, so it relies on the engine taking its bytes from there without
    // reading ahead.
    uint64_t left() { return _size - static_cast<uint64_t>(_file.tellg()); }

    // After the last field the file must end.
    void finish()
    {
        if (!_engine.eof()) fail("may be corrupted");
    }

private:
    static std::fstream& checked(std::fstream& file, const std::string& fileName)
    {
        // A directory opens on Linux but has no bytes to read.
        std::error_code error;
        // The overload with an error_code returns false instead of throwing a filesystem
        // exception, so these failures end in the same message.
        if (!file.is_open() || !std::filesystem::is_regular_file(fileName, error))
            SIGHTKIT_THROW("Can't open file " + fileName);
        return file;
    }

    void need(uint64_t bytes, const char* detail)
    {
        if (bytes > left()) fail(detail);
    }

    // Reads the count in front of a text or vector without consuming it.
    uint32_t peekCount(const char* detail)
    {
        need(4, detail);
        unsigned int count = 0;
        _engine >> count;
        // Steps back over the four bytes, because the caller's next read expects the count again.
        _file.seekg(-4, std::ios::cur);
        return count;
    }

    std::string _name;
    // Has to stay declared before _engine: members are initialised in declaration order, and the
    // engine is built on this stream. Destruction runs the other way, so the stream outlives the
    // engine.
    std::fstream _file;
    ost::Engine _engine;
    uint64_t _size = 0;
};

void checkId(const std::string& id, const char* message)
{
    if (id.empty()) SIGHTKIT_THROW(message);
}

void checkSize(const Vector& v, int size, const char* message)
{
    if (v.getSize() != size) SIGHTKIT_THROW(message);
}

// Bytes of the smallest acquisition record: three one-byte ids and the fields.
constexpr uint64_t kMinAcquiCondBytes = 3 * (4 + 1) + 4 + 2 * 8 + 2 * 2 + 4;

}  // namespace

void saveSensor(const std::string& fileName, const std::string& sensorId, const Vector& cam0,
                const Vector& cam1, const Vector& rigidTxModel)
{
    // Checked before saveFile, so bad input does not reach the file system. The cameras have 30
    // values here, against 10 in saveCamera, and the transform 24, against 6 in saveRigidTx.
    checkId(sensorId, "Invalid sensor id, must not be empty");
    checkSize(cam0, 30, "Invalid vector size for Camera 0 parameters");
    checkSize(cam1, 30, "Invalid vector size for Camera 1 parameters");
    checkSize(rigidTxModel, 24, "Invalid vector size for RigidTx parameters");
    saveFile(fileName,
             [&](ost::Engine& engine) { engine << sensorId << cam0 << cam1 << rigidTxModel; });
}

// The outputs are filled field by field as the file is read, so they form a complete set only
// after a normal return.
void restoreSensor(const std::string& fileName, std::string& sensorId, Vector& cam0, Vector& cam1,
                   Vector& rigidTxModel)
{
    FileReader in(fileName);
    in.text(sensorId, "can't read sensorId");
    in.vector(cam0, 30, "can't read Camera 0");
    in.vector(cam1, 30, "can't read Camera 1");
    in.vector(rigidTxModel, 24, "can't read RigidTx");
    in.finish();
}

void savePose(const std::string& fileName, const std::string& poseId, const std::string& sensorId,
              const Vector& pose)
{
    checkId(poseId, "Invalid pose id, must not be empty");
    checkId(sensorId, "Invalid sensor id, must not be empty");
    checkSize(pose, 6, "Invalid vector size for pose parameters");
    // Two texts in a row look alike to the reader: exchanging them on one side would raise no
    // error and would swap the two ids.
    saveFile(fileName, [&](ost::Engine& engine) { engine << poseId << sensorId << pose; });
}

void restorePose(const std::string& fileName, std::string& poseId, std::string& sensorId,
                 Vector& pose)
{
    FileReader in(fileName);
    in.text(poseId, "can't read poseId");
    in.text(sensorId, "can't read sensorId");
    in.vector(pose, 6, "can't read Pose");
    in.finish();
}

void saveCamera(const std::string& fileName, const std::string& sensorId, const std::string& camId,
                LightMode lightMode, const Vector& camParams)
{
    checkId(sensorId, "Invalid sensor id, must not be empty");
    checkId(camId, "Invalid cam id, must not be empty");
    checkSize(camParams, 10, "Invalid vector size for Camera parameters");
    // The light mode is stored as an int, the type restoreCamera reads it back with.
    saveFile(fileName, [&](ost::Engine& engine) {
        engine << sensorId << camId << static_cast<int>(lightMode) << camParams;
    });
}

void restoreCamera(const std::string& fileName, std::string& sensorId, std::string& camId,
                   LightMode& lightMode, Vector& camParams)
{
    // camParams has to arrive with 10 values already, although it is an output; restoreSensor and
    // restorePose have no such condition. A wrong size is refused before the file is opened.
    checkSize(camParams, 10, "Invalid vector size for Camera parameters");
    FileReader in(fileName);
    in.text(sensorId, "can't read sensorId");
    in.text(camId, "can't read camId");
    // Read as a plain int, so that a value outside the range is refused before it becomes a
    // LightMode.
    int mode = 0;
    in.value(mode, "bad lightMode");
    // Only 0 and 1 name a light mode.
    if (mode < 0 || mode > 1) in.fail("bad lightMode");
    lightMode = static_cast<LightMode>(mode);
    in.vector(camParams, 10, "can't read Camera parameters");
    in.finish();
}

void saveRigidTx(const std::string& fileName, const std::string& sensorId, const Vector& rigidTx)
{
    checkId(sensorId, "Invalid sensor id, must not be empty");
    checkSize(rigidTx, 6, "Invalid vector size for RigidTx parameters");
    saveFile(fileName, [&](ost::Engine& engine) { engine << sensorId << rigidTx; });
}

void restoreRigidTx(const std::string& fileName, std::string& sensorId, Vector& rigidTx)
{
    // As in restoreCamera, the output has to have its final size on entry, here 6.
    checkSize(rigidTx, 6, "Invalid vector size for rigidTx parameters");
    FileReader in(fileName);
    in.text(sensorId, "can't read sensorId");
    in.vector(rigidTx, 6, "can't read RigidTx parameters");
    in.finish();
}

void saveAcquiCondColl(const std::string& fileName, const std::vector<AcquiCond>& conds)
{
    saveFile(fileName, [&conds](ost::Engine& engine) {
        // Refused because restoreAcquiCondColl treats a count of 0 as damage. This check and those
        // on the ids run inside the writer, so a bad record late in the list still abandons the
        // whole save.
        if (conds.empty()) SIGHTKIT_THROW("Empty Acquisition Condition Collection");
        engine << static_cast<unsigned int>(conds.size());
        for (const AcquiCond& c : conds) {
            checkId(c.sensorId, "Invalid sensor id, must not be empty");
            checkId(c.camId, "Invalid camera id, must not be empty");
            checkId(c.poseId, "Invalid pose id, must not be empty");
            // The casts fix the width of each field in the file, whatever the members' own types
            // are. The reader measures and reads by type, so its locals have to match them.
            engine << c.sensorId << c.camId << c.poseId << static_cast<unsigned int>(c.number)
                   << c.value0 << c.value1 << static_cast<unsigned short>(c.short0)
                   << static_cast<unsigned short>(c.short1) << c.flag;
        }
    });
}

void restoreAcquiCondColl(const std::string& fileName, std::vector<AcquiCond>& conds)
{
    FileReader in(fileName);
    unsigned int count = 0;
    in.value(count, "may be corrupted");
    // The smallest record takes 15 + 4 + 16 + 4 + 4 = 43 bytes, so a count of 1000 needs at least
    // 43000 bytes left. This bounds the allocation below by the file's real size, and the 64-bit
    // product cannot wrap.
    if (count == 0 || uint64_t(count) * kMinAcquiCondBytes > in.left()) in.fail("may be corrupted");
    std::vector<AcquiCond> read(count);
    for (AcquiCond& c : read) {
        in.text(c.sensorId, "can't read sensorId");
        in.text(c.camId, "can't read camId");
        in.text(c.poseId, "can't read poseId");
        // Locals of the archive's types receive the values, which are converted to the members'
        // types afterwards.
        unsigned int number = 0;
        unsigned short short0 = 0, short1 = 0;
        in.value(number, "may be corrupted");
        in.value(c.value0, "may be corrupted");
        in.value(c.value1, "may be corrupted");
        in.value(short0, "may be corrupted");
        in.value(short1, "may be corrupted");
        in.value(c.flag, "may be corrupted");
        c.number = number;
        c.short0 = short0;
        c.short1 = short1;
    }
    in.finish();
    // Swapped in after finish has accepted the end of the file, so a failed restore leaves conds
    // as it was.
    conds.swap(read);
}

}  // namespace vis
