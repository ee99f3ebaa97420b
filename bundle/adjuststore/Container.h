#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bundle/adjuststore/MdlColl.h"
#include "bundle/adjuststore/Parameter.h"

namespace bdl {

class Camera;
class FrameTx;
class Object3D;
class Observation;
class RigidTx;
class SensorTx;

// Every object of one bundle, owned through shared references and filed by
// class name in three maps (3D objects, observations, other parameters), each
// list in insertion order. Links between objects are plain pointers that the
// container creates, validates and cascades on removal.
//
// Look-ups by identifiers and by links go through tables kept beside the
// lists (hashed, so filling and querying a bundle costs linear time in its
// size); a held object's identifiers and links may change, the tables follow.
class Container : private ParameterObserver {
public:
    using ParamPtr = std::shared_ptr<Parameter>;
    using ParamList = std::list<ParamPtr>;
    using MapParams = std::map<std::string, ParamList>;

    Container();
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;
    ~Container();

    bool isModified() const { return _bModified; }
    void resetIsModified() { _bModified = false; }
    void clear();

    // Creation: the returned pointer stays valid while the container holds
    // the object. A failed creation adds nothing.
    Camera* createCameraAndRigidTx(const std::string& camId, const std::string& sensorId);
    SensorTx* createSensorTx(const std::string& poseId, const std::string& sensorId);
    FrameTx* createFrameTx(const std::string& poseId, const std::string& camId,
                           const std::string& sensorId);
    Object3D* createObject3D(const std::string& type, const std::string& id);
    Observation* createObservation(const std::string& poseId, const std::string& camId,
                                   const std::string& sensorId, const std::string& type,
                                   const std::string& id);

    // One object, null when there is none; the first in list order.
    Camera* getCamera(const std::string& camId, const std::string& sensorId) const;
    RigidTx* getRigidTx(const std::string& camId, const std::string& sensorId) const;
    SensorTx* getSensorTx(const std::string& poseId, const std::string& sensorId) const;
    FrameTx* getFrameTx(const SensorTx* sensorTx, const Camera* camera) const;
    FrameTx* getFrameTx(const std::string& poseId, const std::string& camId,
                        const std::string& sensorId) const;
    Object3D* getObject3D(const std::string& type, const std::string& id) const;
    Observation* getObservation(const FrameTx* frame, const Object3D* object) const;
    Observation* getObservation(const std::string& poseId, const std::string& camId,
                                const std::string& sensorId, const std::string& type,
                                const std::string& id) const;

    // Lists: the output is cleared, then filled in map key order and list order.
    void getObservation(const Object3D* object, ParamsColl& out) const;
    void getObservation(const FrameTx* frame, ParamsColl& out) const;
    void getObservation(const SensorTx* sensorTx, ParamsColl& out) const;
    void getObservation(const Camera* camera, ParamsColl& out) const;
    void getFrameTx(const Camera* camera, ParamsColl& out) const;
    void getFrameTx(const SensorTx* sensorTx, ParamsColl& out) const;
    void getCamera(const std::string& sensorId, ParamsColl& out) const;
    void getSensorTx(const std::string& sensorId, ParamsColl& out) const;
    // Sought in the parameters, the objects, then the observations map.
    void getParamsColl(const std::string& type, ParamsColl& out) const;
    void getObject3DColl(ParamsColl& out) const;
    void getObservationColl(ParamsColl& out) const;

    unsigned int countNbCamera(const std::string& sensorId) const;
    unsigned int countNbSensorTx(const std::string& sensorId) const;
    unsigned int countNbObservation(const Object3D* object) const;
    unsigned int countNbObservation(const SensorTx* sensorTx) const;
    unsigned int countNbObservation(const FrameTx* frame) const;
    unsigned int countNbObservation(const Camera* camera) const;
    unsigned int getNbObject3D() const;
    unsigned int getNbObservation() const;
    unsigned int getNbTotObjects() const;
    // Sought in the objects, the observations, then the parameters map.
    unsigned int getNbObjects(const std::string& type) const;
    unsigned int countNbSensor() const;

    // Append to the caller's vector, which is not cleared.
    void getSensorIdColl(std::vector<std::string>& ids) const;
    void getObject3DTypes(std::vector<std::string>& types) const;
    void getObservationTypes(std::vector<std::string>& types) const;

    // Removes p and everything that depends on it.
    void remove(Parameter* p);
    // Validates every link: objects, parameters, then observations.
    void checkAll() const;
    // Validates all links, then writes the archive; raises on a failed write.
    void save(const std::string& fileName) const;
    // Replaces the content by that of an archive; a damaged archive leaves the
    // container empty and raises.
    void restore(const std::string& fileName);

protected:
    Parameter* findParam(const Parameter* p) const;
    void checkObject(const Parameter* p) const;
    void checkMapParams(const MapParams& map) const;
    MapParams* getMapParams(const Parameter* p);
    void addObject(const ParamPtr& object, bool check);
    void removeObject(Parameter* p);

private:
    struct Index;

    void keyChanged(const Parameter& parameter) override;
    void setModified() { _bModified = true; }
    // Throws the removal messages unless p is held.
    void requireHeld(const Parameter* p) const;
    // Links of restored objects that pair up as the create operations make them.
    void checkRestoredPairs() const;
    void readArchive(std::iostream& stream);

    MapParams _objects;
    MapParams _observations;
    MapParams _params;
    bool _bModified = false;
    std::unique_ptr<Index> _index;
};

}  // namespace bdl
