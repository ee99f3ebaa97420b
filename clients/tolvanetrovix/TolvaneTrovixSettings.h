#pragma once

#include <atomic>

#include "platform/com/OleAuto.h"

// The plug-in's options, kept in the host's settings store under the section
// "TolvaneTrovix Plugin", and the host's length unit: host units per mm.
// Every length that goes to the host is multiplied by the factor, every one
// from the host divided by it.
//
// The store is fetched from the global interface table with the driver's
// plug-in site cookie on each call, on the calling thread; without it (no
// driver, no cookie, no store) reads give 0 or false and writes are lost.
// The factor is written by the host's thread and read by every thread.
class CTolvaneTrovixSettings {
public:
    static CTolvaneTrovixSettings& instance();
    virtual ~CTolvaneTrovixSettings();

    // The factor when it is above 0, else 1.0.
    double HostUnitsScalingFactorGet() const;
    // False, the factor kept, for a value that is not a finite number above 0.
    bool HostUnitsScalingFactorSet(double factor);

    double GetAutomaticTriggerDistanceMm() const;
    double GetContinuousDistanceDistMm() const;
    double GetMeasAutoTriggerToleranceMm() const;
    int GetCompensationMethod() const;
    int GetContinuousTimeDelayMs() const;
    int GetMeasAutoTriggerDelayMs() const;
    int GetProbingMode() const;
    bool GetUseAutomaticTrigger() const;
    bool GetUseMeasAutoTrigger() const;
    bool GetUseProbeAsMouse() const;

    void SetAutomaticTriggerDistanceMm(double value);
    void SetContinuousDistanceDistMm(double value);
    void SetMeasAutoTriggerToleranceMm(double value);
    void SetCompensationMethod(int value);
    void SetContinuousTimeDelayMs(int value);
    void SetMeasAutoTriggerDelayMs(int value);
    // Also tells the driver (ModeSet) before the section call.
    void SetProbingMode(int value);
    void SetUseAutomaticTrigger(bool value);
    void SetUseMeasAutoTrigger(bool value);
    void SetUseProbeAsMouse(bool value);

private:
    CTolvaneTrovixSettings() = default;

    std::atomic<double> _hostUnitsScalingFactor{1.0};
};

// What the plug-in object answers through IIMSettings (slots 3 to 8) and
// IIMUnitsUser (slot 3). A missing out argument gives 1, as does an index
// outside the table (nothing written).
namespace tvp {

struct PluginSettingsMembers {
    static HRESULT GetDoubleSettingCount(ULONG* count);  // IIMSettings 3
    static HRESULT GetDoubleSetting(LONG index, BSTR* key, double* defaultValue,
                                    VARIANT_BOOL* flag1, VARIANT_BOOL* flag2,
                                    VARIANT_BOOL* flag3);  // 4
    static HRESULT GetIntSettingCount(ULONG* count);       // 5
    static HRESULT GetIntSetting(LONG index, BSTR* key, ULONG* defaultValue, VARIANT_BOOL* flag1,
                                 VARIANT_BOOL* flag2, VARIANT_BOOL* flag3);  // 6
    static HRESULT GetStringSettingCount(ULONG* count);                     // 7
    static HRESULT GetStringSetting(LONG index, BSTR* key, BSTR* defaultValue,
                                    VARIANT_BOOL* flag1, VARIANT_BOOL* flag2,
                                    VARIANT_BOOL* flag3);  // 8
    // IIMUnitsUser 3: 1 when the factor is refused, else the driver's
    // UnitsSet and S_OK.
    static HRESULT UnitsScalingFactorSet(double factor);
};

}  // namespace tvp
