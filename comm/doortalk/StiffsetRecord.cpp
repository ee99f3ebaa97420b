#include "comm/doortalk/StiffsetRecord.h"

#include <list>

#include "bodies/stiffset/Stiffset.h"
#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

namespace {

// Checks that a field remains before each read of the record.
class RecordFields {
public:
    explicit RecordFields(ArgReader& args) : _args(args) {}
    void need() const
    {
        if (_args.remaining() == 0) DOORTALK_THROW("rigid-body record truncated");
    }
    std::string text() { return need(), _args.readText(); }
    int integer() { return need(), _args.readInt(); }
    bool flag() { return need(), _args.readBool(); }
    double number() { return need(), _args.readDouble(); }

private:
    ArgReader& _args;
};

}  // namespace

void addStiffsetRecord(oadi::StPacket& packet, const Rb::Stiffset& rb)
{
    packet.addArg(rb.getId());
    packet.addArg(rb.getNbTargets());
    std::list<int> ids;
    rb.getTargetsList(ids);
    for (int id : ids) {
        const bool normal = rb.hasNormal(id);
        const bool angle = rb.hasAngle(id);
        packet.addArg(id);
        packet.addArg(normal);
        packet.addArg(angle);
        double v[7] = {0, 0, 0, 0, 0, 0, 0};
        if (!normal) {
            rb.getTargetPosition(id, v[0], v[1], v[2]);
            if (angle) v[6] = rb.getAngleTarget(id);
        } else if (angle) {
            rb.getTarget(id, v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
        } else {
            rb.getTarget(id, v[0], v[1], v[2], v[3], v[4], v[5]);
        }
        for (int i = 0; i < 3; ++i) packet.addArg(v[i], 5);
        if (normal)
            for (int i = 3; i < 6; ++i) packet.addArg(v[i], 5);
        if (angle) packet.addArg(v[6], 5);
    }
}

void readStiffsetRecord(ArgReader& args, Rb::Stiffset& rb)
{
    RecordFields fields(args);
    rb.setId(fields.text());
    rb.clearTargets();
    const int n = fields.integer();
    for (int t = 0; t < n; ++t) {
        const int id = fields.integer();
        const bool normal = fields.flag();
        const bool angle = fields.flag();
        double p[3], d[3] = {0, 0, 0}, a = 0.0;
        for (double& v : p) v = fields.number();
        if (normal)
            for (double& v : d) v = fields.number();
        if (angle) a = fields.number();
        if (!normal) {
            rb.insertTarget(id, p[0], p[1], p[2]);
            if (angle) rb.setAngleTarget(id, a);
        } else if (angle) {
            rb.insertTarget(id, p[0], p[1], p[2], d[0], d[1], d[2], a);
        } else {
            rb.insertTarget(id, p[0], p[1], p[2], d[0], d[1], d[2]);
        }
    }
    if (args.remaining() != 0) DOORTALK_THROW("pLArgs->size() == record size");
}

}  // namespace oisa
