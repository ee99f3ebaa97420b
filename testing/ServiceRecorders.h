/*
 * Each recorder struct takes the callbacks of one service interface and passes the callback's name
 * and arguments to add, which it inherits from CallLog. Arguments that are lists or rigid bodies
 * are first flattened to one string by the helper functions, so a test can compare a whole event
 * as text. The flattening happens inside the callback, so the text shows the lists and the body as
 * they were at that moment.
 */
#pragma once

// Recorders of the data services' events (settings, tip database, rigid-body
// database) as texts, for the coders' and the server side's tests.

#include <list>
#include <sstream>
#include <string>

#include "bodies/stiffset/Stiffset.h"
#include "comm/doortalk/ProbeTipProperties.h"
#include "comm/doortalk/SettingsToUCB.h"
#include "comm/doortalk/StiffsetDBToUCB.h"
#include "comm/doortalk/TipDBToUCB.h"
#include "testing/DoorTalkTestSupport.h"

namespace testsupport {

// Keeps the list's order, so the same texts in another order give a different result; an empty
// list gives "{}".
inline std::string joinTexts(const std::list<std::string>& texts)
{
    std::string out = "{";
    // A length above 1 means that something already follows the brace, so a space is due: "a", "b"
    // becomes "{a b}". An empty text at the front adds no length, so "", "a" gives "{a}".
    for (const auto& t : texts) out += (out.size() > 1 ? " " : "") + t;
    return out + "}";
}

inline std::string joinTips(const std::list<ProbeTipProperties>& tips)
{
    std::ostringstream os;
    os << std::boolalpha << "{";
    // The first tip is recognised by its address, not its value, so a later tip with equal fields
    // still gets its "; ". front() is reached only from within the loop, hence never on an empty
    // list.
    for (const auto& t : tips)
        os << (&t == &tips.front() ? "" : "; ") << t.name << " " << t.diameter << " " << t.bent
           << " " << t.calibration;
    os << "}";
    return os.str();
}

// A rigid body as its own getters tell it: "id: t[N][A] x y z [i j k] [a]; ...".
inline std::string describeRb(const Rb::Stiffset& rb)
{
    // Numbers are written with the stream's default six significant digits, so smaller differences
    // between two bodies don't show in the text.
    std::ostringstream os;
    os << rb.getId() << ":";
    std::list<int> ids;
    rb.getTargetsList(ids);
    for (int id : ids) {
        // A target 3 with both a normal and an angle starts " 3NA", one with neither " 3". A body
        // without targets leaves just "id:".
        os << " " << id << (rb.hasNormal(id) ? "N" : "") << (rb.hasAngle(id) ? "A" : "");
        // Holds the position in the first three places and, for a target with a normal, the normal
        // in the next three.
        double v[7];
        if (rb.hasNormal(id)) {
            rb.getTarget(id, v[0], v[1], v[2], v[3], v[4], v[5]);
            for (int i = 0; i < 6; ++i) os << " " << v[i];
        } else {
            rb.getTargetPosition(id, v[0], v[1], v[2]);
            for (int i = 0; i < 3; ++i) os << " " << v[i];
        }
        if (rb.hasAngle(id)) os << " " << rb.getAngleTarget(id);
        os << ";";
    }
    return os.str();
}

// Both onModified overloads are logged under the same name; the number of arguments tells them
// apart.
struct SettingsEventLog : oisa::SettingsToUCB, CallLog {
    void onModified(OAData::SettingTypes g, bool m) override { add("onModified", g, m); }
    void onModified(bool s) override { add("onModified", s); }
    void onScaleBarList(std::list<std::string>& a, std::list<std::string>& b) override
    {
        add("onScaleBarList", joinTexts(a), joinTexts(b));
    }
    void onTrajectoryList(std::list<std::string>& t) override
    {
        add("onTrajectoryList", joinTexts(t));
    }
    void onSettings(OAData::SettingTypes g, std::string t) override { add("onSettings", g, t); }
    void onSaved(bool r) override { add("onSaved", r); }
};

struct TipEventLog : oisa::TipDBToUCB, CallLog {
    void onTipList(std::list<ProbeTipProperties>& l) override { add("onTipList", joinTips(l)); }
    void onTipListCal(std::list<ProbeTipProperties>& l) override
    {
        add("onTipListCal", joinTips(l));
    }
    void onTipError() override { add("onTipError"); }
    void onTipAdded(const std::string& n, bool r) override { add("onTipAdded", n, r); }
    void onTipDeleted(const std::string& n, bool r) override { add("onTipDeleted", n, r); }
    void onTipModified(const std::string& n, bool r) override { add("onTipModified", n, r); }
    void onTipActivated(const std::string& n, double d, bool c, bool a) override
    {
        add("onTipActivated", n, d, c, a);
    }
    void onTipInfo(const std::string& n, double d, bool c) override { add("onTipInfo", n, d, c); }
};

struct DBEventLog : oisa::StiffsetDBToUCB, CallLog {
    void onStiffsetList(std::list<std::string>& ids, std::list<unsigned>& counts) override
    {
        std::ostringstream os;
        // Walks the counts in step with the ids, so there must be at least as many counts as ids.
        // Ids A, B with counts 4, 6 give "A=4;B=6;", and empty lists give an empty text.
        auto c = counts.begin();
        for (const auto& id : ids) os << id << "=" << *c++ << ";";
        add("onStiffsetList", os.str());
    }
    void onStiffsetError(OAData::DBResult r) override { add("onStiffsetError", r); }
    void onStiffsetCopied(const std::string& i, unsigned n, OAData::DBResult r, bool m) override
    {
        add("onStiffsetCopied", i, n, r, m);
    }
    void onStiffsetDeleted(const std::string& i, OAData::DBResult r) override
    {
        add("onStiffsetDeleted", i, r);
    }
    void onStiffsetModified(const std::string& i, unsigned n, OAData::DBResult r) override
    {
        add("onStiffsetModified", i, n, r);
    }
    void onStiffsetExported(const std::string& i, OAData::DBResult r) override
    {
        add("onStiffsetExported", i, r);
    }
    void onStiffsetInfo(const std::string& i, const Rb::Stiffset& rb) override
    {
        add("onStiffsetInfo", i, describeRb(rb));
    }
};

}  // namespace testsupport
