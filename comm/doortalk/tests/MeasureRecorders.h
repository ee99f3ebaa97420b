/*
 * Turns handler calls into lines of text, so that a test can compare a decoded message with one
 * expected string. Each recorder implements one callback interface and inherits CallLog, whose
 * add() takes the method name and the arguments. Enumerations are passed on unchecked, so values
 * without a name are recorded too.
 */
#pragma once

#include <string>
#include <vector>

#include "comm/doortalk/DetectorToUCB.h"
#include "comm/doortalk/ProbeToUCB.h"
#include "comm/doortalk/StatusToUCB.h"
#include "comm/doortalk/UtoStatusCB.h"
#include "testing/DoorTalkTestSupport.h"

// Events of the measurement, status and probe-button services, as text.
struct DetectorEventLog : oisa::DetectorToUCB, testsupport::CallLog {
    void onMeasure(double* p, double* d, OAData::ProbeMode m) override
    {
        // The pointers carry no length: p and d must each point to three doubles, which are copied
        // into the log.
        add("onMeasure", std::vector<double>(p, p + 3), std::vector<double>(d, d + 3), m);
    }
    void onPose(std::string id, double date, double* t, std::vector<unsigned long> flags,
                OAData::ProbeMode m) override
    {
        std::string sets;
        // Joins the flags with single blanks, so 5 and 127 become "5 127"; an empty list gives an
        // empty text, recorded as [].
        for (unsigned long f : flags) sets += (sets.empty() ? "" : " ") + std::to_string(f);
        add("onPose", id, date, std::vector<double>(t, t + 16), sets, m);
    }
    // Shares its recorded name with the overload above; the first argument tells them apart, true
    // or false here and a bracketed id there.
    void onPose(bool f, double date, double* t, OAData::ProbeMode m) override
    {
        add("onPose", f, date, std::vector<double>(t, t + 16), m);
    }
    void onAcknowledge() override { add("onAcknowledge"); }
    void onMeasureFailed() override { add("onMeasureFailed"); }
};

struct StatusEventLog : oisa::StatusToUCB, testsupport::CallLog {
    void onProbeStatus(StatusData::ProbeStatus s) override { add("onProbeStatus", s); }
    void onProbeDetectStatus(StatusData::ProbeDetectStatus s) override
    {
        add("onProbeDetectStatus", s);
    }
    void onSensorStatus(StatusData::SensorStatus s) override { add("onSensorStatus", s); }
    void onTipStatus(StatusData::TipStatus s) override { add("onTipStatus", s); }
    void onCSStatus(StatusData::CSStatus s, unsigned short n) override { add("onCSStatus", s, n); }
    void onWarming(int v) override { add("onWarming", v); }
    void onLowBattery(unsigned long id, unsigned short p) override { add("onLowBattery", id, p); }
};

struct StatusRequestLog : oisa::UtoStatusCB, testsupport::CallLog {
    void onGetStatus() override { add("onGetStatus"); }
};

struct ProbeEventLog : oisa::ProbeToUCB, testsupport::CallLog {
    void onProbeOk() override { add("onProbeOk"); }
    void onProbeCancel() override { add("onProbeCancel"); }
    void onProbeOkLong() override { add("onProbeOkLong"); }
    void onProbeCancelLong() override { add("onProbeCancelLong"); }
};
