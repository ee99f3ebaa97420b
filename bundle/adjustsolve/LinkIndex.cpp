/*
 * Builds, in one constructor pass, a two-way table of which models depend on which variable sets.
 * For each model, linkCandidates lists the few parameters it could depend on, a hash map turns
 * these into positions in the set list, and isLinkedTo confirms them. The resulting model-to-sets
 * rows are then transposed into set-to-models rows, and two sorted permutations are made over that
 * transposed array. The order of the steps matters, since each one reads arrays that the step
 * before it has filled.
 */
#include "bundle/adjustsolve/LinkIndex.h"

#include <algorithm>
#include <functional>
#include <typeinfo>
#include <unordered_map>

#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/ObsPoint3D.h"
#include "bundle/adjuststore/Point3D.h"
#include "bundle/adjuststore/RigidTx.h"
#include "bundle/adjuststore/SensorTx.h"

namespace opt {

namespace {

// Equals the number of add calls in linkCandidates, the most it can store. The add lambda does not
// check the bound, so a further candidate needs a larger value here.
constexpr int kMaxCandidates = 8;

// The parameters an image observation of a point can be linked to: its
// camera and the camera's rigid transformation, its point, its frame and the
// frame's links. -1 when the model is of another structure, whose links are
// unknown here.
int linkCandidates(const bdl::Model* model, const bdl::Parameter* out[kMaxCandidates])
{
    // The exact type is compared because a subclass could have links that the list below lacks; it
    // takes the -1 path instead.
    if (typeid(*model) != typeid(bdl::ObsPoint3D)) return -1;
    const auto* obs = static_cast<const bdl::ObsPoint3D*>(model);
    const bdl::Camera* camera = obs->getCamera();
    const bdl::Object3D* object = obs->getObject3D();
    const bdl::FrameTx* frame = obs->getFrameTx();
    if (camera && typeid(*camera) != typeid(bdl::Camera)) return -1;
    if (object && typeid(*object) != typeid(bdl::Point3D)) return -1;
    if (frame && typeid(*frame) != typeid(bdl::FrameTx)) return -1;
    const bdl::Camera* frameCamera = frame ? frame->getCamera() : nullptr;
    if (frameCamera && typeid(*frameCamera) != typeid(bdl::Camera)) return -1;

    int n = 0;
    auto add = [&](const bdl::Parameter* p) {
        // Null links are dropped, and so are repeats, such as a frame whose camera is also the
        // observation's: a repeat would enter the same set positions twice in the model's row.
        if (p && std::find(out, out + n, p) == out + n) out[n++] = p;
    };
    add(camera);
    if (camera) add(camera->getRigidTx());
    add(object);
    add(frame);
    if (frame) {
        add(frame->getSensorTx());
        add(frame->getRigidTx());
        add(frameCamera);
        if (frameCamera) add(frameCamera->getRigidTx());
    }
    return n;
}

}  // namespace

LinkIndex::LinkIndex(const std::vector<bdl::VariableSet*>& sets,
                     const std::vector<bdl::Model*>& models)
{
    // A set may occur more than once in the list: every position counts.
    std::unordered_map<const bdl::Parameter*, std::vector<unsigned int>> positions;
    positions.reserve(sets.size());
    for (std::size_t j = 0; j < sets.size(); ++j)
        positions[sets[j]].push_back(static_cast<unsigned int>(j));

    _setBegin.assign(1, 0);
    _setBegin.reserve(models.size() + 1);
    std::vector<unsigned int> perSet(sets.size(), 0);
    const bdl::Parameter* candidates[kMaxCandidates];
    for (const bdl::Model* model : models) {
        const std::size_t first = _setIdx.size();
        const int n = linkCandidates(model, candidates);
        if (n < 0) {
            for (std::size_t j = 0; j < sets.size(); ++j)
                if (model->isLinkedTo(sets[j])) _setIdx.push_back(static_cast<unsigned int>(j));
        } else {
            for (int c = 0; c < n; ++c) {
                const auto it = positions.find(candidates[c]);
                if (it == positions.end()) continue;
                if (!model->isLinkedTo(candidates[c])) continue;
                _setIdx.insert(_setIdx.end(), it->second.begin(), it->second.end());
            }
            // Candidates come in link order, not set order: positions {5} then {0, 3} give 5, 0,
            // 3, sorted to 0, 3, 5. Only this model's row is touched; the fallback loop above is
            // already increasing.
            std::sort(_setIdx.begin() + static_cast<std::ptrdiff_t>(first), _setIdx.end());
        }
        for (std::size_t k = first; k < _setIdx.size(); ++k) ++perSet[_setIdx[k]];
        _setBegin.push_back(_setIdx.size());
    }

    // Transpose: models in increasing index for every set.
    _mdlBegin.assign(sets.size() + 1, 0);
    // Running sum of the counts: perSet {2, 0, 1} gives _mdlBegin {0, 2, 2, 3}, so a set without
    // models gets an empty row.
    for (std::size_t j = 0; j < sets.size(); ++j) _mdlBegin[j + 1] = _mdlBegin[j] + perSet[j];
    _mdlIdx.assign(_setIdx.size(), 0);
    std::vector<std::size_t> fill(_mdlBegin.begin(), _mdlBegin.end() - 1);
    for (std::size_t i = 0; i < models.size(); ++i)
        for (std::size_t k = _setBegin[i]; k < _setBegin[i + 1]; ++k)
            _mdlIdx[fill[_setIdx[k]]++] = static_cast<unsigned int>(i);

    // The links of every set stably sorted; models listed in creation order
    // (the usual case) are in order already and are only checked.
    const auto sortLinks = [&](std::vector<std::size_t>& order, const auto& less) {
        order.resize(_mdlIdx.size());
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
        for (std::size_t j = 0; j < sets.size(); ++j) {
            const auto begin = order.begin() + static_cast<std::ptrdiff_t>(_mdlBegin[j]);
            const auto end = order.begin() + static_cast<std::ptrdiff_t>(_mdlBegin[j + 1]);
            // Starting from the identity order and sorting stably keeps equal models by increasing
            // index.
            if (!std::is_sorted(begin, end, less)) std::stable_sort(begin, end, less);
        }
    };
    // Arguments are link positions, not model indices. std::less gives a total order even for
    // pointers to unrelated objects, which plain < does not guarantee.
    const auto byPtr = [&](std::size_t a, std::size_t b) {
        return std::less<const bdl::Model*>()(models[_mdlIdx[a]], models[_mdlIdx[b]]);
    };
    const auto byRank = [&](std::size_t a, std::size_t b) {
        return bdl::CreationOrder()(models[_mdlIdx[a]], models[_mdlIdx[b]]);
    };
    sortLinks(_linkByPtr, byPtr);
    sortLinks(_linkByRank, byRank);
}

}  // namespace opt
