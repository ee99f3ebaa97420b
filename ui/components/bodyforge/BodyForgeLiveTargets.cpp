// The window's handling of live measurements: pairing with the body,
// visibility counts, selection by the probe or by following, sampling, and
// the picks of the view.

#include <limits>
#include <list>
#include <string>

#include "bodies/stiffset/Stiffset.h"
#include "platform/mfc/Windows.h"
#include "platform/mishap/Console.h"
#include "ui/components/bodyforge/BodyCreator.h"
#include "ui/components/bodyforge/BodyForgeByVisionWnd.h"
#include "ui/components/bodyforge/BodyForgeLibrary.h"
#include "ui/components/bodyforge/CustomListBox.h"
#include "ui/components/lumiscene/GLSphere.h"
#include "ui/components/tools/ColorStatic.h"
#include "ui/components/tools/CustomButton.h"
#include "ui/components/tools/ProgressBar.h"

namespace {

// Distance below which a live target is a body target.
constexpr double kMatchDistance = 2.0;

}  // namespace

// Called with the id of the new body target, which is shown at _selectedPos. Its map key is the
// live count plus the id, so with 5 live targets id 2 gets key 7. The entries are made here so
// that the view shows the target before the next measurement rebuilds both maps.
void BodyForgeByVisionWnd::addTargetToRB(int id)
{
    addTargetToListBox(id);
    const int s = _nSelectedKey;
    if (s >= 0) {
        // Pairs the selected entry with the new body target in both maps; the new entry below
        // points back to it through `s`, or holds -1 when nothing was selected.
        for (TargetMap* map : {&_targets, &_sensorTargets}) {
            const auto it = map->find(static_cast<unsigned>(s));
            if (it != map->end()) it->second.second = id;
        }
    }
    const unsigned int key = _nLiveCount + static_cast<unsigned>(id);
    Vector p;
    p.initVector(_selectedPos);
    _targets[key] = {p, s};
    _sensorTargets[key] = {toSensor(p), s};
    // One sighting and no miss start the target at 100 percent, and drop counts left from an
    // earlier target with the same id.
    _seen[id] = 1;
    _missed[id] = 0;
    _visibility[id] = 100;
    _nSelectedKey = static_cast<int>(key);
    if (_pCreator->getNbTargets() >= 3) _pOK->Enable(true);
    showEntries();
    if (!_bByVision) fitViewPointToRBTargets();
    _pView->invalidate();
    allowRemove();
}

// Handles one measurement: rebuilds both maps, pairs live with body targets, updates visibility,
// settles the selection and redraws. _targets keeps the positions as measured, _sensorTargets the
// same entries in the sensor's frame for the view. Keys below _nLiveCount are indexes into `live`;
// a body target has _nLiveCount plus its id.
void BodyForgeByVisionWnd::Update(bool probeSeen, const Vector& tip, const Vector& direction,
                                  const std::vector<Vector>& live, const std::vector<unsigned short>& classes)
{
    if (!_bByVision) return;
    // While samples are taken the measurement goes to the mean alone; maps, selection and view
    // stay as they are.
    if (_bSampling) {
        onNewRBMeanSample(live, classes);
        return;
    }
    // Classes are read by live index further down, so a shorter list drops the whole measurement.
    if (!_bLive || classes.size() < live.size()) return;

    _nLiveCount = static_cast<unsigned>(live.size());
    _liveClasses = classes;
    _targets.clear();
    _sensorTargets.clear();
    std::vector<int> ids;
    std::vector<Vector> body;
    _pCreator->getTargetIds(ids);
    _pCreator->getTargetPositions(body);

    // The second member is the partner, -1 for none. A live entry stores a body id there, a body
    // entry a live index.
    for (unsigned int i = 0; i < _nLiveCount; ++i) {
        _targets[i] = {live[i], -1};
        _sensorTargets[i] = {toSensor(live[i]), -1};
    }
    for (std::size_t k = 0; k < ids.size(); ++k) {
        const int id = ids[k];
        if (nearestTargetIndex(live, body[k], kMatchDistance) != -1) ++_seen[id];
        else ++_missed[id];
        // 30 sightings and 10 misses give 75. The divisor is at least 1, as one of the two counts
        // has just been raised.
        _visibility[id] = static_cast<int>(_seen[id] * 100.0 / (_seen[id] + _missed[id]));
        const unsigned int key = _nLiveCount + static_cast<unsigned>(id);
        _targets[key] = {body[k], -1};
        _sensorTargets[key] = {toSensor(body[k]), -1};
    }
    for (unsigned int i = 0; i < _nLiveCount; ++i) {
        // Live targets of class 2 are not paired, and further down they cannot be selected either.
        if (_liveClasses[i] == 2) continue;
        const int k = nearestTargetIndex(body, live[i], kMatchDistance);
        if (k == -1) continue;
        const int id = ids[static_cast<std::size_t>(k)];
        const unsigned int key = _nLiveCount + static_cast<unsigned>(id);
        // If two live targets lie nearest to the same body target, both carry its id, while the
        // body entry keeps the later index.
        for (TargetMap* map : {&_targets, &_sensorTargets}) {
            (*map)[i].second = id;
            (*map)[key].second = static_cast<int>(i);
        }
    }

    if (!_targets.empty()) {
        std::string trace(42, '*');
        for (const auto& entry : _targets)
            trace += std::to_string(entry.first) + ",\t" + std::to_string(entry.second.second) + "\n";
        writeConsole(stdOutputConsole(), trace.c_str(), static_cast<unsigned long>(trace.size()), 7);
    }

    bool found = false;
    // The probe has priority over the former selection. A body target within the radius is taken
    // first; a live one replaces it only when strictly nearer, unpaired and not of class 2. With a
    // body target at 3.0 and a free live one at 2.5 from the tip, the live one wins.
    double best = std::numeric_limits<double>::max();
    if (probeSeen) {
        double d = 0.0;
        const int k = nearestTargetIndexAndDistance(body, tip, _probeSelectRadius, &d);
        if (k != -1) {
            best = d;
            _selectedPos.initVector(body[static_cast<std::size_t>(k)]);
            _nSelectedKey = static_cast<int>(_nLiveCount) + ids[static_cast<std::size_t>(k)];
            found = true;
            _pList->setCurSel(getTargetIdxInListBox(ids[static_cast<std::size_t>(k)]));
        }
        const int j = nearestTargetIndexAndDistance(live, tip, _probeSelectRadius, &d);
        if (j != -1 && d < best && _targets[static_cast<unsigned>(j)].second == -1 && _liveClasses[j] != 2) {
            _selectedPos.initVector(live[static_cast<std::size_t>(j)]);
            _nSelectedKey = j;
            found = true;
        }
    }
    // The old key cannot be reused: live indexes change between measurements, and a new live count
    // shifts the body keys as well. The selection is therefore found again by its position, within
    // kMatchDistance, body targets before live ones. Storing the new position lets it follow a
    // target that moves less than this distance per measurement.
    if (!found && _nSelectedKey != -1) {
        const int k = nearestTargetIndex(body, _selectedPos, kMatchDistance);
        if (k != -1) {
            _selectedPos.initVector(body[static_cast<std::size_t>(k)]);
            _nSelectedKey = static_cast<int>(_nLiveCount) + ids[static_cast<std::size_t>(k)];
            found = true;
        } else {
            const int j = nearestTargetIndex(live, _selectedPos, kMatchDistance);
            if (j != -1 && _liveClasses[static_cast<std::size_t>(j)] != 2) {
                _selectedPos.initVector(live[static_cast<std::size_t>(j)]);
                _nSelectedKey = j;
                found = true;
            } else {
                // The target is gone. Flags and buttons are cleared together, since onTargetAction
                // goes by the flags and not by the buttons.
                _nSelectedKey = -1;
                _bRemoveAllowed = false;
                _bAddAllowed = false;
                _pRemove->Enable(false);
                _pAdd->Enable(false);
            }
        }
    }
    if (found) {
        // Body keys start at _nLiveCount, so this comparison tells a target that can be removed
        // from one that can be added.
        if (_nSelectedKey >= static_cast<int>(_nLiveCount)) allowRemove();
        else allowAdd();
        showBoxes(_selectedPos);
    }

    _pView->clearScene();
    // The targets go in before the probe, because setTargets clears the scene and would take the
    // probe with it.
    _pView->setTargets(_sensorTargets, _nLiveCount, _nSelectedKey, _liveClasses, _visibility);
    // The tip is a point and gets the full transformation; the direction is only rotated, as a
    // translation would falsify it.
    if (probeSeen) _pView->setProbeTip(toSensor(tip), _refToSensor.getMatrixRot() * direction, 400.0);
    _pView->invalidate();
}

// Builds one sample with an entry for each body target, in the creator's order. A single target
// that is neither measured nor kept from the loaded body stops the sampling, and nothing of this
// measurement is added.
void BodyForgeByVisionWnd::onNewRBMeanSample(const std::vector<Vector>& live,
                                             const std::vector<unsigned short>& classes)
{
    if (classes.size() < live.size()) return;
    std::vector<Vector> body;
    std::vector<int> ids;
    _pCreator->getTargetPositions(body);
    _pCreator->getTargetIds(ids);
    std::vector<Vector> sample(body.size());
    for (std::size_t k = 0; k < body.size(); ++k) {
        const int j = nearestTargetIndex(live, body[k], kMatchDistance);
        if (j != -1 && classes[static_cast<std::size_t>(j)] != 2) {
            sample[k] = live[static_cast<std::size_t>(j)];
            continue;
        }
        // A target taken over from a loaded body counts as present.
        bool kept = false;
        if (_pLoadedBody) {
            std::list<int> loadedIds;
            _pLoadedBody->getTargetsList(loadedIds);
            for (const int id : loadedIds) {
                double p[3] = {0, 0, 0};
                _pLoadedBody->getTargetPosition(id, p[0], p[1], p[2]);
                // The comparison is by exact position, so a loaded target counts only while its
                // position in the creator is unchanged.
                if (Vector(p, 3) == body[k]) {
                    kept = true;
                    break;
                }
            }
        }
        if (kept) {
            sample[k] = body[k];
            continue;
        }
        // Cleared before the message is shown, so the next measurements are handled as live ones
        // again. The text names the first missing target; later ones are not looked at.
        _bSampling = false;
        _pProgressBar->Show(false);
        _pStatusText->SetTextColor(_warningTextColor);
        _pStatusText->SetText(bodyforge::formatText(20, {ids[k]}), false);
        _pStatusText->Redraw();
        // The two buttons are made at the first failure and only shown again at later ones.
        if (!_pCancelNotSeen) _pCancelNotSeen = makeButton(13, 7, 2);
        if (!_pRetry) _pRetry = makeButton(12, 19, 3);
        _pCancelNotSeen->Show(true);
        _pRetry->Show(true);
        _hFocus = _pRetry->GetHandle();
        win::SetFocus(_hFocus);
        if (_cbStatus) _cbStatus(3);
        return;
    }
    _pCreator->addSample(sample);
    _pProgressBar->SetPos(_pCreator->getNbSamples());
    if (_pCreator->getNbSamples() == _nbSamplesForMean) {
        // Sampling ends before the mean is computed, so no further measurement is added to the
        // finished set.
        _bSampling = false;
        _pProgressBar->Show(false);
        _pCreator->computeMean();
        checkRBIsValid();
    }
}

// Selects the target the user picked in the view, or clears the selection when it is a live target
// of class 2.
void BodyForgeByVisionWnd::onTargetPicked(unsigned long key)
{
    if (!_bLive) return;
    if (_bByVision && key < _nLiveCount && liveClassIs2(static_cast<unsigned>(key))) {
        _nSelectedKey = -1;
        _selectedPos = Vector(3);
        for (int k = 0; k < 3; ++k) _selectedPos[k] = -1.0;
        _bAddAllowed = false;
        _bRemoveAllowed = false;
        _pAdd->Enable(false);
        _pRemove->Enable(false);
        _pList->setCurSel(-1);
        return;
    }
    const TargetMap& shown = _bByVision ? _sensorTargets : _targets;
    // The scene also holds objects that are not targets, such as labels and the probe. Their names
    // are not keys of the map, so picking them changes nothing.
    if (shown.find(static_cast<unsigned>(key)) == shown.end()) return;
    auto* sphere = dynamic_cast<GLSphere*>(_pView->entities().getEntity(static_cast<int>(key)));
    if (!sphere) return;
    double p[3] = {0, 0, 0};
    sphere->getPos(p[0], p[1], p[2]);
    _nSelectedKey = static_cast<int>(key);
    // By vision the spheres stand in the sensor's frame, so the position read from one is
    // converted back before it is compared with measurements in Update.
    if (_bByVision) _selectedPos = fromSensor(Vector(p, 3));
    else _selectedPos = Vector(p, 3);
    showEntries();
    _pView->invalidate();
    if (_nSelectedKey >= static_cast<int>(_nLiveCount)) {
        allowRemove();
        _pList->setCurSel(getTargetIdxInListBox(_nSelectedKey - static_cast<int>(_nLiveCount)));
    } else if (!(_bByVision && liveClassIs2(static_cast<unsigned>(key)))) {
        allowAdd();
    }
    showBoxes(_selectedPos);
}

void BodyForgeByVisionWnd::onTargetAction(unsigned long key)
{
    if (!_bLive) return;
    // Picking first brings selection and flags to this key; for the target already selected the
    // flags are used as they are.
    if (static_cast<int>(key) != _nSelectedKey) onTargetPicked(key);
    if (_bAddAllowed) onAddButtonClicked();
    else if (_bRemoveAllowed) onRemoveButtonClicked();
}
