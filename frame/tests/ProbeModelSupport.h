#pragma once

// A scripted probe device for the probe model: coders that record their
// requests and answer when the test says, a probe handler that records its
// calls, a receiver that records the model's events, and stylus data texts
// written by hand.

#include <boost/make_shared.hpp>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bodies/stiffset/Stiffset.h"
#include "devices/probe/ProbeDataCoder.h"
#include "devices/probe/ProbeDevices.h"
#include "frame/RBProbe.h"
#include "platform/hwgate/ProbeHandler.h"

namespace probetest {

class ScriptedCoder final : public ProbeDataCoder {
public:
    ScriptedCoder() : ProbeDataCoder(boost::shared_ptr<DataHandler>()) {}
    std::vector<std::string> requests;
    ProbeData data;  // what the probe holds

    void onDataRed(bool, unsigned long, unsigned long, unsigned char*) override {}
    void onDataSaved(bool, unsigned long, unsigned long, unsigned char*) override {}
    void onError() override {}
    unsigned int computeDataCheksum(const ProbeData& d) const override { return d.getChecksum(); }
    void readVersion() override { requests.push_back("readVersion"); }
    void readAll() override { requests.push_back("readAll"); }
    void readChecksum() override { requests.push_back("readChecksum"); }
    void save(const ProbeData&) override { requests.push_back("save"); }

    // The probe answers: a checksum read gives only the checksum and the id.
    void answerChecksum(bool ok)
    {
        ProbeData head;
        Rb::Stiffset rb(data.getStiffset().getId());
        head.setStiffset(rb);
        head.setChecksum(data.getChecksum());
        _probeData = head;
        if (_pCB) _pCB->onChecksumRed(ok);
    }
    void answerAll(bool ok)
    {
        _probeData = data;
        if (_pCB) _pCB->onAllRed(ok);
    }
    void answerError()
    {
        if (_pCB) _pCB->onError();
    }
};

class ScriptedDevices final : public ProbeDevices {
public:
    std::map<unsigned long, boost::shared_ptr<ScriptedCoder>> coders;
    std::vector<unsigned long> created;
    bool throwOnCreate = false;

    ScriptedCoder& coder(unsigned long id)
    {
        auto& c = coders[id];
        if (!c) c = boost::make_shared<ScriptedCoder>();
        return *c;
    }
    void createDataHandler(unsigned long id) override
    {
        if (throwOnCreate) throw std::runtime_error("no handler");
        created.push_back(id);
        coder(id);
    }
    void clearDataHandler(unsigned long) override {}
    bool isDataHandlerKnown(unsigned long id) const override { return coders.count(id) != 0; }
    boost::shared_ptr<DataHandler> getDataHandler(unsigned long) const override { return {}; }
    boost::shared_ptr<ProbeDataCoder> getDataCoder(unsigned long id) const override
    {
        const auto it = coders.find(id);
        return it == coders.end() ? boost::shared_ptr<ProbeDataCoder>() : it->second;
    }
    boost::shared_ptr<ProbeHandler> getProbeHandler() const override { return {}; }

    int traffic() const
    {
        int n = 0;
        for (const auto& c : coders) n += static_cast<int>(c.second->requests.size());
        return n;
    }
};

class RecordingHandler final : public ProbeHandler {
public:
    std::vector<std::string> calls;
    bool defined = true;
    void setCurrentProbe(unsigned long id) override
    {
        ProbeHandler::setCurrentProbe(id);
        calls.push_back("current " + std::to_string(id));
    }
    void attachProbeToDongle() const override {}
    void listenExcl(unsigned long id) override
    {
        ProbeHandler::listenExcl(id);
        calls.push_back("excl " + std::to_string(id));
    }
    void listenAllItems() override
    {
        ProbeHandler::listenAllItems();
        calls.push_back("all");
    }
    void notifyMeasured(bool ok) override { calls.push_back(ok ? "measured 1" : "measured 0"); }
    void notifyVisibleState(bool visible) override
    {
        calls.push_back(visible ? "visible 1" : "visible 0");
    }
    bool isProbeDefined() const override { return defined; }
};

class EventLog final : public RBProbeCB {
public:
    std::vector<std::string> events;
    void onLoadProbe() override { events.push_back("load"); }
    void onButton(unsigned long id, ButtonsStatus, ButtonsEvents) override
    {
        events.push_back("button " + std::to_string(id));
    }
    void onChangeProbe() override { events.push_back("change"); }
    void onNoProbe() override { events.push_back("noProbe"); }
    void onLowBattery(unsigned long id, unsigned short level) override
    {
        events.push_back("battery " + std::to_string(id) + " " + std::to_string(level));
    }
};

// The model with its stylus data file operations in reach.
class OpenRBProbe : public RBProbe {
public:
    using RBProbe::fileProbeStoredData;
    using RBProbe::isProbeKnown;
    using RBProbe::loadProbeFromDisk;
    using RBProbe::removeProbeFromDisk;
    using RBProbe::saveProbeToDisk;
};

inline ButtonsStatus buttonsUp()
{
    return ButtonsStatus{{1, 1, 1}};
}

inline ButtonsEvents clicked()
{
    return ButtonsEvents{{1, 0, 0}};
}

// A stylus data text as the serialization library writes it.
struct SpdTarget {
    std::string size, x, y, z;
    std::vector<std::string> normal;  // none when empty
    std::string angle;                // none when empty
};

inline SpdTarget spdTarget(std::string size, std::string x, std::string y, std::string z,
                           std::vector<std::string> normal = {}, std::string angle = "")
{
    return SpdTarget{size, x, y, z, normal, angle};
}

inline std::string triple(const char* name, const std::string& x, const std::string& y,
                          const std::string& z, int count = 3)
{
    std::ostringstream os;
    os << "<" << name << ">\n\t<count>" << count << "</count>\n\t<item>" << x
       << "</item>\n\t<item>" << y << "</item>\n\t<item>" << z << "</item>\n";
    if (count > 3) os << "\t<item>0</item>\n";
    os << "</" << name << ">\n";
    return os.str();
}

inline std::string spdText(const std::string& checksum, const std::string& id,
                           const std::vector<SpdTarget>& targets, const std::string& dir,
                           const std::string& mask, int dirCount = 3)
{
    std::ostringstream os;
    os << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
          "<!DOCTYPE boost_serialization>\n"
          "<boost_serialization signature=\"serialization::archive\" version=\"18\">\n"
       << "<Data_Checksum>" << checksum << "</Data_Checksum>\n"
       << "<Data_RB_Id>" << id << "</Data_RB_Id>\n"
       << "<Data_RB_TargetCount>" << targets.size() << "</Data_RB_TargetCount>\n";
    for (const SpdTarget& t : targets) {
        os << "<Data_RB_TargetSize>" << t.size << "</Data_RB_TargetSize>\n"
           << triple("Data_RB_TargetPos", t.x, t.y, t.z)
           << "<Data_RB_TargetHasNormal>" << !t.normal.empty() << "</Data_RB_TargetHasNormal>\n"
           << "<Data_RB_TargetHasAngle>" << !t.angle.empty() << "</Data_RB_TargetHasAngle>\n";
        if (!t.normal.empty()) os << triple("Data_RB_TargetNormal", t.normal[0], t.normal[1], t.normal[2]);
        if (!t.angle.empty()) os << "<Data_RB_TargetAngle>" << t.angle << "</Data_RB_TargetAngle>\n";
    }
    os << triple("Data_RB_Dir", dir, "0", "1", dirCount) << "<Data_Target_Mask_Thickness>" << mask
       << "</Data_Target_Mask_Thickness>\n</boost_serialization>\n\n";
    return os.str();
}

}  // namespace probetest
