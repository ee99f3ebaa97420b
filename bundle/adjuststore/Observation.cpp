/*
 * Ties one measurement to the object seen, the frame transformation and the camera, and keeps its
 * usable and outlier states consistent. The link setters notify the observer, so look-ups keyed on
 * the links can follow, and reading an archive goes through those same setters. Flags 0, 1 and 2
 * depend on each other: setBoolUsable switches the first two, setBoolOutlier the first and the
 * last. Camera values are picked by the stored light mode.
 */
#include "bundle/adjuststore/Observation.h"

#include "bundle/adjuststore/AdjustStoreError.h"
#include "bundle/adjuststore/ArchiveReader.h"
#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/Object3D.h"
#include "bundle/adjuststore/SensorTx.h"
#include "support/objstream/Engine.h"

namespace bdl {

Observation::Observation()
{
    // The appended flag is used at index 2, so the base class has to bring exactly two flags.
    addFlags(1);
    setFlag(2, false);
}

Observation::~Observation() = default;

void Observation::setObject3D(const Object3D* object)
{
    // The test comes before the assignment, so a refused object leaves the old link in place. An
    // ObsPoint3D, for example, takes a Point3D.
    if (object && "Obs" + object->getClassName() != getClassName())
        BDL_THROW("Object3D of type " + object->getClassName() + " and Observation of type " +
                  getClassName() + " are unrelated, can't set Object3D pointer in observation");
    _pObject3D = object;
    notifyKeyChanged();
}

void Observation::setFrameTx(const FrameTx* frame)
{
    _pFrameTx = frame;
    notifyKeyChanged();
}

void Observation::setCamera(const Camera* camera)
{
    _pCamera = camera;
    notifyKeyChanged();
}

Vector Observation::getCamParams() const
{
    if (!_pCamera) BDL_THROW("Invalid link from Observation to Camera");
    return _pCamera->getParams(_lightMode);
}

const double* Observation::getCamParamsData() const
{
    if (!_pCamera) BDL_THROW("Invalid link from Observation to Camera");
    return _pCamera->getParamsData(_lightMode);
}

void Observation::setBoolUsable(bool value)
{
    // An unchanged state returns early, so a second setBoolUsable(true) leaves an outlier marked
    // and its flag 0 off.
    if (getFlag(1) == value) return;
    setFlag(0, value);
    setFlag(1, value);
    // Going unusable drops the outlier mark: an outlier made unusable and then usable again comes
    // back with flags 0 and 1 on and flag 2 off.
    if (!value) setFlag(2, false);
}

void Observation::setBoolOutlier(bool value)
{
    if (!getBoolUsable()) BDL_THROW("Can't set Outlier status when Observation is not Usable");
    setFlag(2, value);
    // Flag 0 is the opposite of the outlier mark, while flag 1 stays on: an outlier still counts
    // as usable.
    setFlag(0, !value);
}

bool Observation::getBoolOutlier() const
{
    if (!getBoolUsable()) BDL_THROW("Can't get Outlier status when Observation is not Usable");
    return getFlag(2);
}

bool Observation::isLinkedTo(const Parameter* p) const
{
    if (_pCamera && (_pCamera == p || _pCamera->isLinkedTo(p))) return true;
    if (_pObject3D && (_pObject3D == p || _pObject3D->isLinkedTo(p))) return true;
    if (_pFrameTx && (_pFrameTx == p || _pFrameTx->isLinkedTo(p))) return true;
    return false;
}

std::string Observation::getIdentity() const
{
    if (!_pCamera) BDL_THROW("Invalid link from Observation to Camera");
    if (!_pFrameTx) BDL_THROW("Invalid link from Observation to FrameTx");
    if (!_pObject3D) BDL_THROW("Invalid link from Observation to Object3D");
    const SensorTx* pose = _pFrameTx->getSensorTx();
    if (!pose) BDL_THROW("Invalid link from FrameTx to SensorTx");
    return getClassName() + " ;" + pose->getId() + " ;" + _pCamera->getId() + " ;" +
           _pCamera->getSensorId() + " ;" + _pObject3D->getId() + " ;";
}

bool Observation::write(ost::Engine& engine) const
{
    Model::write(engine);
    engine << static_cast<const ost::BaseObject*>(_pObject3D)
           << static_cast<const ost::BaseObject*>(_pFrameTx)
           << static_cast<const ost::BaseObject*>(_pCamera) << static_cast<int>(_lightMode);
    return true;
}

bool Observation::read(ost::Engine& engine)
{
    Model::read(engine);
    const Object3D* object = nullptr;
    readLink(engine, object);
    setObject3D(object);
    const FrameTx* frame = nullptr;
    readLink(engine, frame);
    setFrameTx(frame);
    const Camera* camera = nullptr;
    readLink(engine, camera);
    setCamera(camera);
    int mode = 0;
    engine >> mode;
    // Checked before the cast, so a bad number leaves _lightMode as it was, though the three links
    // are already set by then.
    if (mode != vis::FirstLightMode && mode != vis::SecondLightMode)
        BDL_THROW("Can't read light mode attribut, invalid value");
    _lightMode = static_cast<vis::LightMode>(mode);
    return true;
}

}  // namespace bdl
