/*
 * Owns the objects of a bundle in lists and answers queries by identifier or by link from hash
 * tables kept in step with those lists. A creation method builds an object, sets its identifiers
 * and links, and hands it to addObject, which appends it to a list and files a slot for it under
 * keys derived from its current state. When a held object changes, keyChanged takes its slot out
 * under the old keys and files it again under the new ones. Removal works from dependants towards
 * the object itself, because links are plain pointers. Saving validates all links before writing;
 * restoring adds the records first and validates afterwards.
 */
#include "bundle/adjuststore/Container.h"

#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "bundle/adjuststore/AdjustStoreError.h"
#include "bundle/adjuststore/ArchiveReader.h"
#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/Factory.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/Object3D.h"
#include "bundle/adjuststore/Observation.h"
#include "bundle/adjuststore/RigidTx.h"
#include "bundle/adjuststore/SensorTx.h"
#include "platform/win/SafeSave.h"
#include "support/objstream/Engine.h"

namespace bdl {

namespace {

// Stored in the slot at insertion, so that filing and removal can switch and use static_cast
// without repeating the dynamic casts. Other marks parameters without an identity rule: they sit
// in a list but in none of the key tables.
enum class Kind { Observation, Frame, Object, Sensor, Rigid, Camera, Other };

// Type tests in the order of the identity rules.
Kind kindOf(const Parameter* p)
{
    // The first match wins, and findParam tests in the same order, so both apply the same identity
    // rule to an object.
    if (dynamic_cast<const Observation*>(p)) return Kind::Observation;
    if (dynamic_cast<const FrameTx*>(p)) return Kind::Frame;
    if (dynamic_cast<const Object3D*>(p)) return Kind::Object;
    if (dynamic_cast<const SensorTx*>(p)) return Kind::Sensor;
    if (dynamic_cast<const RigidTx*>(p)) return Kind::Rigid;
    if (dynamic_cast<const Camera*>(p)) return Kind::Camera;
    return Kind::Other;
}

// Parts of the identity keys: length-prefixed texts and pointer values, so
// that no two different identities share a key.
std::string text(const std::string& s)
{
    // The length prefix marks where each text ends: "ab" and "c" give "2:ab1:c", while "a" and
    // "bc" give "1:a2:bc".
    return std::to_string(s.size()) + ':' + s;
}

std::string address(const void* p)
{
    // The closing separator keeps neighbouring addresses apart: 12 and 3 give "12;3;", 1 and 23
    // give "1;23;".
    return std::to_string(reinterpret_cast<std::uintptr_t>(p)) + ';';
}

std::string cameraKey(const std::string& camId, const std::string& sensorId)
{
    // The leading letter separates the kinds within the one identity table. Camera "7" of sensor
    // "A" becomes "C1:71:A", and the rigid transformation with the same identifiers "R1:71:A".
    return "C" + text(camId) + text(sensorId);
}

std::string rigidKey(const std::string& camId, const std::string& sensorId)
{
    return "R" + text(camId) + text(sensorId);
}

std::string sensorKey(const std::string& poseId, const std::string& sensorId)
{
    return "S" + text(poseId) + text(sensorId);
}

std::string frameKey(const SensorTx* sensorTx, const Camera* camera)
{
    // A frame is identified by the objects it links to, not by their identifiers. Renaming its
    // camera leaves this key valid; linking it to another camera does not.
    return "F" + address(sensorTx) + address(camera);
}

std::string objectKey(const std::string& type, const std::string& id)
{
    // The class name is part of the identity, so objects of two types may carry the same
    // identifier.
    return "O" + text(type) + text(id);
}

std::string observationKey(const std::string& type, const FrameTx* frame, const Object3D* object)
{
    // The type is the class name of the observation itself, that is "Obs" followed by the class
    // name of the object when createObservation made it.
    return "B" + text(type) + address(frame) + address(object);
}

[[noreturn]] void throwDuplicate(const std::string& type)
{
    BDL_THROW("An object of type " + type +
              " to be inserted already presents in container, can't insert");
}

}  // namespace

// Look-up tables over the held objects. Each slot records the keys it was
// filed under, so that it can be taken out again after its object changed.
struct Container::Index {
    // One per held object. The keys in here must stay exactly those it is filed under; change them
    // only between unfile and file.
    struct Slot {
        // Not an owner: the shared reference in the list keeps the object alive.
        Parameter* object = nullptr;
        MapParams* map = nullptr;
        // Class name at insertion and key of the list within its map. It is never recomputed, so
        // removal finds the right list.
        std::string listKey;
        // Iterators of std::list survive insertions and removals of other elements, so an object
        // is erased without searching for it.
        ParamList::iterator it;
        // Stands for the position in the list; refiling keeps it, so a changed object does not
        // move in query results.
        uint64_t seq = 0;
        Kind kind = Kind::Other;
        // Empty for Kind::Other, which file and unfile take as "no identity entry".
        std::string ident;
        // The meaning depends on the kind. Null is an ordinary key here: an observation without a
        // frame is filed under the null pointer.
        const Parameter* links[3] = {nullptr, nullptr, nullptr};
        // Set for cameras and sensor transformations only.
        std::string sensorId;
    };
    // Map key order, then list order (lists only ever grow at their end).
    struct Order {
        // Sequence numbers are unique within an index, so distinct slots never compare equal and
        // none is dropped from a set. Both compared fields stay fixed while a slot is filed, as
        // the set requires.
        bool operator()(const Slot* a, const Slot* b) const
        {
            if (a->listKey != b->listKey) return a->listKey < b->listKey;
            return a->seq < b->seq;
        }
    };
    using SlotSet = std::set<const Slot*, Order>;
    // A key is present only while its set has members; first and countNbSensor rely on this.
    template <class Key>
    using Table = std::unordered_map<Key, SlotSet>;

    // The tables point at the slots in here. References to elements of an unordered_map survive
    // rehashing, so those pointers hold until the slot itself is erased.
    std::unordered_map<const Parameter*, Slot> slots;
    // Can hold several slots under one key, as restored objects are added without the identity
    // check and held objects can change their identifiers.
    Table<std::string> byIdent;
    // Observations by object, frame, camera (links[0..2]); frames by camera,
    // sensor transformation, rigid transformation (links[0..2]).
    Table<const Parameter*> observationsBy[3];
    Table<const Parameter*> framesBy[3];
    Table<std::string> camerasBySensor;
    Table<std::string> posesBySensor;
    // Numbers are not reused after a removal; they restart at zero only with the new index that
    // clear makes.
    uint64_t nextSeq = 0;

    static void add(Table<const Parameter*>& table, const Parameter* key, const Slot* slot)
    {
        table[key].insert(slot);
    }
    static void add(Table<std::string>& table, const std::string& key, const Slot* slot)
    {
        table[key].insert(slot);
    }
    template <class T, class Key>
    static void take(T& table, const Key& key, const Slot* slot)
    {
        // A missing key is accepted and nothing is done.
        const auto found = table.find(key);
        if (found == table.end()) return;
        found->second.erase(slot);
        // Dropping the emptied set keeps the rule that find never returns an empty one.
        if (found->second.empty()) table.erase(found);
    }
    // The result points into the table and may vanish when a slot is taken out. Code that removes
    // objects while walking a result has to copy it first, as remove does with toColl.
    template <class T, class Key>
    static const SlotSet* find(const T& table, const Key& key)
    {
        const auto found = table.find(key);
        return found == table.end() ? nullptr : &found->second;
    }
    static void toColl(const SlotSet* set, ParamsColl& out)
    {
        out.clear();
        if (!set) return;
        for (const auto* slot : *set) out.push_back(slot->object);
    }
    static unsigned int sizeOf(const SlotSet* set)
    {
        return set ? static_cast<unsigned int>(set->size()) : 0;
    }
    Parameter* first(const std::string& ident) const
    {
        const SlotSet* set = find(byIdent, ident);
        // No test for an empty set is needed, since a set exists only with members. Its first
        // element is the earliest in list order when several objects share the identity.
        return set ? (*set->begin())->object : nullptr;
    }

    // Derives the keys from the present state of the object, overwriting the recorded ones. Call
    // it only when the slot is not filed, or the old entries can no longer be found. The object,
    // kind and listKey fields must be set beforehand.
    static void computeKeys(Slot& slot)
    {
        const Parameter* p = slot.object;
        slot.ident.clear();
        slot.sensorId.clear();
        // Everything is reset first, so that fields the kind does not use hold no leftovers.
        for (auto& link : slot.links) link = nullptr;
        switch (slot.kind) {
            case Kind::Observation: {
                const auto* obs = static_cast<const Observation*>(p);
                slot.ident = observationKey(slot.listKey, obs->getFrameTx(), obs->getObject3D());
                slot.links[0] = obs->getObject3D();
                slot.links[1] = obs->getFrameTx();
                slot.links[2] = obs->getCamera();
                break;
            }
            case Kind::Frame: {
                const auto* frame = static_cast<const FrameTx*>(p);
                slot.ident = frameKey(frame->getSensorTx(), frame->getCamera());
                slot.links[0] = frame->getCamera();
                slot.links[1] = frame->getSensorTx();
                slot.links[2] = frame->getRigidTx();
                break;
            }
            case Kind::Object:
                slot.ident = objectKey(p->getClassName(), p->getId());
                break;
            case Kind::Sensor: {
                const auto* pose = static_cast<const SensorTx*>(p);
                slot.ident = sensorKey(pose->getId(), pose->getSensorId());
                slot.sensorId = pose->getSensorId();
                break;
            }
            case Kind::Rigid: {
                const auto* rigid = static_cast<const RigidTx*>(p);
                slot.ident = rigidKey(rigid->getId(), rigid->getSensorId());
                break;
            }
            case Kind::Camera: {
                const auto* camera = static_cast<const Camera*>(p);
                slot.ident = cameraKey(camera->getId(), camera->getSensorId());
                slot.sensorId = camera->getSensorId();
                break;
            }
            case Kind::Other:
                break;
        }
    }

    // Must stay the mirror of unfile: an entry added here and not taken out there would leave a
    // pointer to a destroyed slot.
    void file(const Slot& slot)
    {
        if (!slot.ident.empty()) add(byIdent, slot.ident, &slot);
        if (slot.kind == Kind::Observation)
            for (int i = 0; i < 3; ++i) add(observationsBy[i], slot.links[i], &slot);
        if (slot.kind == Kind::Frame)
            for (int i = 0; i < 3; ++i) add(framesBy[i], slot.links[i], &slot);
        if (slot.kind == Kind::Camera) add(camerasBySensor, slot.sensorId, &slot);
        if (slot.kind == Kind::Sensor) add(posesBySensor, slot.sensorId, &slot);
    }

    // Works from the keys recorded in the slot, not from the object, which may already carry new
    // identifiers or links.
    void unfile(const Slot& slot)
    {
        if (!slot.ident.empty()) take(byIdent, slot.ident, &slot);
        if (slot.kind == Kind::Observation)
            for (int i = 0; i < 3; ++i) take(observationsBy[i], slot.links[i], &slot);
        if (slot.kind == Kind::Frame)
            for (int i = 0; i < 3; ++i) take(framesBy[i], slot.links[i], &slot);
        if (slot.kind == Kind::Camera) take(camerasBySensor, slot.sensorId, &slot);
        if (slot.kind == Kind::Sensor) take(posesBySensor, slot.sensorId, &slot);
    }
};

namespace {

const Container::ParamList* findList(const Container::MapParams& map, const std::string& key)
{
    // Uses find because operator[] would create an empty list, and its type would then show up in
    // getObject3DTypes or getObservationTypes.
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

void appendList(const Container::MapParams& map, ParamsColl& out)
{
    // Appends only; clearing the output is up to the caller.
    for (const auto& entry : map)
        for (const auto& p : entry.second) out.push_back(p.get());
}

unsigned int countMap(const Container::MapParams& map)
{
    std::size_t n = 0;
    for (const auto& entry : map) n += entry.second.size();
    return static_cast<unsigned int>(n);
}

}  // namespace

// Defined here, as is the destructor, because the unique_ptr needs the complete Index type, which
// the header only declares.
Container::Container() : _index(std::make_unique<Index>()) {}

Container::~Container()
{
    // An object can outlive the container through another shared reference; it must not keep a
    // pointer to an observer that is gone.
    for (auto& entry : _index->slots) entry.second.object->_pObserver = nullptr;
}

void Container::clear()
{
    setModified();
    // Done while the lists still hold the objects, since the slots have only plain pointers to
    // them.
    for (auto& entry : _index->slots) entry.second.object->_pObserver = nullptr;
    // The old index goes before the lists, because its slots hold iterators into them.
    _index = std::make_unique<Index>();
    _objects.clear();
    _observations.clear();
    _params.clear();
}

// ---- creation --------------------------------------------------------------

Camera* Container::createCameraAndRigidTx(const std::string& camId, const std::string& sensorId)
{
    // The flag is raised before any check, so a creation that throws also marks the container as
    // modified. The other create methods do the same.
    setModified();
    auto camera = std::make_shared<Camera>();
    auto rigid = std::make_shared<RigidTx>();
    camera->setId(camId);
    camera->setSensorId(sensorId);
    rigid->setId(camId);
    rigid->setSensorId(sensorId);
    // The two refer to each other by plain pointers, so they form no ownership cycle and each is
    // released once its list entry goes.
    camera->setRigidTx(rigid.get());
    rigid->setCamera(camera.get());
    // Both tested before either goes in: the camera may not stay without its
    // transformation.
    if (findParam(camera.get())) throwDuplicate(camera->getClassName());
    if (findParam(rigid.get())) throwDuplicate(rigid->getClassName());
    addObject(camera, true);
    addObject(rigid, true);
    return camera.get();
}

SensorTx* Container::createSensorTx(const std::string& poseId, const std::string& sensorId)
{
    setModified();
    auto pose = std::make_shared<SensorTx>();
    pose->setId(poseId);
    pose->setSensorId(sensorId);
    // Throws when the pose already exists for this sensor; the local reference then releases the
    // new object.
    addObject(pose, true);
    return pose.get();
}

FrameTx* Container::createFrameTx(const std::string& poseId, const std::string& camId,
                                  const std::string& sensorId)
{
    setModified();
    // The links are looked up by identifier, so a created frame points only at objects held here.
    // All three look-ups use the same sensorId, which checkRestoredPairs later demands of restored
    // frames.
    const Camera* camera = getCamera(camId, sensorId);
    if (!camera)
        BDL_THROW("Can't find camera number " + camId + " for sensor " + sensorId +
                  " in container");
    // The rigid transformation carries the identifiers of its camera, as createCameraAndRigidTx
    // sets them.
    const RigidTx* rigid = getRigidTx(camId, sensorId);
    if (!rigid)
        BDL_THROW("Can't find RigidTx number " + camId + " for sensor " + sensorId +
                  " in container");
    const SensorTx* pose = getSensorTx(poseId, sensorId);
    if (!pose)
        BDL_THROW("Can't find SensorTx number " + poseId + " for sensor " + sensorId +
                  " in container");
    auto frame = std::make_shared<FrameTx>();
    // The frame takes the identifier of its pose, so frames of one pose seen by several cameras
    // share it. findParam depends on this when it looks a frame up by identifiers.
    frame->setId(poseId);
    frame->setCamera(camera);
    frame->setRigidTx(rigid);
    frame->setSensorTx(pose);
    addObject(frame, true);
    return frame.get();
}

Object3D* Container::createObject3D(const std::string& type, const std::string& id)
{
    setModified();
    // Held by the unique_ptr until the type is confirmed, so an instance of the wrong class is
    // deleted when the exception leaves.
    std::unique_ptr<Parameter> created(createInstanceOf(type));
    auto* object = dynamic_cast<Object3D*>(created.get());
    if (!object) BDL_THROW("Object of type " + type + " is not an Object3D, can't create it");
    // Ownership moves to the shared reference in the next statement; put nothing that can throw
    // between the two.
    created.release();
    const ParamPtr held(object);
    object->setId(id);
    // The identifier is set before this call because the duplicate test and the keys read it.
    addObject(held, true);
    return object;
}

Observation* Container::createObservation(const std::string& poseId, const std::string& camId,
                                          const std::string& sensorId, const std::string& type,
                                          const std::string& id)
{
    setModified();
    // The type argument names the observed object's class: "X" creates an "ObsX" and links it to
    // an object of class "X".
    const std::string obsType = "Obs" + type;
    std::unique_ptr<Parameter> created(createInstanceOf(obsType));
    auto* obs = dynamic_cast<Observation*>(created.get());
    if (!obs) BDL_THROW("Object of type " + obsType + " is not an Observation, can't create it");
    created.release();
    const ParamPtr held(obs);

    // The look-ups run before anything is added, so a missing object or frame leaves the lists
    // unchanged and "held" releases the new instance.
    const Object3D* object = getObject3D(type, id);
    if (!object)
        BDL_THROW("Can't find Object3D of type " + type + " number " + id + " in container");
    const SensorTx* pose = getSensorTx(poseId, sensorId);
    const Camera* camera = getCamera(camId, sensorId);
    // Without this test a missing pose or camera would be searched as a null address, a key that a
    // frame lacking both links could match.
    const FrameTx* frame = pose && camera ? getFrameTx(pose, camera) : nullptr;
    if (!frame)
        BDL_THROW("Can't find FrameTx number " + poseId + " for camera " + camId + " of sensor " +
                  sensorId + " in container");
    obs->setId(id);
    obs->setObject3D(object);
    obs->setCamera(camera);
    // All links must be in place before addObject, as findParam raises on an observation without a
    // frame or an object.
    obs->setFrameTx(frame);
    addObject(held, true);
    return obs;
}

// ---- look-ups of one object ------------------------------------------------

Camera* Container::getCamera(const std::string& camId, const std::string& sensorId) const
{
    // The static_cast holds because the "C" prefix is used for slots of Kind::Camera only; the
    // other getters rely on their prefixes in the same way.
    return static_cast<Camera*>(_index->first(cameraKey(camId, sensorId)));
}

RigidTx* Container::getRigidTx(const std::string& camId, const std::string& sensorId) const
{
    return static_cast<RigidTx*>(_index->first(rigidKey(camId, sensorId)));
}

SensorTx* Container::getSensorTx(const std::string& poseId, const std::string& sensorId) const
{
    return static_cast<SensorTx*>(_index->first(sensorKey(poseId, sensorId)));
}

FrameTx* Container::getFrameTx(const SensorTx* sensorTx, const Camera* camera) const
{
    return static_cast<FrameTx*>(_index->first(frameKey(sensorTx, camera)));
}

FrameTx* Container::getFrameTx(const std::string& poseId, const std::string& camId,
                               const std::string& sensorId) const
{
    const SensorTx* pose = getSensorTx(poseId, sensorId);
    const Camera* camera = getCamera(camId, sensorId);
    // Goes from identifiers to objects, then searches by their addresses; a missing pose or camera
    // gives null.
    return pose && camera ? getFrameTx(pose, camera) : nullptr;
}

Object3D* Container::getObject3D(const std::string& type, const std::string& id) const
{
    return static_cast<Object3D*>(_index->first(objectKey(type, id)));
}

Observation* Container::getObservation(const FrameTx* frame, const Object3D* object) const
{
    // The class name of the object is needed for the key, so a null object ends the search here.
    if (!object) return nullptr;
    return static_cast<Observation*>(
        _index->first(observationKey("Obs" + object->getClassName(), frame, object)));
}

Observation* Container::getObservation(const std::string& poseId, const std::string& camId,
                                       const std::string& sensorId, const std::string& type,
                                       const std::string& id) const
{
    const Object3D* object = getObject3D(type, id);
    if (!object) return nullptr;
    const FrameTx* frame = getFrameTx(poseId, camId, sensorId);
    return frame ? getObservation(frame, object) : nullptr;
}

// ---- lists -----------------------------------------------------------------

void Container::getObservation(const Object3D* object, ParamsColl& out) const
{
    out.clear();
    const Index::SlotSet* set = Index::find(_index->observationsBy[0], object);
    // A null object gives an empty result, even though observations without an object are filed
    // under the null key.
    if (!set || !object) return;
    const std::string type = "Obs" + object->getClassName();
    for (const auto* slot : *set)
        if (slot->listKey == type) out.push_back(slot->object);
}

void Container::getObservation(const FrameTx* frame, ParamsColl& out) const
{
    Index::toColl(Index::find(_index->observationsBy[1], frame), out);
}

void Container::getObservation(const SensorTx* sensorTx, ParamsColl& out) const
{
    // One observation without a frame anywhere in the container makes this query raise, even if it
    // has nothing to do with the requested pose.
    if (Index::find(_index->observationsBy[1], static_cast<const Parameter*>(nullptr)))
        BDL_THROW("Invalid pointer from Observation to FrameTx");
    out.clear();
    const Index::SlotSet* frames = Index::find(_index->framesBy[1], sensorTx);
    if (!frames) return;
    // Collecting into one ordered set restores list order across frames: with sequence numbers 5
    // and 9 under one frame and 7 under the next, the output runs 5, 7, 9.
    Index::SlotSet merged;
    for (const auto* frame : *frames)
        if (const auto* set = Index::find(_index->observationsBy[1], frame->object))
            merged.insert(set->begin(), set->end());
    Index::toColl(&merged, out);
}

void Container::getObservation(const Camera* camera, ParamsColl& out) const
{
    // Follows the observation's own camera link, not the one of its frame.
    Index::toColl(Index::find(_index->observationsBy[2], camera), out);
}

void Container::getFrameTx(const Camera* camera, ParamsColl& out) const
{
    Index::toColl(Index::find(_index->framesBy[0], camera), out);
}

void Container::getFrameTx(const SensorTx* sensorTx, ParamsColl& out) const
{
    Index::toColl(Index::find(_index->framesBy[1], sensorTx), out);
}

void Container::getCamera(const std::string& sensorId, ParamsColl& out) const
{
    Index::toColl(Index::find(_index->camerasBySensor, sensorId), out);
}

void Container::getSensorTx(const std::string& sensorId, ParamsColl& out) const
{
    Index::toColl(Index::find(_index->posesBySensor, sensorId), out);
}

void Container::getParamsColl(const std::string& type, ParamsColl& out) const
{
    out.clear();
    // The first map that knows the type decides; results from several maps are not combined.
    const ParamList* list = findList(_params, type);
    if (!list) list = findList(_objects, type);
    if (!list) list = findList(_observations, type);
    if (!list) return;
    for (const auto& p : *list) out.push_back(p.get());
}

void Container::getObject3DColl(ParamsColl& out) const
{
    out.clear();
    appendList(_objects, out);
}

void Container::getObservationColl(ParamsColl& out) const
{
    out.clear();
    appendList(_observations, out);
}

// ---- counts ----------------------------------------------------------------

unsigned int Container::countNbCamera(const std::string& sensorId) const
{
    return Index::sizeOf(Index::find(_index->camerasBySensor, sensorId));
}

unsigned int Container::countNbSensorTx(const std::string& sensorId) const
{
    return Index::sizeOf(Index::find(_index->posesBySensor, sensorId));
}

unsigned int Container::countNbObservation(const Object3D* object) const
{
    ParamsColl obs;
    // Counts through the list query, because the table entry may include observations that its
    // type filter leaves out.
    getObservation(object, obs);
    return static_cast<unsigned int>(obs.size());
}

unsigned int Container::countNbObservation(const SensorTx* sensorTx) const
{
    ParamsColl obs;
    // Raises under the same condition as the list query, an observation without a frame.
    getObservation(sensorTx, obs);
    return static_cast<unsigned int>(obs.size());
}

unsigned int Container::countNbObservation(const FrameTx* frame) const
{
    return Index::sizeOf(Index::find(_index->observationsBy[1], frame));
}

unsigned int Container::countNbObservation(const Camera* camera) const
{
    return Index::sizeOf(Index::find(_index->observationsBy[2], camera));
}

unsigned int Container::getNbObject3D() const
{
    return countMap(_objects);
}

unsigned int Container::getNbObservation() const
{
    return countMap(_observations);
}

unsigned int Container::getNbTotObjects() const
{
    return countMap(_objects) + countMap(_observations) + countMap(_params);
}

unsigned int Container::getNbObjects(const std::string& type) const
{
    const ParamList* list = findList(_objects, type);
    if (!list) list = findList(_observations, type);
    if (!list) list = findList(_params, type);
    return list ? static_cast<unsigned int>(list->size()) : 0;
}

unsigned int Container::countNbSensor() const
{
    // Each key is a distinct sensor identifier that at least one camera has. A sensor known only
    // from poses is not counted.
    return static_cast<unsigned int>(_index->camerasBySensor.size());
}

void Container::getSensorIdColl(std::vector<std::string>& ids) const
{
    const ParamList* cameras = findList(_params, Camera::className);
    if (!cameras) return;
    // Starts from what the caller already has, so nothing is repeated: with "A" passed in and
    // cameras of "A", "B" and "B", only "B" is appended, in order of first appearance.
    std::unordered_set<std::string> known(ids.begin(), ids.end());
    for (const auto& p : *cameras) {
        const auto* camera = dynamic_cast<const Camera*>(p.get());
        if (camera && known.insert(camera->getSensorId()).second)
            ids.push_back(camera->getSensorId());
    }
}

void Container::getObject3DTypes(std::vector<std::string>& types) const
{
    // A type appears only while objects of it are held, because removeObject drops emptied lists.
    for (const auto& entry : _objects) types.push_back(entry.first);
}

void Container::getObservationTypes(std::vector<std::string>& types) const
{
    for (const auto& entry : _observations) types.push_back(entry.first);
}

// ---- removal ---------------------------------------------------------------

void Container::requireHeld(const Parameter* p) const
{
    // Reads the class name through p, so p must point to a live object even when it is not held
    // here.
    const std::string& type = p->getClassName();
    // The cast is needed only because getMapParams is not const; the map is just read.
    const MapParams* map = const_cast<Container*>(this)->getMapParams(p);
    if (!findList(*map, type))
        BDL_THROW("Can't find any objets of type " + type + ", can't remove object");
    // Reached when the type is present but this very object is not; the test is by address, not by
    // identity.
    if (!_index->slots.count(p))
        BDL_THROW("Can't find an element of type " + type + " in container, can't remove");
}

void Container::remove(Parameter* p)
{
    setModified();
    requireHeld(p);  // before any change
    // A copy of the query result, since each removal changes the tables it came from.
    ParamsColl dependants;
    switch (_index->slots.at(p).kind) {
        case Kind::Object:
            getObservation(static_cast<const Object3D*>(p), dependants);
            // Nothing depends on an observation, so the plain removal is enough here; frames go
            // through remove to take their observations along.
            for (Parameter* obs : dependants) removeObject(obs);
            break;
        case Kind::Frame:
            getObservation(static_cast<const FrameTx*>(p), dependants);
            for (Parameter* obs : dependants) removeObject(obs);
            break;
        case Kind::Sensor:
            getFrameTx(static_cast<const SensorTx*>(p), dependants);
            for (Parameter* frame : dependants) remove(frame);
            break;
        case Kind::Camera:
        case Kind::Rigid: {
            // A camera and its rigid transformation go together, with every
            // frame and observation that reaches either of them.
            Camera* camera = nullptr;
            RigidTx* rigid = nullptr;
            if (_index->slots.at(p).kind == Kind::Camera) {
                camera = static_cast<Camera*>(p);
                // The partner is found by identifiers, not through the links, which is why the two
                // must keep the same ones.
                rigid = getRigidTx(camera->getId(), camera->getSensorId());
            } else {
                rigid = static_cast<RigidTx*>(p);
                camera = getCamera(rigid->getId(), rigid->getSensorId());
            }
            if (camera) {
                getFrameTx(camera, dependants);
                for (Parameter* frame : dependants) remove(frame);
                // Asked again after the frames are gone, so it yields only observations that link
                // to the camera without going through one of its frames.
                getObservation(camera, dependants);
                for (Parameter* obs : dependants) removeObject(obs);
            }
            if (rigid) {
                // Catches frames that use this rigid transformation but were not reached through
                // the camera. Querying now, after the earlier removals, avoids pointers to frames
                // already released.
                Index::toColl(Index::find(_index->framesBy[2], rigid), dependants);
                for (Parameter* frame : dependants) remove(frame);
            }
            // The other one of the pair, or null if it was not found; p itself is removed at the
            // end.
            Parameter* partner = p == camera ? static_cast<Parameter*>(rigid) : camera;
            if (partner) removeObject(partner);
            break;
        }
        case Kind::Observation:
        case Kind::Other:
            break;
    }
    // Last, because the queries above need the object and its slot.
    removeObject(p);
}

// Removes one object without looking for dependants; the caller must have removed those, or their
// links would point to a released object.
void Container::removeObject(Parameter* p)
{
    requireHeld(p);
    const auto found = _index->slots.find(p);
    Index::Slot& slot = found->second;
    // Before the slot is destroyed, as the tables hold pointers to it.
    _index->unfile(slot);
    // The list may hold the last other reference, and p is still written to after its entry is
    // erased.
    const ParamPtr keep = *slot.it;  // released last
    ParamList& list = (*slot.map)[slot.listKey];
    list.erase(slot.it);
    // An empty list must not stay behind, or its type would still be reported as present.
    if (list.empty()) slot.map->erase(slot.listKey);
    p->_pObserver = nullptr;
    // Comes after the last use of the slot, which supplied the map, the list key and the iterator.
    _index->slots.erase(found);
}

// ---- adding, finding, validating -------------------------------------------

Container::MapParams* Container::getMapParams(const Parameter* p)
{
    // Anything that is neither an observation nor a 3D object goes to the general map, including
    // types without an identity rule.
    if (dynamic_cast<const Observation*>(p)) return &_observations;
    if (dynamic_cast<const Object3D*>(p)) return &_objects;
    return &_params;
}

void Container::addObject(const ParamPtr& object, bool check)
{
    Parameter* p = object.get();
    // The same object is refused twice in every case; the check flag only controls the search for
    // another object with equal identity.
    if (_index->slots.count(p) || (check && findParam(p))) throwDuplicate(p->getClassName());
    MapParams* map = getMapParams(p);
    ParamList& list = (*map)[p->getClassName()];
    list.push_back(object);

    // Creates the slot, whose address the tables will hold.
    Index::Slot& slot = _index->slots[p];
    slot.object = p;
    slot.map = map;
    slot.listKey = p->getClassName();
    // The element just appended.
    slot.it = std::prev(list.end());
    slot.seq = _index->nextSeq++;
    slot.kind = kindOf(p);
    // Needs listKey and kind, set above; an observation's identity key is built from listKey.
    Index::computeKeys(slot);
    _index->file(slot);
    // Set last, once the slot is complete, since a change notification makes keyChanged refile it.
    p->_pObserver = this;
}

void Container::keyChanged(const Parameter& parameter)
{
    const auto found = _index->slots.find(&parameter);
    if (found == _index->slots.end()) return;
    Index::Slot& slot = found->second;
    // The order matters: take out under the old keys, compute, then file. A camera renamed from
    // "1" to "2" leaves its old entry and is found only under "2" afterwards.
    _index->unfile(slot);
    Index::computeKeys(slot);
    _index->file(slot);
}

// Searches by identity, so the result may be another object equal to p, or null. Missing links and
// types without an identity rule raise instead of returning null.
Parameter* Container::findParam(const Parameter* p) const
{
    if (const auto* obs = dynamic_cast<const Observation*>(p)) {
        if (!obs->getFrameTx() || !obs->getObject3D()) BDL_THROW("Invalid Observation Link");
        return getObservation(obs->getFrameTx(), obs->getObject3D());
    }
    if (const auto* frame = dynamic_cast<const FrameTx*>(p)) {
        const Camera* camera = frame->getCamera();
        if (!camera) BDL_THROW("Invalid FrameTx Link");
        // Uses the frame's own identifier as that of the pose, and does not read its sensor
        // transformation link.
        return getFrameTx(frame->getId(), camera->getId(), camera->getSensorId());
    }
    if (dynamic_cast<const Object3D*>(p)) return getObject3D(p->getClassName(), p->getId());
    if (const auto* pose = dynamic_cast<const SensorTx*>(p))
        return getSensorTx(pose->getId(), pose->getSensorId());
    if (const auto* rigid = dynamic_cast<const RigidTx*>(p))
        return getRigidTx(rigid->getId(), rigid->getSensorId());
    if (const auto* camera = dynamic_cast<const Camera*>(p))
        return getCamera(camera->getId(), camera->getSensorId());
    BDL_THROW("Unknown object type, can't search for this object");
}

void Container::checkObject(const Parameter* p) const
{
    // A link is valid only if the search by identity returns that very object. A link to the
    // second of two objects with equal identity therefore fails, as does one to an object not held
    // here.
    const auto valid = [this](const Parameter* link) { return link && findParam(link) == link; };
    if (const auto* obs = dynamic_cast<const Observation*>(p)) {
        if (!valid(obs->getObject3D()))
            BDL_THROW_NOLOG("Invalid link from Observation to Object3D");
        if (!valid(obs->getFrameTx())) BDL_THROW_NOLOG("Invalid link from Observation to FrameTx");
        if (!valid(obs->getCamera())) BDL_THROW("Invalid link from Observation to Camera");
    } else if (const auto* frame = dynamic_cast<const FrameTx*>(p)) {
        if (!valid(frame->getSensorTx())) BDL_THROW_NOLOG("Invalid link from FrameTx to SensorTx");
        if (!valid(frame->getCamera())) BDL_THROW_NOLOG("Invalid link from FrameTx to Camera");
        if (!valid(frame->getRigidTx())) BDL_THROW_NOLOG("Invalid link from FrameTx to RigidTx");
    } else if (const auto* pose = dynamic_cast<const SensorTx*>(p)) {
        if (pose->getSensorId().empty()) BDL_THROW_NOLOG("Invalid SensorTx sensorId");
    } else if (const auto* rigid = dynamic_cast<const RigidTx*>(p)) {
        if (rigid->getSensorId().empty()) BDL_THROW_NOLOG("Invalid RigidTx sensorId");
        // With the opposite test for cameras below, this requires both directions of the pair to
        // lead to held objects.
        if (!valid(rigid->getCamera())) BDL_THROW_NOLOG("Invalid link from RigidTx to Camera");
    } else if (const auto* camera = dynamic_cast<const Camera*>(p)) {
        if (camera->getSensorId().empty()) BDL_THROW_NOLOG("Invalid Camera sensorId");
        if (!valid(camera->getRigidTx())) BDL_THROW_NOLOG("Invalid link from Camera to RigidTx");
    }
}

void Container::checkMapParams(const MapParams& map) const
{
    for (const auto& entry : map)
        for (const auto& p : entry.second) checkObject(p.get());
}

void Container::checkAll() const
{
    // The order decides which error is raised when several links are invalid.
    checkMapParams(_objects);
    checkMapParams(_params);
    checkMapParams(_observations);
}

// ---- files -----------------------------------------------------------------

void Container::save(const std::string& fileName) const
{
    checkAll();
    // Records go to memory first: a record that cannot be written leaves the
    // file as it was.
    std::stringstream buffer(std::ios::in | std::ios::out | std::ios::binary);
    {
        // The inner block ends the engine's life before the buffer is read, so anything it does on
        // destruction is already in there.
        ost::Engine engine(buffer, ost::Engine::writeMode);
        // Objects and parameters come before the observations that link to them.
        for (const MapParams* map : {&_objects, &_params, &_observations})
            for (const auto& entry : *map)
                for (const auto& p : entry.second)
                    engine << static_cast<const ost::BaseObject*>(p.get());
    }
    // The platform's safe save: a save that fails keeps the previous file.
    switch (win::safeSave(fileName, buffer.str())) {
        case win::SaveStatus::Ok:
            return;
        case win::SaveStatus::CannotCreate:
        case win::SaveStatus::CannotReplace:  // a folder in the file's place
            BDL_THROW("Can't create archive file " + fileName);
        case win::SaveStatus::CannotWrite:
            break;
    }
    BDL_THROW("Can't write archive file " + fileName);
}

void Container::restore(const std::string& fileName)
{
    // The old content goes before the file is opened, so a file that cannot be read also leaves
    // the container empty.
    clear();
    std::fstream file(fileName, std::ios::in | std::ios::binary);
    // Reading one character tests for an unopenable and an empty file at once, both reported with
    // the same message; unget then puts it back for the reader.
    file.get();
    if (!file.good()) BDL_THROW("Can't open archive file " + fileName);
    file.unget();
    try {
        readArchive(file);
    } catch (const BundleError&) {
        // These errors keep their own message; other errors of the library are replaced by one
        // that names the file.
        clear();
        throw;
    } catch (const Error&) {
        // Errors of the stream and of the numeric library on damaged records.
        clear();
        BDL_THROW("Invalid archive file " + fileName + ", may be corrupted");
    } catch (...) {
        clear();
        throw;
    }
}

void Container::readArchive(std::iostream& stream)
{
    // Each record read becomes owned by the container at once. The identity check is left out
    // while loading, since findParam raises on missing links; the passes below validate them when
    // all records are in.
    ArchiveReader reader(stream);
    while (!reader.eof()) addObject(ParamPtr(reader.readTopLevel()), false);
    // The reader still owns what was never claimed, so links to such objects
    // can be tested before they go.
    checkMapParams(_objects);
    checkMapParams(_params);
    checkMapParams(_observations);
    // Some linked object never appeared as a record of its own, so nothing in the container would
    // own it.
    if (reader.countUnclaimed() != 0) BDL_THROW("Invalid archive, linked object without record");
    // Must follow the link checks, because it dereferences links without testing them for null.
    checkRestoredPairs();
}

void Container::checkRestoredPairs() const
{
    // Links are known valid; they must also pair up as the create operations
    // make them, or removal could leave pointers to released objects.
    ParamsColl list;
    getParamsColl(Camera::className, list);
    for (const Parameter* p : list) {
        const auto* camera = dynamic_cast<const Camera*>(p);
        const RigidTx* rigid = camera ? camera->getRigidTx() : nullptr;
        // Both must point at each other and carry equal identifiers, since remove finds the
        // partner by identifier.
        if (!rigid || rigid->getCamera() != camera || rigid->getId() != camera->getId() ||
            rigid->getSensorId() != camera->getSensorId())
            BDL_THROW_NOLOG("Invalid link from Camera to RigidTx");
    }
    getParamsColl(RigidTx::className, list);
    for (const Parameter* p : list) {
        const auto* rigid = dynamic_cast<const RigidTx*>(p);
        // The camera has to point back at this same transformation, so two transformations cannot
        // claim one camera.
        if (!rigid || rigid->getCamera()->getRigidTx() != rigid)
            BDL_THROW_NOLOG("Invalid link from RigidTx to Camera");
    }
    getParamsColl(FrameTx::className, list);
    for (const Parameter* p : list) {
        const auto* frame = dynamic_cast<const FrameTx*>(p);
        if (!frame) BDL_THROW_NOLOG("Invalid FrameTx Link");
        // Mirrors createFrameTx: the frame is named after its pose, and pose and camera belong to
        // the same sensor.
        if (frame->getSensorTx()->getId() != frame->getId() ||
            frame->getSensorTx()->getSensorId() != frame->getCamera()->getSensorId())
            BDL_THROW_NOLOG("Invalid link from FrameTx to SensorTx");
        // The frame must use its own camera's rigid transformation, so removing the pair reaches
        // the frame from either side.
        if (frame->getCamera()->getRigidTx() != frame->getRigidTx())
            BDL_THROW_NOLOG("Invalid link from FrameTx to RigidTx");
    }
    getObservationColl(list);
    for (const Parameter* p : list) {
        const auto* obs = dynamic_cast<const Observation*>(p);
        // The camera is stored both in the observation and in its frame; the two must agree.
        if (!obs || obs->getFrameTx()->getCamera() != obs->getCamera())
            BDL_THROW("Invalid link from Observation to Camera");
    }
}

}  // namespace bdl
