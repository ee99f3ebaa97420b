/*
 * Keeps a body's targets in four parallel arrays indexed by slot, with a map from id to slot as
 * the only way in. Insertions pass checkNew and then takeSlot, while reads and updates resolve the
 * id through slotOf, which throws with the caller's suffix as message. takeSlot, clearTargets and
 * pack resize the arrays together, so one slot number is valid in all four. Removal only empties a
 * slot and queues it for reuse; pack closes the gaps and renumbers. Mutators bump the change stamp
 * first, so data derived from an earlier state can be recognised as old.
 */
#include "bodies/stiffset/Stiffset.h"

#include <algorithm>
#include <atomic>
#include <typeinfo>

#include "bodies/stiffset/StiffsetError.h"
#include "library/processing/math/Vector.h"

namespace Rb {

namespace {

std::string idText(int id, const char* suffix)
{
    return std::to_string(id) + suffix;
}

}  // namespace

// The first stamp is 1. Relaxed order is enough, because callers need only distinct numbers and
// the counter orders no other memory.
uint64_t ChangeStamp::next()
{
    static std::atomic<uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

Stiffset::Stiffset() = default;

Stiffset::Stiffset(const std::string& id) : _sId(id) {}

Stiffset::Stiffset(const Stiffset& other) = default;

// Every member is a value: a plain member-wise copy is the deep copy.
Stiffset& Stiffset::operator=(const Stiffset& other) = default;

Stiffset::~Stiffset() = default;

void Stiffset::setNbMinTargets(unsigned int n)
{
    // The stamp moves before the check, so a refused value also gives a new stamp; a reader
    // comparing stamps then takes the body as changed.
    _stamp.bump();
    if (n < 3) STIFFSET_THROW(" Nb. targets to detect < 3  !!!");
    _uNbMinTargets = n;
}

void Stiffset::setPose(double a, double b, double c, double x, double y, double z)
{
    _stamp.bump();
    _vPose = {a, b, c, x, y, z};
}

void Stiffset::getPose(double& a, double& b, double& c, double& x, double& y, double& z) const
{
    a = _vPose[0];
    b = _vPose[1];
    c = _vPose[2];
    x = _vPose[3];
    y = _vPose[4];
    z = _vPose[5];
}

std::string Stiffset::getClassName() const
{
    return typeid(*this).name();
}

int Stiffset::slotOf(int id, const char* suffix) const
{
    const auto it = _mTargetSlots.find(id);
    if (it == _mTargetSlots.end()) STIFFSET_THROW(idText(id, suffix));
    return it->second;
}

void Stiffset::checkNew(int id) const
{
    if (_mTargetSlots.count(id)) STIFFSET_THROW(idText(id, " exist!"));
}

// The id must have passed checkNew: an id already in the map would be pointed at the new slot and
// its old one would be neither used nor free. With slots 1 and then 3 freed, the next two
// insertions take 3 and then 1; later ones append to all four arrays.
int Stiffset::takeSlot(int id, const Triple& position, const std::optional<Triple>& normal)
{
    int slot;
    if (!_dqFreeSlots.empty()) {
        // A reused slot keeps the size and angle its removal left.
        slot = _dqFreeSlots.back();
        _dqFreeSlots.pop_back();
        _vPositions[slot] = position;
        // Without a new normal nothing needs resetting, since clearTarget emptied the slot's
        // normal when it freed it.
        if (normal) _vNormals[slot] = normal;
    } else {
        slot = static_cast<int>(_vPositions.size());
        _vPositions.push_back(position);
        _vNormals.push_back(normal);
        _vAngles.push_back(kNoAngle);
        _vSizes.push_back(_dDefaultTargetsSize);
    }
    _mTargetSlots[id] = slot;
    ++_nNbTargets;
    return slot;
}

void Stiffset::insertTarget(int id, double x, double y, double z)
{
    _stamp.bump();
    checkNew(id);
    takeSlot(id, {x, y, z}, std::nullopt);
}

void Stiffset::insertTarget(int id, double x, double y, double z, double i, double j, double k)
{
    _stamp.bump();
    checkNew(id);
    takeSlot(id, {x, y, z}, Triple{i, j, k});
}

void Stiffset::insertTarget(int id, double x, double y, double z, double i, double j, double k,
                            double angle)
{
    checkNew(id);
    insertTarget(id, x, y, z, i, j, k);
    // The angle comes after the insertion because setAngleTarget refuses a target whose normal is
    // not stored yet.
    setAngleTarget(id, angle);
}

void Stiffset::updateTargetPosition(int id, double x, double y, double z)
{
    _stamp.bump();
    _vPositions[slotOf(id, " wrong target id.!")] = Triple{x, y, z};
}

void Stiffset::updateTargetNormal(int id, double i, double j, double k)
{
    _stamp.bump();
    _vNormals[slotOf(id, " wrong target id.!")] = Triple{i, j, k};
}

void Stiffset::updateTarget(int id, double x, double y, double z, double i, double j, double k)
{
    _stamp.bump();
    const int slot = slotOf(id, " wrong target id!");
    _vPositions[slot] = Triple{x, y, z};
    _vNormals[slot] = Triple{i, j, k};
}

void Stiffset::updateTarget(int id, double x, double y, double z, double i, double j, double k,
                            double angle)
{
    slotOf(id, " wrong target id.!");
    updateTarget(id, x, y, z, i, j, k);
    setAngleTarget(id, angle);
}

void Stiffset::setAngleTarget(int id, double angle)
{
    _stamp.bump();
    const int slot = slotOf(id, " wrong target id!");
    if (!_vNormals[slot]) STIFFSET_THROW(idText(id, " has no normal!"));
    _vAngles[slot] = angle;
}

void Stiffset::setTargetSize(int id, double size)
{
    _stamp.bump();
    _vSizes[slotOf(id, " wrong target id!")] = size;
}

void Stiffset::clearNormal(int id)
{
    _stamp.bump();
    _vNormals[slotOf(id, " wrong target id. !")].reset();
}

void Stiffset::clearAngle(int id)
{
    _stamp.bump();
    _vAngles[slotOf(id, " wrong target id. !")] = kNoAngle;
}

void Stiffset::clearTarget(int id)
{
    _stamp.bump();
    const int slot = slotOf(id, " wrong target id.!");
    _vPositions[slot].reset();
    _vNormals[slot].reset();
    // The arrays keep their length, so the slot numbers of the other targets stay valid.
    _dqFreeSlots.push_back(slot);
    _mTargetSlots.erase(id);
    _vAngles[slot] = kNoAngle;
    _vSizes[slot] = _dDefaultTargetsSize;
    --_nNbTargets;
    const auto it = std::find(_lTargetsToDetect.begin(), _lTargetsToDetect.end(), id);
    if (it != _lTargetsToDetect.end()) _lTargetsToDetect.erase(it);
}

void Stiffset::renameTarget(int oldId, int newId)
{
    _stamp.bump();
    const int slot = slotOf(oldId, " wrong atrget id.!");
    // Both ids are checked before the map changes, so a refusal leaves the target under its old
    // id. Renaming a target to its own id is refused too, as that id exists.
    checkNew(newId);
    _mTargetSlots.erase(oldId);
    _mTargetSlots[newId] = slot;
    const auto it = std::find(_lTargetsToDetect.begin(), _lTargetsToDetect.end(), oldId);
    if (it != _lTargetsToDetect.end()) {
        _lTargetsToDetect.erase(it);
        // The new id goes to the end of the list and does not take the old one's place.
        _lTargetsToDetect.push_back(newId);
    }
}

void Stiffset::clearTargets()
{
    _stamp.bump();
    _mTargetSlots.clear();
    _vPositions.clear();
    _vNormals.clear();
    _vAngles.clear();
    _vSizes.clear();
    _lTargetsToDetect.clear();
    // The free slots must go with the arrays: a number left here would make takeSlot write into an
    // array that no longer has that slot.
    _dqFreeSlots.clear();
    _nNbTargets = 0;
    _dDefaultTargetsSize = 6.0;
    _uNbMinTargets = 3;
}

bool Stiffset::testTargetExistence(int id) const
{
    return _mTargetSlots.count(id) != 0;
}

bool Stiffset::hasNormal(int id) const
{
    return _vNormals[slotOf(id, " wrong target id. !")].has_value();
}

bool Stiffset::hasAngle(int id) const
{
    // The comparison is exact, so an angle set to kNoAngle itself counts as no angle.
    return _vAngles[slotOf(id, " wrong target id. !")] != kNoAngle;
}

double Stiffset::getAngleTarget(int id) const
{
    return _vAngles[slotOf(id, " wrong target id!")];
}

double Stiffset::getTargetSize(int id) const
{
    return _vSizes[slotOf(id, " wrong target id!")];
}

void Stiffset::getTargetPosition(int id, double& x, double& y, double& z) const
{
    const Triple p = positionOf(id);
    x = p[0];
    y = p[1];
    z = p[2];
}

Stiffset::Triple Stiffset::positionOf(int id) const
{
    const auto& p = _vPositions[slotOf(id, " wrong target id. !")];
    if (!p) STIFFSET_THROW(idText(id, " has no coords. !"));
    return *p;
}

void Stiffset::getTargetNormal(int id, double& i, double& j, double& k) const
{
    const auto& n = _vNormals[slotOf(id, " wrong target id. !")];
    if (!n) STIFFSET_THROW(idText(id, " has no normal !"));
    i = (*n)[0];
    j = (*n)[1];
    k = (*n)[2];
}

void Stiffset::getTarget(int id, double& x, double& y, double& z, double& i, double& j,
                         double& k) const
{
    const int slot = slotOf(id, " wrong target id. !");
    const auto& p = _vPositions[slot];
    if (!p) STIFFSET_THROW(idText(id, " has no coords. !"));
    const auto& n = _vNormals[slot];
    if (!n) STIFFSET_THROW(idText(id, " has no normal !"));
    // The outputs are written only after both checks, so a throw leaves the caller's variables as
    // they were.
    x = (*p)[0];
    y = (*p)[1];
    z = (*p)[2];
    i = (*n)[0];
    j = (*n)[1];
    k = (*n)[2];
}

void Stiffset::getTarget(int id, double& x, double& y, double& z, double& i, double& j, double& k,
                         double& angle) const
{
    getTarget(id, x, y, z, i, j, k);
    // The call above has already refused an unknown id, so at() finds the entry.
    angle = _vAngles[_mTargetSlots.at(id)];
}

void Stiffset::getTargetsList(std::list<int>& ids) const
{
    ids.clear();
    for (const auto& entry : _mTargetSlots) ids.push_back(entry.first);
}

void Stiffset::setListTargetsToDetect(const std::list<int>& ids)
{
    _stamp.bump();
    // Checked in full first, so that a refused list leaves the old one.
    for (int id : ids)
        if (!testTargetExistence(id)) STIFFSET_THROW(idText(id, " wrong target id.!"));
    _lTargetsToDetect = ids;
    // The minimum only rises here: from 3, a list of five ids makes it 5, and a later list of two
    // leaves it at 5.
    if (ids.size() > _uNbMinTargets) _uNbMinTargets = static_cast<uint32_t>(ids.size());
}

void Stiffset::getListTargetsToDetect(std::list<int>& ids) const
{
    ids = _lTargetsToDetect;
}

bool Stiffset::belongsToListTargetsToDetect(int id) const
{
    slotOf(id, " wrong target id.!");
    return std::find(_lTargetsToDetect.begin(), _lTargetsToDetect.end(), id) !=
           _lTargetsToDetect.end();
}

// d = b - a, t = ((p - a).d) / (d.d): |p - (a + t d)|.
double Stiffset::computePointLineDistance(Vector p, Vector a, Vector b) const
{
    // The points a and b must differ, since equal ones make d.d zero and t a division by zero. For
    // a = (0,0,0), b = (2,0,0), p = (1,3,0), t is 2 / 4 = 0.5, the foot is (1,0,0) and the
    // distance 3.
    const Vector d = b - a;
    const double t = (p - a).dot(d) / d.dot(d);
    return (p - (a + t * d)).length();
}

void Stiffset::pack()
{
    _stamp.bump();
    std::vector<int> freeSlots(_dqFreeSlots.begin(), _dqFreeSlots.end());
    _dqFreeSlots.clear();
    // Freed slots are queued in order of removal; the single pass below needs them ascending. With
    // five slots and 3 and 1 free, slots 0, 2 and 4 become 0, 1 and 2, and kept ends at 3.
    std::sort(freeSlots.begin(), freeSlots.end());
    if (freeSlots.empty()) return;
    // New index of every slot that stays: its index less the free slots below it.
    std::vector<int> moved(_vPositions.size(), -1);
    std::size_t below = 0;
    std::size_t kept = 0;
    for (std::size_t slot = 0; slot < _vPositions.size(); ++slot) {
        if (below < freeSlots.size() && freeSlots[below] == static_cast<int>(slot)) {
            ++below;
            continue;
        }
        moved[slot] = static_cast<int>(kept);
        // Copying within the same array works because kept never exceeds slot: an entry is
        // overwritten only after it was moved or skipped as free.
        _vPositions[kept] = _vPositions[slot];
        _vNormals[kept] = _vNormals[slot];
        _vAngles[kept] = _vAngles[slot];
        _vSizes[kept] = _vSizes[slot];
        ++kept;
    }
    _vPositions.resize(kept);
    _vNormals.resize(kept);
    _vAngles.resize(kept);
    _vSizes.resize(kept);
    // A slot in the map is not among the free ones, so its entry in moved is a real index and not
    // -1.
    for (auto& entry : _mTargetSlots) entry.second = moved[entry.second];
}

}  // namespace Rb
