/*
 * Checks, on a synthetic stereo scene, how a data set groups variable sets and models by class,
 * indexes which model is linked to which set, and writes a vector of estimates back into the sets.
 * The tests build a scene, hand its collections to init and then query the result. The collections
 * hold pointers into the scene, which therefore has to outlive them. Expected links come from
 * asking the models directly.
 */
#include "bundle/adjustsolve/DataSet.h"

#include <gtest/gtest.h>

#include <set>

#include "bundle/adjustsolve/LinkIndex.h"
#include "bundle/adjustsolve/tests/SyntheticBundle.h"
#include "bundle/adjustsolve/tests/TestModels.h"
#include "bundle/adjustsolve/tests/TestSupport.h"

namespace {

// Every unknown of the scene: cameras, rigid transformations, poses, frames
// and points, point 2 listed twice.
bdl::VarColl allSets(const opttest::StereoScene& s)
{
    bdl::VarColl out;
    for (int c = 0; c < 2; ++c) {
        out.push_back(s.camera[c]);
        out.push_back(s.rigidTx[c]);
    }
    out.insert(out.end(), s.poses.begin(), s.poses.end());
    out.insert(out.end(), s.frames.begin(), s.frames.end());
    out.insert(out.end(), s.points.begin(), s.points.end());
    out.push_back(s.points[2]);
    return out;
}

}  // namespace

TEST(DataSet, GroupsByClassAndTellsObservationClasses)
{
    opttest::StereoScene scene;
    opttest::ValueSet value;
    // A TargetModel is a model but not an observation, so it separates getMdlClassNames from
    // getObsClassNames below.
    opttest::TargetModel constraint(&value, 0, 1.0);
    bdl::MdlColl models(scene.observations.begin(), scene.observations.end());
    models.push_back(&constraint);
    bdl::VarColl vars = allSets(scene);

    opt::DataSet data;
    data.init(vars, models);
    // The preset name must be gone afterwards: the getters replace the content of the set instead
    // of adding to it.
    std::set<std::string> names = {"stale"};
    data.getVarClassNames(names);
    EXPECT_EQ(names,
              (std::set<std::string>{"Camera", "FrameTx", "Point3D", "RigidTx", "SensorTx"}));
    data.getMdlClassNames(names);
    EXPECT_EQ(names, (std::set<std::string>{"ObsPoint3D", "TargetModel"}));
    data.getObsClassNames(names);
    EXPECT_EQ(names, (std::set<std::string>{"ObsPoint3D"}));
    // A set listed twice is twice in its class list.
    EXPECT_EQ(data.getVarColl("Point3D").size(), scene.points.size() + 1);
    EXPECT_EQ(data.getVarColl().size(), vars.size());
    // An unknown class name is an error, not an empty collection. Variable and model classes are
    // looked up apart: Point3D exists here, but not as a model class.
    EXPECT_OPT_ERROR(data.getVarColl("Container"),
                     "Can't find collection of objects of type Container");
    EXPECT_OPT_ERROR(data.getMdlColl("Point3D"),
                     "Can't find collection of objects of type Point3D");
}

TEST(DataSet, LinkIndexIsEveryLinkedPair)
{
    opttest::StereoScene scene;
    opttest::ValueSet value;
    opttest::TargetModel constraint(&value, 0, 1.0);
    bdl::VarColl varList = allSets(scene);
    // The constraint's own set joins the list, so the index also holds a link that no observation
    // makes.
    varList.push_back(&value);
    bdl::MdlColl mdlList(scene.observations.begin(), scene.observations.end());
    mdlList.push_back(&constraint);
    mdlList.push_back(scene.observations[3]);  // a model listed twice

    opt::DataSet data;
    data.init(varList, mdlList);
    const auto& sets = data.getVarVector();
    const auto& models = data.getMdlVector();
    const opt::LinkIndex& links = data.getLinkIndex();
    std::size_t total = 0;
    for (std::size_t i = 0; i < models.size(); ++i) {
        // Brute-force reference: testing the sets in list order gives ascending positions, so the
        // comparison below checks order as well as content.
        std::vector<unsigned int> expected;
        for (std::size_t j = 0; j < sets.size(); ++j)
            if (models[i]->isLinkedTo(sets[j])) expected.push_back(static_cast<unsigned int>(j));
        const auto r = links.setsOf(i);
        EXPECT_EQ(std::vector<unsigned int>(r.first, r.second), expected) << i;
        total += expected.size();
    }
    EXPECT_EQ(links.nbLinks(), total);
    for (std::size_t j = 0; j < sets.size(); ++j) {
        std::vector<unsigned int> expected;
        for (std::size_t i = 0; i < models.size(); ++i)
            if (models[i]->isLinkedTo(sets[j])) expected.push_back(static_cast<unsigned int>(i));
        const auto r = links.modelsOf(j);
        EXPECT_EQ(std::vector<unsigned int>(r.first, r.second), expected) << j;
        // The same links by model pointer.
        const auto p = links.linksInPointerOrder(j);
        // Neighbours are compared with <= because observation 3 is listed twice and gives equal
        // pointers. The bound k + 1 < p.second skips ranges of zero or one link.
        for (const std::size_t* k = p.first; k + 1 < p.second; ++k)
            EXPECT_LE(static_cast<const void*>(models[links.modelAt(*k)]),
                      static_cast<const void*>(models[links.modelAt(*(k + 1))]));
    }
}

TEST(DataSet, UpdateVariablesRefreshesTheUpdateList)
{
    opttest::SceneOptions o;
    // Pose 0 must be free here: fixed, it would contribute no values to x, and x[3] would belong
    // to pose 1.
    o.fixFirstPose = false;
    opttest::StereoScene scene(o);
    bdl::VarColl vars(scene.poses.begin(), scene.poses.end());
    bdl::VarColl update(scene.frames.begin(), scene.frames.end());
    bdl::MdlColl models(scene.observations.begin(), scene.observations.end());
    Vector x(bdl::getNbEstimParams(vars), Vector::ZERO);
    bdl::getEstimParams(vars, x);
    x[3] += 0.25;  // pose 0, Tx
    // Read before either update, as the reference for both checks of the frame.
    const double frameTx = scene.frames[0]->getParams()[3];

    opt::DataSet plain;
    plain.init(vars, models);
    plain.updateVariables(x);
    EXPECT_DOUBLE_EQ(scene.poses[0]->getParams()[3], scene.trueposes[0][3] + 0.25);
    EXPECT_DOUBLE_EQ(scene.frames[0]->getParams()[3], frameTx);  // no update list

    opt::DataSet updating;
    // x holds absolute values, so applying it a second time leaves pose 0 where it is. The frame
    // moves by 0.25 in total, not by 0.5.
    updating.init(vars, models, update);
    updating.updateVariables(x);
    // Camera 0 sits at the sensor origin: its frame moves with the pose.
    EXPECT_NEAR(scene.frames[0]->getParams()[3], frameTx + 0.25, 1e-12);
}
