/*
 * Carries the plug-in's options between typed getters and setters and the host's settings store,
 * and describes the same options to the host by index. Two tables of keys and defaults feed both
 * sides, so a key is spelled once. Each access fetches the store afresh; each setter writes, then
 * reports the section as written. The scaling factor is the one value held in memory, set through
 * UnitsScalingFactorSet, which passes an accepted factor on to the driver.
 */
#include "clients/tolvanetrovix/TolvaneTrovixSettings.h"

#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <memory>

#include "clients/tolvanetrovix/DriverLink.h"
#include "clients/tolvanetrovix/HostInterfaces.h"
#include "clients/tolvanetrovix/TvpLogger.h"

namespace {

// The value is the default that describe reports to the host; readDouble never falls back on it.
// The flags are ints that flag turns into VARIANT_BOOL.
struct DoubleEntry {
    const char16_t* key;
    double value;
    int flags[3];
};
struct IntEntry {
    const char16_t* key;
    ULONG value;
    int flags[3];
};

// Row order is the contract: DoubleIndex and the host's index both count from the first row. The
// row count 3 is repeated in GetDoubleSettingCount and GetDoubleSetting, so a new row changes
// those too.
const DoubleEntry s_doubles[] = {
    {u"AUTOMATIC_TRIGGER_DISTANCE_MM", 2.0, {1, 0, 0}},
    {u"CONTINUOUS_DISTANCE_DIST_MM", 1.0, {1, 0, 0}},
    {u"MEAS_AUTO_TRIGGER_TOLERANCE_MM", 0.2, {1, 0, 0}},
};
// Same contract with IntIndex; the row count 7 is repeated in GetIntSettingCount and
// GetIntSetting.
const IntEntry s_ints[] = {
    {u"COMPENSATION_METHOD", 0, {1, 0, 0}},     {u"CONTINUOUS_TIME_DELAY_MS", 100, {1, 0, 0}},
    {u"MEAS_AUTO_TRIGGER_DELAY_MS", 1000, {1, 0, 0}}, {u"PROBING_MODE", 0, {1, 0, 0}},
    {u"USE_AUTOMATIC_TRIGGER", 0, {1, 0, 0}},   {u"USE_MEAS_AUTO_TRIGGER", 0, {1, 0, 0}},
    {u"USE_PROBE_AS_MOUSE", 0, {1, 0, 0}},
};
enum DoubleIndex { AutomaticTriggerDistance, ContinuousDistance, MeasAutoTriggerTolerance };
// Positions in s_ints: ProbingMode is 3 and picks the fourth row, PROBING_MODE.
enum IntIndex {
    CompensationMethod,
    ContinuousTimeDelay,
    MeasAutoTriggerDelay,
    ProbingMode,
    UseAutomaticTrigger,
    UseMeasAutoTrigger,
    UseProbeAsMouse
};

constexpr const char16_t* kSection = u"TolvaneTrovix Plugin";

// A BSTR comes from the automation allocator with a length prefix, so only SysFreeString may free
// it, not delete.
struct BstrDeleter {
    void operator()(OLECHAR* s) const { SysFreeString(s); }
};
using Bstr = std::unique_ptr<OLECHAR, BstrDeleter>;
Bstr bstr(const char16_t* text) { return Bstr(SysAllocString(text)); }

// 0 stands for no driver as well as for a driver without a cookie.
std::uint32_t siteCookie()
{
    tvp::DriverLink* driver = tvp::driverLink();
    return driver ? driver->PluginSiteCookie() : 0;
}

using Store = tvp::GlobalRef<HostSettingsStore>;

// A failed GetDouble gives 0.0 whatever it may have left in value, and the table's default plays
// no part: a failed read of the automatic trigger distance gives 0.0, not 2.0.
double readDouble(int index)
{
    double value = 0.0;
    Store store(siteCookie(), IID_HostSettingsStore);
    if (!store) return 0.0;
    const Bstr section = bstr(kSection), key = bstr(s_doubles[index].key);
    if (FAILED(store->GetDouble(section.get(), key.get(), &value))) return 0.0;
    return value;
}

LONG readInt(int index)
{
    LONG value = 0;
    Store store(siteCookie(), IID_HostSettingsStore);
    if (!store) return 0;
    const Bstr section = bstr(kSection), key = bstr(s_ints[index].key);
    if (FAILED(store->GetInt(section.get(), key.get(), &value))) return 0;
    return value;
}

// Fetches the store itself, since the writers have dropped their reference by the time they call
// it.
void sectionWritten()
{
    Store store(siteCookie(), IID_HostSettingsStore);
    if (!store) return;
    const Bstr section = bstr(kSection);
    store->SectionWritten(section.get());
}

// The inner block ends the store reference before sectionWritten takes its own. SectionWritten
// follows whatever SetDouble returned.
void writeDouble(int index, double value)
{
    {
        Store store(siteCookie(), IID_HostSettingsStore);
        if (store) {
            const Bstr section = bstr(kSection), key = bstr(s_doubles[index].key);
            store->SetDouble(section.get(), key.get(), value);
        }
    }
    sectionWritten();
}

// With modeSet the order is SetInt, ModeSet, SectionWritten. ModeSet is called with no store
// reference held here, and also when there was no store to write to.
void writeInt(int index, LONG value, bool modeSet = false)
{
    {
        Store store(siteCookie(), IID_HostSettingsStore);
        if (store) {
            const Bstr section = bstr(kSection), key = bstr(s_ints[index].key);
            store->SetInt(section.get(), key.get(), value);
        }
    }
    if (modeSet)
        if (tvp::DriverLink* driver = tvp::driverLink()) driver->ModeSet(value);
    sectionWritten();
}

}  // namespace

// The local static is built on the first call, once even if several threads arrive together.
CTolvaneTrovixSettings& CTolvaneTrovixSettings::instance()
{
    static CTolvaneTrovixSettings settings;
    return settings;
}

CTolvaneTrovixSettings::~CTolvaneTrovixSettings() = default;

double CTolvaneTrovixSettings::HostUnitsScalingFactorGet() const
{
    // One load of the atomic, so that the traced value and the tested value are the same even if
    // the host sets a new factor meanwhile.
    const double f = _hostUnitsScalingFactor;
    LOG4CPLUS_TRACE(tvp::logger(), "CTolvaneTrovixSettings::HostUnitsScalingFactorGet()= " << f);
    return f > 0 ? f : 1.0;
}

// Both tests are needed: NaN <= 0 is false and infinity is above 0, so the range test alone would
// accept them.
bool CTolvaneTrovixSettings::HostUnitsScalingFactorSet(double factor)
{
    LOG4CPLUS_TRACE(tvp::logger(), "CTolvaneTrovixSettings::HostUnitsScalingFactorSet(" << factor << ")");
    // A NaN or an infinity would make every length sent to the host one too.
    if (!std::isfinite(factor) || factor <= 0) return false;
    _hostUnitsScalingFactor = factor;
    return true;
}

double CTolvaneTrovixSettings::GetAutomaticTriggerDistanceMm() const
{
    return readDouble(AutomaticTriggerDistance);
}
double CTolvaneTrovixSettings::GetContinuousDistanceDistMm() const
{
    return readDouble(ContinuousDistance);
}
double CTolvaneTrovixSettings::GetMeasAutoTriggerToleranceMm() const
{
    return readDouble(MeasAutoTriggerTolerance);
}
int CTolvaneTrovixSettings::GetCompensationMethod() const { return readInt(CompensationMethod); }
int CTolvaneTrovixSettings::GetContinuousTimeDelayMs() const { return readInt(ContinuousTimeDelay); }
int CTolvaneTrovixSettings::GetMeasAutoTriggerDelayMs() const { return readInt(MeasAutoTriggerDelay); }
int CTolvaneTrovixSettings::GetProbingMode() const { return readInt(ProbingMode); }
// Exactly 1 means on; a stored 2 or -1 reads as false, as does a failed read.
bool CTolvaneTrovixSettings::GetUseAutomaticTrigger() const { return readInt(UseAutomaticTrigger) == 1; }
bool CTolvaneTrovixSettings::GetUseMeasAutoTrigger() const { return readInt(UseMeasAutoTrigger) == 1; }
bool CTolvaneTrovixSettings::GetUseProbeAsMouse() const { return readInt(UseProbeAsMouse) == 1; }

void CTolvaneTrovixSettings::SetAutomaticTriggerDistanceMm(double value)
{
    writeDouble(AutomaticTriggerDistance, value);
}
void CTolvaneTrovixSettings::SetContinuousDistanceDistMm(double value)
{
    writeDouble(ContinuousDistance, value);
}
void CTolvaneTrovixSettings::SetMeasAutoTriggerToleranceMm(double value)
{
    writeDouble(MeasAutoTriggerTolerance, value);
}
void CTolvaneTrovixSettings::SetCompensationMethod(int value) { writeInt(CompensationMethod, value); }
void CTolvaneTrovixSettings::SetContinuousTimeDelayMs(int value) { writeInt(ContinuousTimeDelay, value); }
void CTolvaneTrovixSettings::SetMeasAutoTriggerDelayMs(int value) { writeInt(MeasAutoTriggerDelay, value); }
// The one setter that passes modeSet.
void CTolvaneTrovixSettings::SetProbingMode(int value) { writeInt(ProbingMode, value, true); }
// Writes the 1 that the getter compares with.
void CTolvaneTrovixSettings::SetUseAutomaticTrigger(bool value) { writeInt(UseAutomaticTrigger, value ? 1 : 0); }
void CTolvaneTrovixSettings::SetUseMeasAutoTrigger(bool value) { writeInt(UseMeasAutoTrigger, value ? 1 : 0); }
void CTolvaneTrovixSettings::SetUseProbeAsMouse(bool value) { writeInt(UseProbeAsMouse, value ? 1 : 0); }

namespace tvp {

namespace {

// VARIANT_TRUE is -1, so a table flag of 1 cannot be handed out as it is.
VARIANT_BOOL flag(int f) { return f > 0 ? VARIANT_TRUE : VARIANT_FALSE; }

// The 1 returned for a missing pointer is a success code to SUCCEEDED; a caller has to compare
// with S_OK to notice it. The same goes for describe.
HRESULT count(ULONG* out, ULONG n)
{
    if (!out) return 1;
    *out = n;
    return S_OK;
}

// Key, default and flags of an entry into the out arguments.
template <class Entry, class Value>
HRESULT describe(const Entry* table, LONG n, LONG index, BSTR* key, Value* value, VARIANT_BOOL* f1,
                 VARIANT_BOOL* f2, VARIANT_BOOL* f3)
{
    // Everything is checked before the first write, so a refused call leaves no argument half
    // filled.
    if (!key || !value || !f1 || !f2 || !f3) return 1;
    // The index is signed: with 3 rows, 0 to 2 pass while -1 and 3 are refused.
    if (index < 0 || index >= n) return 1;
    const Entry& e = table[index];
    // The string already in *key is released, so the caller must pass in null or a valid BSTR, not
    // an uninitialised pointer.
    SysFreeString(*key);
    *key = SysAllocString(e.key);
    *value = e.value;
    *f1 = flag(e.flags[0]);
    *f2 = flag(e.flags[1]);
    *f3 = flag(e.flags[2]);
    return S_OK;
}

}  // namespace

HRESULT PluginSettingsMembers::GetDoubleSettingCount(ULONG* n) { return count(n, 3); }
HRESULT PluginSettingsMembers::GetIntSettingCount(ULONG* n) { return count(n, 7); }
HRESULT PluginSettingsMembers::GetStringSettingCount(ULONG* n) { return count(n, 0); }

HRESULT PluginSettingsMembers::GetDoubleSetting(LONG index, BSTR* key, double* value,
                                                VARIANT_BOOL* f1, VARIANT_BOOL* f2, VARIANT_BOOL* f3)
{
    return describe(s_doubles, 3, index, key, value, f1, f2, f3);
}

HRESULT PluginSettingsMembers::GetIntSetting(LONG index, BSTR* key, ULONG* value, VARIANT_BOOL* f1,
                                             VARIANT_BOOL* f2, VARIANT_BOOL* f3)
{
    return describe(s_ints, 7, index, key, value, f1, f2, f3);
}

// There is no string table: the index is not looked at and no argument is written.
HRESULT PluginSettingsMembers::GetStringSetting(LONG, BSTR* key, BSTR* value, VARIANT_BOOL* f1,
                                                VARIANT_BOOL* f2, VARIANT_BOOL* f3)
{
    return key && value && f1 && f2 && f3 ? S_OK : 1;
}

HRESULT PluginSettingsMembers::UnitsScalingFactorSet(double factor)
{
    LOG4CPLUS_TRACE(logger(), "CTolvaneTrovixPlugin::UnitsScalingFactorSet(" << factor << ")");
    // The factor is stored before the driver hears of it, so code run from UnitsSet already reads
    // the new one; a refused factor never reaches the driver.
    if (!CTolvaneTrovixSettings::instance().HostUnitsScalingFactorSet(factor)) return 1;
    if (DriverLink* driver = driverLink()) driver->UnitsSet(factor);
    return S_OK;
}

}  // namespace tvp
