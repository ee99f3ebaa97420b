/*
 * Finds a probe on the current connection, writes settings and a memory record to it when asked,
 * and dumps its configuration to text files. The setters collect the inputs first; the window then
 * starts the job, at once if a port is already used, otherwise after a click on the picture has
 * scanned the ports. Both ways run doIt and close the dialog. Within doIt, readProbeId comes first
 * because it settles _probeId and opens the dump files that the later steps rely on. Failures go
 * to the log, and no result is returned to the caller of doIt.
 */
#include "tools/wanddialog/WandDialogDlg.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <log4cplus/fileappender.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "bodies/stiffset/Stiffset.h"
#include "devices/dudovoz/dudovoz.h"
#include "devices/probe/ProbeData.h"
#include "devices/probe/ProbeDataText.h"
#include "devices/probe/ProbeDataV1Coder.h"
#include "support/admin/FileTools.h"
#include "tools/wanddialog/ProbeConfigText.h"
#include "tools/wanddialog/WandDialogLog.h"

using wanddialog::dumpLine;
using wanddialog::errorValue;
using wanddialog::versionText;

namespace {

constexpr std::uint32_t kMemorySize = 3072;
// Larger than the two nodes a wireless job expects, so there is room for surplus nodes and
// readProbeId can notice a wrong count.
constexpr unsigned kNodeCapacity = 5;

// A dump file: truncated, flushed at every line, one message a line. It can
// tell whether its file opened.
class DumpAppender : public log4cplus::FileAppender {
public:
    explicit DumpAppender(const std::string& path) : log4cplus::FileAppender(path, std::ios_base::trunc, true)
    {
        // The path serves as the appender's name, which is how openDump finds an earlier appender
        // on the same file.
        setName(path);
        setLayout(std::unique_ptr<log4cplus::Layout>(new log4cplus::PatternLayout("%m%n")));
    }
    // `out` is a protected stream of the base class, so this test has to live in a subclass.
    bool opened() const { return out.is_open() && out.good(); }
};

// Deletes the file when it exists; false (with a log) when it cannot.
bool eraseExisting(const std::string& path)
{
    try {
        if (admin::exist(path) && !admin::eraseFile(path)) {
            LOG4CPLUS_ERROR(g_WandDialogLogger, "cannot delete " << path);
            return false;
        }
        // A file that did not exist counts as success.
        return true;
    } catch (const std::exception& e) {
        LOG4CPLUS_ERROR(g_WandDialogLogger, "cannot delete " << path << " : " << e.what());
        return false;
    }
}

std::string flagText(bool b) { return b ? "1" : "0"; }

}  // namespace

CWandDialogDlg::CWandDialogDlg(CWnd* parent) : CDialog(IDD, parent) {}

CWandDialogDlg::~CWandDialogDlg() = default;

// Recomputes the flag from all inputs, so clearing one of them keeps the job while another is
// still set. The output directory does not count: with only that given, _job stays false and doIt
// writes nothing to the probe but still dumps.
void CWandDialogDlg::updateJob()
{
    _job = !_configFile.empty() || !_probeDataFile.empty() || !_rigidBodyFile.empty() || _direction;
}

void CWandDialogDlg::setConfigFrom(std::string path)
{
    _configFile = std::move(path);
    updateJob();
}

void CWandDialogDlg::setMemoryFrom(std::string probeDataFile, std::string rigidBodyFile)
{
    _probeDataFile = std::move(probeDataFile);
    _rigidBodyFile = std::move(rigidBodyFile);
    updateJob();
}

// One nonzero component or a nonzero mask switches the direction on; four zeros mean that none is
// wanted. In that case _dir and _mask keep their old values, which setProbeMemory does not read
// while _direction is false.
void CWandDialogDlg::setDirAndMask(const double& x, const double& y, const double& z, const std::uint32_t& mask)
{
    if (x != 0.0 || y != 0.0 || z != 0.0 || mask != 0) {
        _dir[0] = x, _dir[1] = y, _dir[2] = z;
        _mask = mask;
        _direction = true;
        _job = true;
    } else {
        _direction = false;
        updateJob();
    }
}

// An empty directory switches the dumps off. The appenders are removed so that files attached to
// these two loggers for an earlier directory receive no further lines; openDump attaches new ones
// during the job.
void CWandDialogDlg::getOutputTo(std::string directory)
{
    _output = std::move(directory);
    _hasOutput = !_output.empty();
    g_ProbeConfigLogger.removeAllAppenders();
    g_DongleConfigLogger.removeAllAppenders();
}

// ---- the window ----

BOOL CWandDialogDlg::OnInitDialog()
{
    // The base call must come first, before the dialog's controls are used below.
    CDialog::OnInitDialog();
    try {
        const UINT id = _wireless ? IDC_MYIMAGE1 : IDC_MYIMAGE2;
        const char* base = _wireless ? "MYIMAGE1" : "MYIMAGE2";
        const std::string name(base);
        // Only the button that fits the connection type is attached to _picture, so the later
        // state changes act on that one.
        if (_picture.SubclassDlgItem(id, this)) {
            // The four names are the up, down, focused and disabled pictures, for example
            // MYIMAGE1U to MYIMAGE1X for a wireless dialog.
            if (!_picture.LoadBitmaps((name + "U").c_str(), (name + "D").c_str(), (name + "F").c_str(),
                                      (name + "X").c_str()))
                LOG4CPLUS_ERROR(g_WandDialogLogger, "the pictures " << base << " cannot be loaded");
            _picture.ShowWindow(SW_SHOW);
            // BS_OWNERDRAW hands the painting to the button object, which a bitmap button needs to
            // show its pictures.
            _picture.SetButtonStyle(BS_PUSHLIKE | BS_OWNERDRAW);
            _picture.SetCheck(0);
            _picture.SetState(FALSE);
        } else {
            LOG4CPLUS_ERROR(g_WandDialogLogger, "no picture button " << id);
        }
        bool used = false;
        const ErrorCode err = isPortUsed(&used);
        if (err != DE_Success) LOG4CPLUS_ERROR(g_WandDialogLogger, "isPortUsed() failed " << err);
        // A port already in use means that no scan is needed, so the job runs here without waiting
        // for a click. The dialog then closes whether or not the job succeeded.
        if (err == DE_Success && used) {
            doIt();
            OnCancel();
        }
    } catch (const std::exception& e) {
        // The exception ends here and the dialog stays open, so it does not travel out through the
        // window procedure.
        LOG4CPLUS_ERROR(g_WandDialogLogger, "OnInitDialog : " << e.what());
    }
    // TRUE leaves the choice of the first focused control to the system.
    return TRUE;
}

// Routes the clicks by hand. Returning TRUE marks the command as handled, so a click on IDOK does
// not reach the base class as well. Both picture ids are accepted because which one is in use
// depends on _wireless.
BOOL CWandDialogDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    const WORD code = HIWORD(wParam);
    if ((id == IDC_MYIMAGE1 || id == IDC_MYIMAGE2) && code == BN_CLICKED) {
        OnBnClickedMyimage();
        return TRUE;
    }
    if (id == IDOK && code == BN_CLICKED) {
        OnBnClickedOk();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CWandDialogDlg::OnPaint() { CDialog::OnPaint(); }

BOOL CWandDialogDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_QUERYDRAGICON) {
        // The answer to this message travels through `result`, which may be null.
        if (result) *result = reinterpret_cast<LRESULT>(OnQueryDragIcon());
        return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, result);
}

HCURSOR CWandDialogDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(_icon); }

void CWandDialogDlg::OnBnClickedMyimage()
{
    try {
        // The button is drawn pressed for as long as scanPorts runs. After an error code it is
        // released and stays enabled, so the user can click again.
        _picture.SetState(TRUE);
        const ErrorCode err = scanPorts();
        _picture.SetState(FALSE);
        if (err != DE_Success) {
            LOG4CPLUS_ERROR(g_WandDialogLogger, "scanPorts() error : " << err);
            return;
        }
        // Disabled before the job starts, so the same button cannot start a second one.
        _picture.EnableWindow(FALSE);
        doIt();
        OnCancel();
    } catch (const std::exception& e) {
        LOG4CPLUS_ERROR(g_WandDialogLogger, "OnBnClickedMyimage : " << e.what());
    }
}

// ---- the job ----

void CWandDialogDlg::doIt()
{
    if (readProbeId()) {
        // setConfigProbe also answers true when there is no parameter file, so a memory-only job
        // goes on. When a setting could not be read or was refused, the memory is left alone.
        if (_job && setConfigProbe()) setProbeMemory();
    } else {
        LOG4CPLUS_ERROR(g_WandDialogLogger, "doIt : could not read Probe Id --> no set");
    }
    // Runs after the writes, so the dump shows what the probe reports afterwards. It runs even
    // when no probe was found, because a wireless dongle can still be described.
    if (_hasOutput) getConfig();
}

// Meaningful only while _hasOutput is true; the callers check that first.
std::string CWandDialogDlg::outputPath(const std::string& leaf) const { return _output + "/" + leaf; }

void CWandDialogDlg::openDump(const char* loggerName, const std::string& leaf)
{
    const std::string path = outputPath(leaf);
    eraseExisting(path);
    log4cplus::Logger logger = log4cplus::Logger::getInstance(loggerName);
    // A second job of the dialog writes the same file anew, never through two appenders.
    if (logger.getAppender(path)) logger.removeAppender(path);
    auto* appender = new DumpAppender(path);
    // Takes ownership at once, so an early return frees the appender. The raw pointer is kept only
    // because opened() is not part of the log4cplus interface.
    log4cplus::SharedAppenderPtr shared(appender);
    if (!appender->opened()) {
        LOG4CPLUS_ERROR(g_WandDialogLogger, "the dump file " << path << " cannot be opened");
        return;
    }
    logger.addAppender(shared);
    // Set on this logger itself, so a stricter level inherited from a parent cannot drop the INFO
    // lines of the dump.
    logger.setLogLevel(log4cplus::DEBUG_LOG_LEVEL);
}

bool CWandDialogDlg::readProbeId()
{
    bool wireless = true;
    ErrorCode err = isConnectionWireless(&wireless);
    if (err != DE_Success) {
        LOG4CPLUS_ERROR(g_WandDialogLogger, "isConnectionWireless() failed " << err);
        return false;
    }
    // A dialog made for one connection type refuses the other, since the node count and the dumps
    // below depend on it.
    if (wireless != _wireless) {
        LOG4CPLUS_ERROR(g_WandDialogLogger,
                        "Wireless inconsistent : is " << flagText(wireless) << " and should be " << flagText(_wireless));
        return false;
    }
    // The file name contains the dongle id, so the id has to be read first. Opening the file
    // before the search for the probe gives getConfigDongle its file even when that search fails.
    if (wireless && _hasOutput) {
        std::uint32_t dongleId = 0;
        err = getDongleId(&dongleId);
        if (err != DE_Success) {
            LOG4CPLUS_ERROR(g_WandDialogLogger, "Wireless but could not get dongle Id " << err);
            return false;
        }
        openDump("WandDialog.DongleConfig", "dongleV2-" + std::to_string(dongleId) + ".cfg");
    }
    // A probe id that is already set is only checked for availability; the search below is for id
    // 0.
    if (_probeId != 0) {
        bool available = false;
        err = isNodeAvailable(_probeId, &available);
        if (err != DE_Success || !available) {
            LOG4CPLUS_ERROR(g_WandDialogLogger, "Target node" << _probeId << "is not available " << err);
            return false;
        }
    } else {
        std::uint32_t ids[kNodeCapacity] = {};
        std::uint32_t count = 0;
        err = getAvailableNodesColl(ids, kNodeCapacity, &count);
        // Wireless, the dongle and the probe both count as nodes; wired, there is just the probe.
        // Any other count is refused, so the job does not have to choose between several probes.
        const std::uint32_t expected = _wireless ? 2 : 1;
        if (err != DE_Success || count != expected) {
            LOG4CPLUS_ERROR(g_WandDialogLogger, "Node inconsistent : err is " << err << " wireless is "
                                                                               << flagText(_wireless)
                                                                               << " and nbNodes " << count);
            return false;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            // Starts as a type that is not a probe. A node whose type cannot be read is logged and
            // passed over, and the loop goes on.
            NodeType type = NT_Dongle;
            const ErrorCode typeErr = getNodeType(ids[i], &type);
            if (typeErr != DE_Success)
                LOG4CPLUS_ERROR(g_WandDialogLogger, "getNodeType(" << ids[i] << ") failed " << typeErr);
            else if (type == NT_Probe)
                _probeId = ids[i];
        }
        if (_probeId == 0) {
            LOG4CPLUS_ERROR(g_WandDialogLogger, "No Node is NT_Probe ! last err" << 0 << " wireless is "
                                                                                 << flagText(_wireless)
                                                                                 << " and nbNodes " << count);
            return false;
        }
    }
    if (_hasOutput) openDump("WandDialog.ProbeConfig", "wandGen2-" + std::to_string(_probeId) + ".cfg");
    return true;
}

// Reads the file in the line order that getConfig and getConfigProbe write, so a dump can serve as
// input; the four skipped lines are then Lib Version, Probe Id, Probe Hdw and Probe Fmw. Each
// value is sent as soon as it is read. An unreadable line ends the method at once, while a setting
// the probe refuses only turns the result false and the rest are still sent. Settings sent before
// a failure are not taken back.
bool CWandDialogDlg::setConfigProbe()
{
    using wanddialog::LineRead;
    if (_configFile.empty()) return true;
    // fclose is the deleter, so each return below closes the file. Binary mode leaves CR LF as it
    // is, and readLine strips it.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(_configFile.c_str(), "rb"), &std::fclose);
    if (!file) {
        // Copied first, because the logging calls may change errno.
        const int error = errno;
        LOG4CPLUS_ERROR(g_WandDialogLogger,
                        "setConfigProbe(" << _configFile << ") open failed " << std::strerror(error));
        return false;
    }
    const std::uint32_t node = _probeId;
    std::string line;
    // The next line matched as "<label> %d"; false (logged) when it does not.
    auto number = [&](const char* label, int& value) {
        // Each call uses up one line, matched or not, so a missing, extra or swapped line makes
        // the read fail.
        if (wanddialog::readLine(file.get(), line) == LineRead::Line && wanddialog::matchNumber(line, label, value))
            return true;
        LOG4CPLUS_ERROR(g_WandDialogLogger, "Cannot read " << label);
        return false;
    };
    // Four lines before the first value.
    for (int i = 0; i < 4; ++i)
        if (wanddialog::readLine(file.get(), line) == LineRead::End) break;
    bool ok = true;
    int notify = 0, shutdown = 0;
    if (!number("Notify To Shutdown", notify)) return false;
    ErrorCode err = setTimeFromNotificationToShutDown(node, static_cast<std::uint32_t>(notify));
    if (err != DE_Success) {
        LOG4CPLUS_ERROR(g_WandDialogLogger, "setTimeFromNotificationToShutDown(" << node << ", "
                                                << static_cast<std::uint32_t>(notify) << ") failed " << err);
        ok = false;
    }
    if (!number("Time To Shutdown", shutdown)) return false;
    err = setTimeToShutDown(node, static_cast<std::uint32_t>(shutdown));
    if (err != DE_Success) {
        LOG4CPLUS_ERROR(g_WandDialogLogger, "setTimeToShutDown(" << node << ", " << static_cast<std::uint32_t>(shutdown)
                                                                 << ") failed " << err);
        ok = false;
    }
    int threshold = 0, period = 0, frequency = 0, intensity = 0, duration = 0;
    // All five are read before anything is sent, because one call sets them together. The chain
    // stops at the first line that fails.
    if (!number("Low Batt. Threshold", threshold) || !number("Low Batt. Period", period) ||
        !number("Low Batt. Frequency", frequency) || !number("Low Batt. Intensity", intensity) ||
        !number("Low Batt. Duration", duration))
        return false;
    BuzzPrms buzz;
    buzz.frequency = static_cast<std::uint16_t>(frequency);
    buzz.intensity = static_cast<std::uint16_t>(intensity);
    buzz.duration = static_cast<std::uint16_t>(duration);
    const auto threshold8 = static_cast<unsigned char>(threshold);
    const auto period16 = static_cast<unsigned short>(period);
    err = setLowBatteryBuzzPrms(node, threshold8, &buzz, period16);
    if (err != DE_Success) {
        // The threshold is widened for the log, since an unsigned char would be printed as a
        // character.
        LOG4CPLUS_ERROR(g_WandDialogLogger, "setLowBatteryBuzzPrms(" << node << ", " << unsigned(threshold8) << " , F"
                                                                     << buzz.frequency << " I" << buzz.intensity
                                                                     << " D" << buzz.duration << " , " << period16
                                                                     << ") failed " << err);
        ok = false;
    }
    int delay = 0;
    if (!number("Click delay", delay)) return false;
    err = setClickDelay(node, static_cast<std::uint32_t>(delay));
    if (err != DE_Success) {
        LOG4CPLUS_ERROR(g_WandDialogLogger,
                        "setClickDelay(" << node << ", " << static_cast<std::uint32_t>(delay) << ") failed " << err);
        ok = false;
    }
    std::string word;
    if (wanddialog::readLine(file.get(), line) != LineRead::Line || !wanddialog::matchWord(line, "Buzzer Enabled", word)) {
        LOG4CPLUS_ERROR(g_WandDialogLogger, "Cannot read Buzzer Enabled");
        return false;
    }
    // Only the exact word YES, as getConfigProbe writes it, switches the buzzer on; every other
    // word switches it off.
    err = enableBuzzer(node, word == "YES");
    if (err != DE_Success) {
        LOG4CPLUS_ERROR(g_WandDialogLogger, "enableBuzzer(" << node << ", " << word << ") failed " << err);
        ok = false;
    }
    return ok;
}

// Builds one record and writes it whole. The base is the probe data file if given, otherwise the
// record now in the probe, so fields that are not replaced keep their values. Rigid body and
// direction are then laid over either base, and any failure on the way returns before the write.
void CWandDialogDlg::setProbeMemory()
{
    ProbeData data;
    if (!_probeDataFile.empty()) {
        if (!loadFromFile(_probeDataFile, data)) {
            LOG4CPLUS_ERROR(g_WandDialogLogger, "setProbeMemory :: Could not load " << _probeDataFile);
            return;
        }
    } else if (!_direction && _rigidBodyFile.empty()) {
        LOG4CPLUS_ERROR(g_WandDialogLogger, "setProbeMemory :: No data to set ");
        return;
    } else {
        std::string status;
        if (!readStylusMemory(data, status)) {
            LOG4CPLUS_ERROR(g_WandDialogLogger, "setProbeMemory :: Could not read memory : " << status);
            return;
        }
    }
    if (!_rigidBodyFile.empty()) {
        try {
            const boost::shared_ptr<Rb::Stiffset> rb = Rb::Stiffset::restoreStiffset(_rigidBodyFile);
            // A null result is turned into an exception so that it shares the log line and the
            // return with a failed restore.
            if (!rb) throw std::runtime_error("no rigid body");
            data.setStiffset(*rb);
        } catch (...) {
            LOG4CPLUS_ERROR(g_WandDialogLogger, "setProbeMemory :: restoreStiffset " << _rigidBodyFile << " failed");
            return;
        }
    }
    if (_direction) {
        data.setDefaultDir(_dir[0], _dir[1], _dir[2]);
        data.setMaskThickness(static_cast<unsigned short>(_mask));
    }
    // Must follow the last change to the data and precede the encoding, or the stored sum would
    // belong to other contents.
    data.setChecksum(data.computeChecksum());
    // No data handler is passed; the coder is used here only to convert between a record and a
    // string.
    ProbeDataV1Coder coder{boost::shared_ptr<DataHandler>()};
    std::string bytes;
    if (!coder.convertToString(data, bytes)) {
        LOG4CPLUS_ERROR(g_WandDialogLogger, "setProbeMemory :: the record cannot be encoded");
        return;
    }
    // The length is that of the encoded record, not kMemorySize, so the call covers only the bytes
    // the record needs.
    const auto size = static_cast<std::uint32_t>(bytes.size());
    const ErrorCode err = writeMemory(_probeId, 0, size, bytes.data());
    if (err != DE_Success)
        LOG4CPLUS_ERROR(g_WandDialogLogger, "writeMemory(" << _probeId << ", 0, " << size << ", ...) failed " << err);
}

// Sets `status` on every path, since getConfigProbe prints it as the "Probe memory" line. True
// means that the memory was both read and decoded.
bool CWandDialogDlg::readStylusMemory(ProbeData& data, std::string& status)
{
    std::vector<char> buffer(kMemorySize, 0);
    const ErrorCode err = readMemory(_probeId, 0, kMemorySize, buffer.data());
    if (err != DE_Success) {
        status = "ERR" + std::to_string(err);
        return false;
    }
    ProbeDataV1Coder coder{boost::shared_ptr<DataHandler>()};
    // The string is built with an explicit length, because the binary record may contain zero
    // bytes that would otherwise cut it short.
    if (coder.convertFromString(std::string(buffer.data(), buffer.size()), data)) {
        status = "Trovix OK";
        return true;
    }
    status = "Red Bad Trovix";
    return false;
}

// ---- the dumps ----

void CWandDialogDlg::getConfig()
{
    // Becomes the first line of the probe dump and is one of the four that setConfigProbe skips.
    LOG4CPLUS_INFO(g_ProbeConfigLogger, dumpLine("Lib Version", versionText(getLibVersion())));
    if (_wireless) getConfigDongle();
    getConfigProbe();
}

// A failed getter puts its error text in place of the value, so the dump keeps the same lines in
// the same order.
void CWandDialogDlg::getConfigDongle()
{
    _newDongle = false;
    bool wireless = false;
    ErrorCode err = isConnectionWireless(&wireless);
    LOG4CPLUS_INFO(g_DongleConfigLogger,
                   dumpLine("Connection", err == DE_Success ? (wireless ? "TRUE" : "FALSE") : errorValue(err)));
    // The strnlen below is bounded by the array, so a port name that fills all 15 bytes needs no
    // terminating zero.
    unsigned char port[15] = {};
    err = getUsedPort(port);
    LOG4CPLUS_INFO(g_DongleConfigLogger,
                   dumpLine("Port", err == DE_Success
                                        ? std::string(reinterpret_cast<const char*>(port), strnlen(reinterpret_cast<const char*>(port), sizeof port))
                                        : errorValue(err)));
    std::uint32_t id = 0;
    err = getDongleId(&id);
    LOG4CPLUS_INFO(g_DongleConfigLogger, dumpLine("Dongle Id", err == DE_Success ? std::to_string(id) : errorValue(err)));
    std::uint32_t version = 0;
    err = getDongleHdwVer(&version);
    LOG4CPLUS_INFO(g_DongleConfigLogger,
                   dumpLine("Dongle Hdw", err == DE_Success ? wanddialog::dongleHardwareText(version) : errorValue(err)));
    std::string known;
    // The dongle set is asked first, so an id in both sets is reported as "YES". An unknown id is
    // added: a first call with id 7 gives "NO" and sets _newDongle, a second gives "YES" and
    // leaves it false.
    if (_knownDongles.count(id)) {
        known = "YES";
    } else if (_knownProbes.count(id)) {
        known = "YES as Probe";
    } else {
        known = "NO";
        _knownDongles.insert(id);
        _newDongle = true;
    }
    LOG4CPLUS_INFO(g_DongleConfigLogger, dumpLine("Dongle Known", known));
}

void CWandDialogDlg::getConfigProbe()
{
    // Reached with 0 when readProbeId found no probe, since doIt dumps all the same.
    if (_probeId == 0) {
        LOG4CPLUS_ERROR(g_WandDialogLogger, "_probeId == 0 --> no Config Probe");
        return;
    }
    const std::uint32_t node = _probeId;
    auto line = [](const char* label, const std::string& value) {
        LOG4CPLUS_INFO(g_ProbeConfigLogger, dumpLine(label, value));
    };
    // A 32-bit getter's line, its value shown by `show`.
    auto value = [&](const char* label, ErrorCode (*get)(uint32_t, uint32_t*), std::string (*show)(std::uint32_t)) {
        std::uint32_t v = 0;
        const ErrorCode err = get(node, &v);
        line(label, err == DE_Success ? show(v) : errorValue(err));
    };
    auto decimal = [](std::uint32_t v) { return std::to_string(v); };
    line("Probe Id ", std::to_string(node));
    value("Probe Hdw", &getProbeHdwVer, &versionText);
    value("Probe Fmw", &getProbeFmwVer, &versionText);
    // The plus turns the lambda, which captures nothing, into the plain function pointer that
    // `value` expects.
    value("Notify To Shutdown", &getTimeFromNotificationToShutDown, +decimal);
    value("Time To Shutdown", &getTimeToShutDown, +decimal);
    unsigned char threshold = 0;
    BuzzPrms buzz{};
    unsigned short period = 0;
    const ErrorCode err = getLowBatteryBuzzPrms(node, &threshold, &buzz, &period);
    // Success gives five lines, failure a single "Low Battery" line. setConfigProbe stops at such
    // a line, because it expects "Low Batt. Threshold" there.
    if (err == DE_Success) {
        line("Low Batt. Threshold", std::to_string(threshold));
        line("Low Batt. Period", std::to_string(period));
        line("Low Batt. Frequency", std::to_string(buzz.frequency));
        line("Low Batt. Intensity", std::to_string(buzz.intensity));
        line("Low Batt. Duration", std::to_string(buzz.duration));
    } else {
        line("Low Battery", errorValue(err));
    }
    value("Click delay", &getClickDelay, +decimal);
    bool enabled = false;
    const ErrorCode buzzer = isBuzzerEnabled(node, &enabled);
    line("Buzzer Enabled", buzzer == DE_Success ? (enabled ? "YES" : "NO") : errorValue(buzzer));
    ProbeData data;
    std::string status;
    const bool red = readStylusMemory(data, status);
    // Stands after "Buzzer Enabled", the last line setConfigProbe reads, so it does not disturb a
    // dump used as input.
    line("Probe memory", status);
    if (red && _hasOutput) {
        const std::string path = outputPath("wandGen2-" + std::to_string(node) + ".spd");
        // Removes the file of an earlier run first, so that a failed save does not leave old data
        // looking current.
        eraseExisting(path);
        if (!saveToFile(path, data, false)) LOG4CPLUS_ERROR(g_WandDialogLogger, "the probe data " << path << " cannot be saved");
    }
}
