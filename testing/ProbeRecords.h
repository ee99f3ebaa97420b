#pragma once

// Probe data records built from a short description, for the probe library
// and the probe devices, and a receiver that records a probe data coder's
// outcomes in order.

#include <array>
#include <initializer_list>
#include <list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bodies/stiffset/Stiffset.h"
#include "devices/probe/ProbeData.h"
#include "devices/probe/ProbeDataCoder.h"

namespace testsupport {

struct ProbeTarget {
    double size, x, y, z;
    std::optional<std::array<double, 3>> normal = std::nullopt;
    std::optional<double> angle = std::nullopt;  // needs a normal, or angleOnly
    bool angleOnly = false;                      // the normal is dropped after the angle is set
};

// Targets get the ids given (from 0 when empty).
inline ProbeData probeRecord(const std::string& id, const std::vector<ProbeTarget>& targets,
                             std::array<double, 3> dir = {0, 0, 0}, unsigned short mask = 0,
                             unsigned int checksum = 0, std::vector<int> ids = {})
{
    Rb::Stiffset rb(id);
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const ProbeTarget& t = targets[i];
        const int tid = ids.empty() ? static_cast<int>(i) : ids[i];
        if (t.normal)
            rb.insertTarget(tid, t.x, t.y, t.z, (*t.normal)[0], (*t.normal)[1], (*t.normal)[2]);
        else if (t.angleOnly)
            rb.insertTarget(tid, t.x, t.y, t.z, 0, 0, 1);
        else
            rb.insertTarget(tid, t.x, t.y, t.z);
        rb.setTargetSize(tid, t.size);
        if (t.angle) rb.setAngleTarget(tid, *t.angle);
        if (t.angleOnly) rb.clearNormal(tid);
    }
    ProbeData data;
    data.setStiffset(rb);
    data.setDefaultDir(dir[0], dir[1], dir[2]);
    data.setMaskThickness(mask);
    data.setChecksum(checksum);
    return data;
}

// The targets of a record in id order, as ProbeTarget values.
inline std::vector<std::pair<int, ProbeTarget>> probeTargets(const ProbeData& data)
{
    const Rb::Stiffset& rb = data.getStiffset();
    std::list<int> ids;
    rb.getTargetsList(ids);
    std::vector<std::pair<int, ProbeTarget>> out;
    for (const int id : ids) {
        ProbeTarget t{rb.getTargetSize(id), 0, 0, 0};
        rb.getTargetPosition(id, t.x, t.y, t.z);
        if (rb.hasNormal(id)) {
            std::array<double, 3> n;
            rb.getTargetNormal(id, n[0], n[1], n[2]);
            t.normal = n;
        }
        if (rb.hasAngle(id)) t.angle = rb.getAngleTarget(id);
        out.emplace_back(id, t);
    }
    return out;
}

// Each outcome in order: 'c' onChecksumRed, 'a' onAllRed, 's' onSaved with
// its ok; 'e' onError (ok true).
struct ProbeCoderResults : ProbeDataCoderCB {
    std::vector<std::pair<char, bool>> events;
    void onChecksumRed(bool ok) override { events.emplace_back('c', ok); }
    void onAllRed(bool ok) override { events.emplace_back('a', ok); }
    void onSaved(bool ok) override { events.emplace_back('s', ok); }
    void onError() override { events.emplace_back('e', true); }
};

}  // namespace testsupport
