#include "devices/wanddummy/FakeProbeTalvikDlg.h"

#include <cstdio>
#include <cstring>

#include "devices/wanddummy/TreButtons.h"
#include "devices/wanddummy/WandDummy.h"
#include "platform/win/Sound.h"
#include "support/admin/FileTools.h"

namespace {

constexpr uint32_t probeMemorySize = 4096;
constexpr std::size_t portNameMax = 7;

struct ImageFile {
    std::FILE* f = nullptr;
    ~ImageFile()
    {
        if (f) std::fclose(f);
    }
};

}  // namespace

CFakeProbeTalvikDlg::CFakeProbeTalvikDlg(CWnd* parent) : CDialog(IDD, parent) {}

CFakeProbeTalvikDlg::~CFakeProbeTalvikDlg()
{
    if (m_strip) m_strip->destroy();
    m_strip.reset();
    if (m_dongleList.m_hWnd) m_dongleList.UnsubclassWindow();
    if (m_hWnd) DestroyWindow();
}

void CFakeProbeTalvikDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, 8000, m_dongleId);
    DDX_Text(dx, 8003, m_probeId);
    DDX_Check(dx, 8012, m_awake);
    DDX_Check(dx, 8017, m_inUse);
    DDX_Text(dx, 8013, m_batteryLevel);
    DDX_Control(dx, 8014, m_dongleList);
    DDX_Text(dx, 8015, m_listenedProbeId);
    DDX_Check(dx, 8018, m_listeningAll);
    DDX_Check(dx, 8019, m_wired);
    DDX_Check(dx, 8020, m_requesting);
    DDX_Check(dx, 8021, m_buzzerEnabled);
    DDX_Text(dx, 8016, m_portName);
}

BOOL CFakeProbeTalvikDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    UpdateData(FALSE);
    DragAcceptFiles(TRUE);
    SetIcon(nullptr, TRUE);
    SetIcon(nullptr, FALSE);
    m_strip = std::make_unique<TreButtons>(m_hWnd, 0, 190, 300, 25);
    m_strip->setOwner(this);
    return TRUE;
}

void CFakeProbeTalvikDlg::OnOK()
{
    if (UpdateData(TRUE)) ShowWindow(SW_HIDE);
}

void CFakeProbeTalvikDlg::OnCancel()
{
    ShowWindow(SW_HIDE);
}

void CFakeProbeTalvikDlg::OnClose()
{
    if (m_strip) m_strip->destroy();
    m_strip.reset();
    OnCancel();
}

BOOL CFakeProbeTalvikDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case 8001: onConnect(); return TRUE;
            case 8002: onDisconnect(); return TRUE;
            case 8004:
                UpdateData(TRUE);
                m_requesting = 0;
                if (m_onProbeConnected) m_onProbeConnected(m_probeId, m_connectionUser);
                UpdateData(FALSE);
                return TRUE;
            case 8005:
                UpdateData(TRUE);
                m_requesting = 0;
                if (m_onProbeConnectionTimeOut) m_onProbeConnectionTimeOut(m_connectionUser);
                UpdateData(FALSE);
                return TRUE;
            case 8009:
                UpdateData(TRUE);
                if (m_onProbeShutDown) m_onProbeShutDown(m_probeId);
                m_awake = 0;
                UpdateData(FALSE);
                return TRUE;
            case 8010:
                UpdateData(TRUE);
                if (m_onProbeNotificationToShutDown) m_onProbeNotificationToShutDown(m_probeId);
                return TRUE;
            case 8011:
                UpdateData(TRUE);
                if (m_onLowBattery) m_onLowBattery(m_probeId, static_cast<unsigned char>(m_batteryLevel & 0xFF));
                return TRUE;
            default: break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

BOOL CFakeProbeTalvikDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == wanddummy::updateDataFalseMessage()) {
        UpdateData(FALSE);
        if (result) *result = 0;
        return TRUE;
    }
    if (message == wanddummy::buzzMessage()) {
        playBuzzes();
        if (result) *result = 0;
        return TRUE;
    }
    if (message == WM_DROPFILES) {
        onDropFiles(reinterpret_cast<HDROP>(wParam));
        if (result) *result = 0;
        return TRUE;
    }
    if (message == WM_QUERYDRAGICON) {
        if (result) *result = 0;
        return TRUE;
    }
    if (message == WM_CLOSE) {
        OnClose();
        if (result) *result = 0;
        return TRUE;
    }
    return CDialog::OnWndMsg(message, wParam, lParam, result);
}

void CFakeProbeTalvikDlg::onConnect()
{
    UpdateData(TRUE);
    const std::string text = std::to_string(m_dongleId);
    if (m_dongleList.FindStringExact(-1, text.c_str()) == CB_ERR) {
        const int index = m_dongleList.AddString(text.c_str());
        m_dongleList.SetItemData(index, m_dongleId);
        if (m_onDongleConnected) m_onDongleConnected(m_dongleId);
    } else {
        MessageBox("Must disconnect before reconnecting", nullptr, MB_ICONERROR);
    }
}

void CFakeProbeTalvikDlg::onDisconnect()
{
    UpdateData(TRUE);
    const std::string text = std::to_string(m_dongleId);
    const int index = m_dongleList.FindStringExact(-1, text.c_str());
    if (index != CB_ERR) {
        m_dongleList.DeleteString(static_cast<UINT>(index));
        if (m_onDongleDisconnected) m_onDongleDisconnected(m_dongleId);
    } else {
        MessageBox("Must connect before disconnecting", nullptr, MB_ICONERROR);
    }
}

void CFakeProbeTalvikDlg::OnRangeClickButton(UINT index) { onProbeButton(index, 1); }
void CFakeProbeTalvikDlg::OnRangePushButton(UINT index) { onProbeButton(index, 2); }
void CFakeProbeTalvikDlg::OnRangeUnpushButton(UINT index) { onProbeButton(index, 3); }

void CFakeProbeTalvikDlg::onProbeButton(UINT index, int kind)
{
    UpdateData(TRUE);
    const bool asleep = m_awake == 0;
    if (!m_listeningAll && m_probeId != m_listenedProbeId) return;
    if (index > 2) return;
    ButtonsEvents events{{0, 0, 0}};
    ButtonsStatus status{{1, 1, 1}};
    events.button[index] = static_cast<uint32_t>(kind);
    if (kind == 2) status.button[index] = 0;
    m_awake = 1;
    UpdateData(FALSE);
    if (asleep) {
        if (m_onProbeWakeUp) m_onProbeWakeUp(m_probeId, events, status);
    } else if (m_onButton) {
        m_onButton(m_probeId, events, status);
    }
}

void CFakeProbeTalvikDlg::playBuzzes()
{
    for (const BuzzPrms& b : m_buzzes) Beep(b.frequency, b.duration);
}

void CFakeProbeTalvikDlg::onDropFiles(HDROP drop)
{
    if (DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0) == 1) {
        std::string path(DragQueryFile(drop, 0, nullptr, 0), '\0');
        DragQueryFile(drop, 0, &path[0], static_cast<UINT>(path.size() + 1));
        m_memoryImagePath = path;
        try {
            admin::checkFile(path);
        } catch (...) {
            m_memoryImagePath.clear();
        }
    }
    DragFinish(drop);
}

// ---- the dongle API ----

ErrorCode CFakeProbeTalvikDlg::guard(unsigned guards, uint32_t id)
{
    UpdateData(TRUE);
    if ((guards & busy) && m_inUse) return DE_Busy;
    if ((guards & port) && m_portName.IsEmpty()) return DE_NoPort;
    const int dongles = m_dongleList.m_hWnd ? m_dongleList.GetCount() : 0;
    if ((guards & listAny) && dongles <= 0) return DE_NoPortFound;
    if ((guards & listOne) && dongles != 1) return DE_NoPortFound;
    if (guards & node) {
        if (!isDongle(id) && !isProbe(id)) return DE_UnknownNode;
        if (isProbe(id) && !m_awake) return DE_NoAnswer;
    }
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::buzzRange(const BuzzPrms& b) const
{
    return b.frequency > 32767 || b.intensity > 10000 || b.duration > 10000 ? DE_BuzzOutOfRange : DE_Success;
}

#define WANDDUMMY_GUARD(...)                                 \
    do {                                                     \
        const ErrorCode guarded_ = guard(__VA_ARGS__);       \
        if (guarded_ != DE_Success) return guarded_;         \
    } while (0)
#define WANDDUMMY_OUT(p) \
    do {                 \
        if (!(p)) return DE_Failure; \
    } while (0)
#define WANDDUMMY_NOT_DONGLE(id) \
    do {                         \
        if (isDongle(id)) return DE_NotAProbe; \
    } while (0)

ErrorCode CFakeProbeTalvikDlg::scanPorts()
{
    WANDDUMMY_GUARD(busy);
    const int dongles = m_dongleList.m_hWnd ? m_dongleList.GetCount() : 0;
    if (dongles <= 0) return DE_NoPortFound;
    if (dongles > 1) return DE_SeveralPortsFound;
    m_portName = "COM12";
    UpdateData(FALSE);
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::usePort(const unsigned char* name)
{
    WANDDUMMY_GUARD(busy);
    if (!name) return DE_PortNotOpened;
    const std::string text(reinterpret_cast<const char*>(name));
    if (text.size() > portNameMax) return DE_PortNotOpened;
    m_portName = text.c_str();
    UpdateData(FALSE);
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::closePort()
{
    WANDDUMMY_GUARD(busy | port);
    m_portName.Empty();
    UpdateData(FALSE);
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::isPortUsed(bool* used)
{
    WANDDUMMY_GUARD(busy);
    WANDDUMMY_OUT(used);
    *used = !m_portName.IsEmpty();
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::getUsedPort(unsigned char* name)
{
    WANDDUMMY_GUARD(busy | port);
    WANDDUMMY_OUT(name);
    std::memcpy(name, m_portName.GetString(), static_cast<std::size_t>(m_portName.GetLength()) + 1);
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::isDonglePlugged(bool* plugged)
{
    WANDDUMMY_GUARD(busy | port);
    WANDDUMMY_OUT(plugged);
    *plugged = m_dongleList.GetCount() == 1;
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::getDongleId(uint32_t* id)
{
    WANDDUMMY_GUARD(busy | port | listOne);
    WANDDUMMY_OUT(id);
    *id = m_dongleId;
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::resetDongle()
{
    WANDDUMMY_GUARD(busy | port | listOne);
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::startRequestProbeConnection(void* user)
{
    WANDDUMMY_GUARD(busy | port | listOne);
    if (m_requesting) return DE_RequestRunning;
    if (m_wired) return DE_NotWired;
    m_requesting = 1;
    m_connectionUser = user;
    UpdateData(FALSE);
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::isRequestingProbeConnection(bool* running)
{
    WANDDUMMY_GUARD(busy | port | listOne);
    WANDDUMMY_OUT(running);
    *running = m_requesting != 0;
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::isConnectionWireless(bool* wireless)
{
    // "WireFull" checked: the probe is on the cable.
    WANDDUMMY_GUARD(busy | port | listOne);
    WANDDUMMY_OUT(wireless);
    *wireless = m_wired == 0;
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::getNodeType(uint32_t id, NodeType* type)
{
    WANDDUMMY_GUARD(busy | port | listOne);
    WANDDUMMY_OUT(type);
    if (isDongle(id)) *type = NT_Dongle;
    else if (isProbe(id)) *type = NT_Probe;
    else *type = id > 400 ? NT_Probe : NT_Dongle;
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::getDongleHdwVer(uint32_t* version)
{
    WANDDUMMY_GUARD(busy | port | listOne);
    WANDDUMMY_OUT(version);
    *version = 801;
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::setProbeConnectionRequestTimeout(uint32_t seconds)
{
    WANDDUMMY_GUARD(busy | port | listOne);
    m_probeConnectionRequestTimeout = seconds;
    UpdateData(FALSE);
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::getProbeConnectionRequestTimeout(uint32_t* seconds)
{
    WANDDUMMY_GUARD(busy | port | listOne);
    WANDDUMMY_OUT(seconds);
    *seconds = m_probeConnectionRequestTimeout;
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::isNodeAvailable(uint32_t id, bool* available)
{
    WANDDUMMY_GUARD(busy | port | listAny);
    WANDDUMMY_OUT(available);
    *available = isProbe(id) ? m_awake != 0 : isDongle(id);
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::getAvailableNodesColl(uint32_t* ids, unsigned int capacity, uint32_t* count)
{
    WANDDUMMY_GUARD(busy | port | listAny);
    WANDDUMMY_OUT(count);
    if (capacity > 0) WANDDUMMY_OUT(ids);
    unsigned int written = 0;
    const int dongles = m_dongleList.GetCount();
    for (int i = 0; i < dongles && written < capacity; ++i)
        ids[written++] = static_cast<uint32_t>(m_dongleList.GetItemData(i));
    if (m_awake && !isDongle(m_probeId) && written < capacity) ids[written++] = m_probeId;
    *count = written;
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::listenOnly(uint32_t id)
{
    WANDDUMMY_GUARD(busy | port | listAny);
    if (!m_listeningAll) return DE_ListeningToOne;
    NodeType type = NT_Dongle;
    if (getNodeType(id, &type) != DE_Success || type != NT_Probe) return DE_NotAProbe;
    m_listeningAll = 0;
    m_listenedProbeId = id;
    UpdateData(FALSE);
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::listenAll()
{
    WANDDUMMY_GUARD(busy | port | listAny);
    m_listeningAll = 1;
    UpdateData(FALSE);
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::isListeningAll(bool* all, uint32_t* id)
{
    WANDDUMMY_GUARD(busy | port | listAny);
    WANDDUMMY_OUT(all && id);
    *all = m_listeningAll != 0;
    *id = m_listenedProbeId;
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::getBatteryStatus(uint32_t id, unsigned short* status)
{
    WANDDUMMY_GUARD(busy | port | listAny | node, id);
    WANDDUMMY_NOT_DONGLE(id);
    WANDDUMMY_OUT(status);
    *status = static_cast<unsigned short>(m_batteryLevel & 0xFFFF);
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::getButtonStatus(uint32_t id, ButtonId button, ButtonStatus* status)
{
    WANDDUMMY_GUARD(busy | port | listAny | node, id);
    if (static_cast<unsigned>(button) >= 3) return DE_BadButtonId;
    WANDDUMMY_NOT_DONGLE(id);
    WANDDUMMY_OUT(status);
    *status = BS_Up;
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::getButtonsStatus(uint32_t id, ButtonsStatus* status)
{
    WANDDUMMY_GUARD(busy | port | listAny | node, id);
    WANDDUMMY_NOT_DONGLE(id);
    WANDDUMMY_OUT(status);
    *status = ButtonsStatus{{1, 1, 1}};
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::shutDown(uint32_t id)
{
    WANDDUMMY_GUARD(busy | port | listAny | node, id);
    if (m_wired) return DE_NotWired;
    WANDDUMMY_NOT_DONGLE(id);
    m_awake = 0;
    UpdateData(FALSE);
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::buzz(uint32_t id, BuzzPrms b)
{
    WANDDUMMY_GUARD(busy | port | listAny | node, id);
    if (buzzRange(b) != DE_Success) return DE_BuzzOutOfRange;
    WANDDUMMY_NOT_DONGLE(id);
    m_buzzes.assign(1, b);
    PostMessage(wanddummy::buzzMessage());
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::buzz_(uint32_t id, BuzzSequence* sequence)
{
    WANDDUMMY_GUARD(busy | port | listAny | node, id);
    WANDDUMMY_OUT(sequence);
    if (sequence->count > 0) WANDDUMMY_OUT(sequence->buzzes);
    for (uint32_t i = 0; i < sequence->count; ++i)
        if (buzzRange(sequence->buzzes[i]) != DE_Success) return DE_BuzzOutOfRange;
    WANDDUMMY_NOT_DONGLE(id);
    m_buzzes.assign(sequence->buzzes, sequence->buzzes + sequence->count);
    if (!m_buzzes.empty()) PostMessage(wanddummy::buzzMessage());
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::stopBuzz(uint32_t id)
{
    WANDDUMMY_GUARD(busy | port | listAny | node, id);
    WANDDUMMY_NOT_DONGLE(id);
    return DE_Success;
}

#define WANDDUMMY_VALID(name, low, high)                                            \
    ErrorCode CFakeProbeTalvikDlg::name(uint32_t id, float value, bool* valid)      \
    {                                                                               \
        WANDDUMMY_GUARD(busy | port | listAny | node, id);                          \
        WANDDUMMY_NOT_DONGLE(id);                                                   \
        WANDDUMMY_OUT(valid);                                                       \
        *valid = value >= (low) && value <= (high);                                 \
        return DE_Success;                                                          \
    }
WANDDUMMY_VALID(isBuzzFrequencyValid, 37.0f, 32767.0f)
WANDDUMMY_VALID(isBuzzIntensityValid, 0.0f, 10000.0f)
WANDDUMMY_VALID(isBuzzDurationValid, 0.0f, 10000.0f)

#define WANDDUMMY_RANGE(name, low, high, by)                                                 \
    ErrorCode CFakeProbeTalvikDlg::name(uint32_t id, float* min, float* max, float* step)    \
    {                                                                                        \
        WANDDUMMY_GUARD(busy | port | listAny | node, id);                                   \
        WANDDUMMY_NOT_DONGLE(id);                                                            \
        WANDDUMMY_OUT(min && max && step);                                                   \
        *min = (low), *max = (high), *step = (by);                                           \
        return DE_Success;                                                                   \
    }
WANDDUMMY_RANGE(getBuzzFrequencyRange, 37.0f, 32767.0f, 1.0f)
WANDDUMMY_RANGE(getBuzzIntensityRange, 0.0f, 10000.0f, 0.0f)
WANDDUMMY_RANGE(getBuzzDurationRange, 0.0f, 10000.0f, 0.0f)

ErrorCode CFakeProbeTalvikDlg::isBuzzerEnabled(uint32_t id, bool* enabled)
{
    WANDDUMMY_GUARD(busy | port | listAny | node, id);
    WANDDUMMY_NOT_DONGLE(id);
    WANDDUMMY_OUT(enabled);
    *enabled = m_buzzerEnabled != 0;
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::enableBuzzer(uint32_t id, bool enabled)
{
    WANDDUMMY_GUARD(busy | port | listAny | node, id);
    WANDDUMMY_NOT_DONGLE(id);
    m_buzzerEnabled = enabled ? 1 : 0;
    UpdateData(FALSE);
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::setLowBatteryBuzzPrms(uint32_t id, unsigned char threshold, BuzzPrms* b, float period)
{
    WANDDUMMY_GUARD(busy | port | listAny | node, id);
    WANDDUMMY_OUT(b);
    if (buzzRange(*b) != DE_Success) return DE_BuzzOutOfRange;
    if (!(period < 7.0f)) return static_cast<ErrorCode>(9);
    if (threshold > 100) return DE_BadThreshold;
    WANDDUMMY_NOT_DONGLE(id);
    m_lowBatteryBuzz = *b;
    m_lowBatteryThreshold = threshold;
    m_lowBatteryPeriod = period;
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::getLowBatteryBuzzPrms(uint32_t id, unsigned char* threshold, BuzzPrms* b, float* period)
{
    WANDDUMMY_GUARD(busy | port | listAny | node, id);
    WANDDUMMY_NOT_DONGLE(id);
    WANDDUMMY_OUT(threshold && b && period);
    *threshold = m_lowBatteryThreshold;
    *b = m_lowBatteryBuzz;
    *period = m_lowBatteryPeriod;
    return DE_Success;
}

#define WANDDUMMY_VALUE(setter, getter, member)                             \
    ErrorCode CFakeProbeTalvikDlg::setter(uint32_t id, uint32_t value)      \
    {                                                                       \
        WANDDUMMY_GUARD(busy | port | listAny | node, id);                  \
        WANDDUMMY_NOT_DONGLE(id);                                           \
        member = value;                                                     \
        UpdateData(FALSE);                                                  \
        return DE_Success;                                                  \
    }                                                                       \
    ErrorCode CFakeProbeTalvikDlg::getter(uint32_t id, uint32_t* value)     \
    {                                                                       \
        WANDDUMMY_GUARD(busy | port | listAny | node, id);                  \
        WANDDUMMY_NOT_DONGLE(id);                                           \
        WANDDUMMY_OUT(value);                                               \
        *value = member;                                                    \
        return DE_Success;                                                  \
    }
WANDDUMMY_VALUE(setTimeToShutDown, getTimeToShutDown, m_timeToShutDown)
WANDDUMMY_VALUE(setTimeFromNotificationToShutDown, getTimeFromNotificationToShutDown, m_timeFromNotificationToShutDown)
WANDDUMMY_VALUE(setClickDelay, getClickDelay, m_clickDelay)

ErrorCode CFakeProbeTalvikDlg::getProbeFmwVer(uint32_t id, uint32_t* version)
{
    WANDDUMMY_GUARD(busy | port | listAny | node, id);
    WANDDUMMY_NOT_DONGLE(id);
    WANDDUMMY_OUT(version);
    *version = 36;
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::getProbeHdwVer(uint32_t id, uint32_t* version)
{
    WANDDUMMY_GUARD(busy | port | listAny | node, id);
    WANDDUMMY_NOT_DONGLE(id);
    WANDDUMMY_OUT(version);
    *version = 16;
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::updateProbeFirmware(uint32_t id, const char*)
{
    WANDDUMMY_GUARD(busy | port | listAny | node, id);
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::readMemory(uint32_t id, uint32_t address, uint32_t size, char* buffer)
{
    WANDDUMMY_GUARD(busy | port | listAny | node, id);
    if (address > probeMemorySize) return DE_AddressOutOfMemory;
    if (static_cast<uint64_t>(address) + size > probeMemorySize) return DE_RangeOutOfMemory;
    WANDDUMMY_NOT_DONGLE(id);
    if (m_memoryImagePath.empty()) return DE_UnknownNode;
    if (size > 0) WANDDUMMY_OUT(buffer);
    ImageFile image;
    image.f = std::fopen(m_memoryImagePath.c_str(), "r+b");
    if (!image.f) return DE_NoAnswer;
    if (std::fseek(image.f, static_cast<long>(address), SEEK_SET) != 0) return DE_NoAnswer;
    if (size > 0 && std::fread(buffer, 1, size, image.f) != size) return DE_NoAnswer;
    return DE_Success;
}

ErrorCode CFakeProbeTalvikDlg::writeMemory(uint32_t id, uint32_t address, uint32_t size, const char* data)
{
    WANDDUMMY_GUARD(busy | port | listAny | node, id);
    if (address > probeMemorySize) return DE_AddressOutOfMemory;
    if (static_cast<uint64_t>(address) + size > probeMemorySize) return DE_RangeOutOfMemory;
    WANDDUMMY_NOT_DONGLE(id);
    if (size > 0) WANDDUMMY_OUT(data);
    if (m_memoryImagePath.empty()) return DE_UnknownNode;
    ImageFile image;
    image.f = std::fopen(m_memoryImagePath.c_str(), "r+b");
    if (!image.f) image.f = std::fopen(m_memoryImagePath.c_str(), "w+b");
    if (!image.f) return DE_UnknownNode;
    if (std::fseek(image.f, static_cast<long>(address), SEEK_SET) != 0) return DE_AddressOutOfMemory;
    if (size > 0 && std::fwrite(data, 1, size, image.f) != size) return DE_NoAnswer;
    std::fflush(image.f);
    return DE_Success;
}
