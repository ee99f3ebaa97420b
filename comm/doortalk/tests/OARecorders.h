/*
 * Records the calls of the application-control service as lines of text, requests in one recorder
 * and events in the other. Each override hands its own name and its arguments to add of the
 * CallLog base, and the tests compare the resulting calls list with literal strings, so the names
 * and the argument order here are part of those expectations.
 */
#pragma once

#include "comm/doortalk/OAToUCB.h"
#include "comm/doortalk/UtoOACB.h"
#include "testing/DoorTalkTestSupport.h"

// Every application-control call, as text.
struct OARequestLog : oisa::UtoOACB, testsupport::CallLog {
    // Text arguments come out in brackets, which keeps neighbours apart: a version 1.1.1112 is
    // logged as [1.1.1112] after the bracketed name. A derived recorder that answers the request
    // calls this first.
    void onIdentify(const std::string& n, std::string v) override { add("onIdentify", n, v); }
    void onResetSensor() override { add("onResetSensor"); }
    void onSetFrequency(double f) override { add("onSetFrequency", f); }
    void onSetStandBy(bool b) override { add("onSetStandBy", b); }
    void onShutdownServer() override { add("onShutdownServer"); }
    void onAction(OAData::Actions a) override { add("onAction", a); }
    void onReqMode(OAData::OmbrelMode m) override { add("onReqMode", m); }
    void onGetRefFrame() override { add("onGetRefFrame"); }
    void onSetReferenceFrame(const std::string& n, bool f) override
    {
        add("onSetReferenceFrame", n, f);
    }
    void onViewConsole(bool b) override { add("onViewConsole", b); }
    void onViewImages(bool b) override { add("onViewImages", b); }
    void onLogImages(bool b) override { add("onLogImages", b); }
    void onRelay(std::string t) override { add("onRelay", t); }
    void onSetObjectToDetect(std::string s, std::vector<double> v, bool f1, unsigned short n,
                             bool f2, bool f3) override
    {
        add("onSetObjectToDetect", s, v, f1, n, f2, f3);
    }
    void onFile(const std::string& p, int k, std::string t) override { add("onFile", p, k, t); }
};

// Derives from both the callback interface and the log, so one object can be handed to setCallback
// and read through calls.
struct OAEventLog : oisa::OAToUCB, testsupport::CallLog {
    void onIdentify(bool b, IdentificationError e) override { add("onIdentify", b, e); }
    // Enumerators are logged as numbers: Measure with RefusedOngoing gives onActionAccept 7 1.
    void onActionAccept(OAData::Actions a, OAData::Accept c) override
    {
        add("onActionAccept", a, c);
    }
    void onReferenceFrame(const std::string& n, bool f) override { add("onReferenceFrame", n, f); }
    void onInfoAction(OAData::Actions a, int s) override { add("onInfoAction", a, s); }
    void onModeSet(OAData::OmbrelMode m) override { add("onModeSet", m); }
    void onSuperUserInfo(bool c, bool i, bool l) override { add("onSuperUserInfo", c, i, l); }
    void onAdvice(OAData::OAMessages m, const std::string& t, bool s) override
    {
        add("onAdvice", m, t, s);
    }
    void onUserLevel(int l) override { add("onUserLevel", l); }
    void onRelay(std::string t) override { add("onRelay", t); }
    void onObjectToDetectSet(std::string s, bool f, OAData::SetDetectResult r) override
    {
        add("onObjectToDetectSet", s, f, r);
    }
    void onFrequencySet(double f) override { add("onFrequencySet", f); }
};
