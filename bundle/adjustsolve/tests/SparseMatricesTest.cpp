/*
 * Holds the sparse Jacobian, residuals and block-diagonal matrices against dense references
 * computed from the same scene. denseOf evaluates the dense cost function and records where each
 * set and model sits, and columns translates the sparse column order into the dense one. The
 * fixtures perturb a scene and initialise the sparse cost function on it, so the tests can compare
 * blocks, products, lookups and error cases. The later tests recompute after changes to values,
 * flags and covariances and ask for the same bits as a fresh evaluation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>

#include "bundle/adjustsolve/CFBundle.h"
#include "bundle/adjustsolve/DataFilter.h"
#include "bundle/adjustsolve/DataSet.h"
#include "bundle/adjustsolve/SparseCFBundle.h"
#include "bundle/adjustsolve/SparseDiagBloc.h"
#include "bundle/adjustsolve/SparseJacobian.h"
#include "bundle/adjustsolve/SparseResiduals.h"
#include "bundle/adjustsolve/tests/SyntheticBundle.h"
#include "bundle/adjustsolve/tests/TestSupport.h"
#include "library/processing/math/LinearAlgebra.h"
#include "testing/MathTestValues.h"

namespace {

// The dense Jacobian and residuals of a scene as the oracle of the sparse
// structures, with the dense column of every set and the row of every model.
struct Dense {
    Matrix jac;
    Vector f;
    std::map<const bdl::VariableSet*, unsigned int> col;
    std::map<const bdl::Model*, unsigned int> row;
};

Dense denseOf(const opttest::StereoScene& scene)
{
    opt::CFBundle cf;
    cf.init(scene.varColl(), scene.mdlColl(), scene.updateColl());
    // The row map below counts the equations of each model, flagged or not, so the dense rows must
    // follow the full model list. Filtering and outlier detection are therefore off.
    cf.getDataFilter().setBoolFilterData(false);
    cf.getDataFilter().setBoolDetectOutliers(false);
    Vector x(cf.getNbVariables(), Vector::ZERO);
    // x takes the current values of the sets, so the dense problem is evaluated where the scene
    // stands now.
    bdl::getEstimParams(cf.getDataSet().getVarColl(), x);
    Dense d;
    d.f.initVector(cf.getFunValue(x));
    d.jac.initMatrix(cf.getJacValue(x));
    // Running offsets: sets of 3, 0 and 6 estimated values would start at columns 0, 3 and 3. A
    // set without estimated values takes no column.
    unsigned int c = 0;
    for (const bdl::VariableSet* s : cf.getDataSet().getVarColl()) {
        d.col[s] = c;
        c += s->getNbEstimParams();
    }
    // Rows advance by the number of equations of each model, in the order of the data set's model
    // list.
    unsigned int r = 0;
    for (const bdl::Model* m : cf.getDataSet().getMdlColl()) {
        d.row[m] = r;
        r += m->getNbParams();
    }
    return d;
}

// Dense column of every sparse column (sets in the Jacobian's order).
std::vector<unsigned int> columns(const opt::SparseJacobian& j, const Dense& d)
{
    // The sparse order may differ from the dense one, so columns are matched through the set
    // pointer. at() throws if the dense problem does not know a set.
    bdl::VarColl sets;
    j.getVarColl(sets);
    std::vector<unsigned int> out;
    for (const bdl::VariableSet* s : sets)
        for (unsigned int k = 0; k < s->getNbEstimParams(); ++k) out.push_back(d.col.at(s) + k);
    return out;
}

double relDiff(double a, double b)
{
    return std::fabs(a - b) / std::max(1.0, std::fabs(b));
}

// J^T r against the product of the dense Jacobian and residuals.
void expectJtrOfDense(const opt::SparseJacobian& jac, const opt::SparseResiduals& res,
                      const Dense& dense)
{
    const std::vector<unsigned int> all = columns(jac, dense);
    const Vector jtr = jac * res;
    // Stops here on a size mismatch, as the loop below indexes both vectors with the same counter.
    ASSERT_EQ(jtr.size(), all.size());
    for (unsigned int a = 0; a < all.size(); ++a) {
        // The sum runs over all dense rows, while the sparse product leaves outliers out. The two
        // agree only if the dense rows of an outlier contribute nothing.
        double s = 0.0;
        for (unsigned int r = 0; r < dense.jac.getNbRow(); ++r)
            s += dense.jac[r][all[a]] * dense.f[r];
        EXPECT_LT(relDiff(jtr[a], s), 1e-12) << a;
    }
}

// Three poses, ten points and one flagged observation, small enough to check each block against
// the dense matrix. SetUp fills the dense and the sparse version from the same state of the scene.
class SparseMatrices : public ::testing::Test {
protected:
    void SetUp() override
    {
        opttest::SceneOptions o;
        o.nbPoses = 3;
        o.nbPoints = 10;
        scene = std::make_unique<opttest::StereoScene>(o);
        scene->perturb();
        scene->observations[4]->setBoolOutlier(true);  // out of both containers
        // The perturbation and the outlier flag have to be in place before this point: the dense
        // and the sparse evaluations both read the scene as it is.
        dense = denseOf(*scene);
        costFun.init(scene->varColl(), scene->mdlColl(), scene->updateColl());
        costFun.computeJacobian(jac);
        costFun.computeResiduals(res);
    }

    // Held by pointer because the scene is built in SetUp, once its options are known.
    std::unique_ptr<opttest::StereoScene> scene;
    Dense dense;
    opt::SparseCFBundle costFun;
    opt::SparseJacobian jac;
    opt::SparseResiduals res;
};

}  // namespace

TEST_F(SparseMatrices, BlocksAndResidualsAreThoseOfTheDenseProblem)
{
    // Pose 0 has no estimated value: it gets no entry.
    EXPECT_EQ(jac.getNbColElements(), scene->poses.size() - 1 + scene->points.size());
    // Elements count sets and models, values count scalar columns and rows: a point is one element
    // with three values.
    EXPECT_EQ(jac.getNbColValues(), costFun.getNbVariables());
    EXPECT_EQ(jac.getNbRowElements(), scene->observations.size() - 1);
    EXPECT_EQ(jac.getNbRowValues(), costFun.getNbEquations());
    EXPECT_EQ(res.getNbElements(), scene->observations.size() - 1);
    EXPECT_FALSE(res.find(scene->observations[4]));

    bdl::VarColl sets;
    jac.getVarColl(sets);
    unsigned int blocks = 0;
    for (bdl::VariableSet* s : sets)
        for (bdl::ObsPoint3D* m : scene->observations) {
            // Pairs that are not linked have no block. The blocks found are counted and the total
            // is checked below, so a missing block cannot slip through this skip.
            if (!jac.find(s, m)) continue;
            ++blocks;
            // The comparison is exact: the dense and the sparse evaluation must give the same
            // bits, not just close values.
            const Matrix& b = jac.getMatrix(s, m);
            for (unsigned int i = 0; i < b.getNbRow(); ++i)
                for (unsigned int k = 0; k < b.getNbCol(); ++k)
                    EXPECT_EQ(b[i][k], dense.jac[dense.row.at(m) + i][dense.col.at(s) + k]);
        }
    unsigned int expected = 0;  // its point, and its pose unless that is pose 0
    // An observation made from pose 0 has one block, the others two. The flagged one has none,
    // because it is not used in the bundle.
    for (bdl::ObsPoint3D* m : scene->observations)
        if (m->getBoolUsedInBundle())
            expected += m->getFrameTx()->getSensorTx()->getNbEstimParams() > 0 ? 2 : 1;
    EXPECT_EQ(blocks, expected);
    for (bdl::ObsPoint3D* m : scene->observations) {
        // getVector throws for a model without an entry, so the flagged observation is skipped.
        if (m == scene->observations[4]) continue;
        const Vector& v = res.getVector(m);
        EXPECT_EQ(v[0], dense.f[dense.row.at(m)]);
        EXPECT_EQ(v[1], dense.f[dense.row.at(m) + 1]);
    }
    EXPECT_NEAR(res.getLength(), dense.f.length(), 1e-12 * dense.f.length());
}

TEST_F(SparseMatrices, ProductsAreThoseOfTheDenseMatrices)
{
    expectJtrOfDense(jac, res, dense);

    // J1^T J2 and the block diagonal of J1^T J1 between the points and the poses.
    opt::SparseJacobian points, poses;
    // extract splits the Jacobian by columns: 10 points of 3 values and two free poses of 6, which
    // makes w below 30 by 12. Pose 0 is asked for but has no entry to take.
    jac.extract({scene->points.begin(), scene->points.end()}, points);
    jac.extract({scene->poses.begin(), scene->poses.end()}, poses);
    EXPECT_EQ(points.getNbColElements(), scene->points.size());
    EXPECT_EQ(poses.getNbColElements(), scene->poses.size() - 1);
    // The two parts have their own column orders, so each gets its own map to the dense columns.
    const std::vector<unsigned int> pc = columns(points, dense), qc = columns(poses, dense);
    const Matrix w = points * poses;
    ASSERT_EQ(w.getNbRow(), pc.size());
    ASSERT_EQ(w.getNbCol(), qc.size());
    for (unsigned int a = 0; a < pc.size(); ++a)
        for (unsigned int b = 0; b < qc.size(); ++b) {
            double s = 0.0;
            for (unsigned int r = 0; r < dense.jac.getNbRow(); ++r)
                s += dense.jac[r][pc[a]] * dense.jac[r][qc[b]];
            EXPECT_LT(relDiff(w[a][b], s), 1e-12);
        }
    opt::SparseDiagBloc diag;
    // An observation depends on one point, so J^T J of the points has nothing outside its 3 x 3
    // diagonal blocks, one for each point.
    points.computeJtJDiag(diag);
    ASSERT_EQ(diag.getNbBlocs(), scene->points.size());
    // First scalar column of block k, 0, 3, 6 and so on, in the order of pc.
    unsigned int off = 0;
    for (unsigned int k = 0; k < diag.getNbBlocs(); ++k) {
        const Matrix& b = diag.getBloc(k);
        for (unsigned int i = 0; i < 3; ++i)
            for (unsigned int j = 0; j < 3; ++j) {
                double s = 0.0;
                for (unsigned int r = 0; r < dense.jac.getNbRow(); ++r)
                    s += dense.jac[r][pc[off + i]] * dense.jac[r][pc[off + j]];
                EXPECT_LT(relDiff(b[i][j], s), 1e-12);
            }
        off += 3;
    }

    // Empty operands.
    opt::SparseJacobian none;
    // Empty operands give empty results and a length of 0 instead of an error.
    opt::SparseResiduals noRes;
    EXPECT_EQ((none * noRes).size(), 0u);
    EXPECT_EQ((none * none).getNbRow(), 0u);
    EXPECT_EQ(noRes.getLength(), 0.0);
    // diag still holds the ten blocks from above and must come back empty.
    none.computeJtJDiag(diag);
    EXPECT_EQ(diag.getNbBlocs(), 0u);
    bdl::VarColl absent(scene->poses.begin(), scene->poses.begin() + 1);  // pose 0 is not in J
    jac.extract(absent, none);
    EXPECT_EQ(none.getNbColElements(), 0u);
}

// Both containers check sizes and duplicates when an entry is inserted, and refuse to read an
// entry that is absent. The errors for duplicates and absent entries name the objects by identity.
TEST_F(SparseMatrices, RefuseWrongSizesDuplicatesAndAbsentEntries)
{
    bdl::Point3D* p = scene->points[0];
    bdl::ObsPoint3D* m = scene->observations[0];
    bdl::ObsPoint3D* other = scene->observations[4];
    opt::SparseJacobian j;
    // A point has 3 estimated values and its observation 2 equations, so a block must be 2 x 3.
    // The 1 x 4 matrix is wrong both ways and shows that the columns are reported before the rows.
    EXPECT_OPT_ERROR(j.insert(p, m, Matrix(2, 2)),
                     "Invalid matrix size for VariableSet/Matrix pair");
    EXPECT_OPT_ERROR(j.insert(p, m, Matrix(1, 4)),
                     "Invalid matrix size for VariableSet/Matrix pair");
    EXPECT_OPT_ERROR(j.insert(p, m, Matrix(1, 3)), "Invalid matrix size for Model/Matrix pair");
    Matrix b(2, 3, Matrix::ZERO);
    // Marks the stored block, so that the refused second insertion can be shown to have left it
    // alone.
    b[0][0] = 7.0;
    j.insert(p, m, b);
    EXPECT_OPT_ERROR(j.insert(p, m, Matrix(2, 3)), "Can't insert pair (" + p->getIdentity() + ", " +
                                                       m->getIdentity() + ") already inserted");
    EXPECT_EQ(j.getMatrix(p, m)[0][0], 7.0);
    // A missing set is reported as a row and a missing model as a column.
    EXPECT_OPT_ERROR(j.getMatrix(scene->points[1], m),
                     "Can't find row " + scene->points[1]->getIdentity());
    EXPECT_OPT_ERROR(j.getMatrix(p, other), "Can't find col " + other->getIdentity());
    opt::SparseResiduals empty;
    // The product needs a residual for each model in the Jacobian. A missing one is an error and
    // is not taken as zero.
    EXPECT_OPT_ERROR(j * empty, "Can't find " + m->getIdentity());

    opt::SparseResiduals r;
    EXPECT_OPT_ERROR(r.insert(m, Vector(3)), "Invalid vector size for Model/Vector pair");
    r.insert(m, Vector(2));
    EXPECT_OPT_ERROR(r.insert(m, Vector(2)),
                     "Can't insert " + m->getIdentity() + " already inserted");
    EXPECT_OPT_ERROR(r.getVector(other), "Can't find " + other->getIdentity());
}

TEST(SparseDiagBloc, ProductsAndPseudoInverseBlockByBlock)
{
    opt::SparseDiagBloc d;
    // Blocks may differ in size: a 2 x 2 block and a 1 x 1 block holding 4 make a 3 x 3 matrix.
    const double a[4] = {2, 1, 1, 3};
    d.push_back(Matrix(a, 2, 2));
    d.push_back(Matrix(1, 1, Matrix::IDENTITY) * 4.0);
    EXPECT_EQ(d.getNbRow(), 3u);
    EXPECT_EQ(d.getNbCol(), 3u);
    Matrix full(3, 3, Matrix::ZERO);
    // Pastes the blocks at their diagonal offsets, 0 and 2, to get the same matrix in dense form.
    full(0, 0, d.getBloc(0));
    full(2, 2, d.getBloc(1));

    // The product is (0, -5, 2): 2 - 2, then 1 - 6, then 4 x 0.5.
    const double v[3] = {1, -2, 0.5};
    const Vector dv = d * Vector(v, 3);
    const Vector fv = full * Vector(v, 3);
    for (unsigned int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(dv[i], fv[i]);
    const double m[6] = {1, 2, 3, 4, 5, 6};
    const Matrix left = Matrix(m, 2, 3) * d, right = d * Matrix(m, 3, 2);
    const Matrix fl = Matrix(m, 2, 3) * full, fr = full * Matrix(m, 3, 2);
    for (unsigned int i = 0; i < 2; ++i)
        for (unsigned int j = 0; j < 3; ++j) {
            EXPECT_DOUBLE_EQ(left[i][j], fl[i][j]);
            EXPECT_DOUBLE_EQ(right[j][i], fr[j][i]);
        }

    const Vector diag = d.getDiagVector();
    EXPECT_EQ(diag.size(), 3u);
    EXPECT_EQ(diag[1], 3.0);
    // The diagonal runs over both blocks and goes from (2, 3, 4) to (4, 6, 8), while the
    // off-diagonal 1 must stay.
    d.setDiagVector(diag * 2.0);
    EXPECT_EQ(d.getBloc(0)[1][1], 6.0);
    EXPECT_EQ(d.getBloc(1)[0][0], 8.0);
    EXPECT_EQ(d.getBloc(0)[0][1], 1.0);

    // A singular block gets its pseudo-inverse.
    opt::SparseDiagBloc s;
    // The value 2 becomes 0.5, and the null direction stays 0 instead of causing a division by
    // zero.
    const double sing[4] = {2, 0, 0, 0};
    s.push_back(Matrix(sing, 2, 2));
    s.push_back(Matrix(a, 2, 2));
    const opt::SparseDiagBloc inv = s.svdInverse();
    EXPECT_NEAR(inv.getBloc(0)[0][0], 0.5, 1e-15);
    EXPECT_NEAR(inv.getBloc(0)[1][1], 0.0, 1e-15);
    const Matrix id = inv.getBloc(1) * Matrix(a, 2, 2);
    EXPECT_NEAR(id[0][0], 1.0, 1e-14);
    EXPECT_NEAR(id[0][1], 0.0, 1e-14);

    // With two blocks, index 2 is the first invalid one. The vectors and matrices below have size
    // 2 where the 3 x 3 matrix needs 3.
    EXPECT_OPT_ERROR(d.getBloc(2), "Invalid bloc idx");
    EXPECT_OPT_ERROR(d.setDiagVector(Vector(2)), "Invalid diagonal vector size");
    EXPECT_OPT_ERROR(d * Vector(2), "Invalid size for matrix/vector product");
    EXPECT_OPT_ERROR(Matrix(2, 2) * d, "Invalid size for matrix product");
    EXPECT_OPT_ERROR(d * Matrix(2, 2), "Invalid size for matrix product");
}

// Symmetric 3 x 3 blocks (the normal-equation blocks of 3D points) against the
// general SVD pseudo-inverse: well and badly conditioned, indefinite, of rank
// two, one and zero; elements agree to rounding.
TEST(SparseDiagBloc, SymmetricBlocksMatchTheSvdPseudoInverse)
{
    struct Case {
        const char* name;
        double m[9];
    };
    // The rank one block is the product of (1, 2, 3) with itself. Its single nonzero eigenvalue is
    // 14, so its pseudo-inverse is the block divided by 196. The block with equal eigenvalues has
    // 4, 1 and 1.
    const Case cases[] = {
        {"definite", {4.0, 1.0, 0.5, 1.0, 3.0, -0.25, 0.5, -0.25, 2.0}},
        {"diagonal", {2.0, 0.0, 0.0, 0.0, 5.0, 0.0, 0.0, 0.0, 1.0}},
        {"badly conditioned", {1e8, 3.0, 1.0, 3.0, 1.0, 1e-3, 1.0, 1e-3, 1e-4}},
        {"indefinite", {1.0, 2.0, 0.0, 2.0, -1.0, 3.0, 0.0, 3.0, 0.5}},
        {"rank two", {1.0, 1.0, 0.0, 1.0, 1.0, 0.0, 0.0, 0.0, 2.0}},
        {"rank one", {1.0, 2.0, 3.0, 2.0, 4.0, 6.0, 3.0, 6.0, 9.0}},
        {"zero", {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0}},
        {"equal eigenvalues", {2.0, 1.0, 1.0, 1.0, 2.0, 1.0, 1.0, 1.0, 2.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Matrix b(c.m, 3, 3);
        opt::SparseDiagBloc d;
        d.push_back(b);
        // Stored as a Matrix and not as a reference, because the inverse it comes from is a
        // temporary.
        const Matrix fast = d.svdInverse().getBloc(0);
        Matrix ref(3, 3, Matrix::ZERO);
        unsigned int rank = 0;
        double cond = 0.0;
        ASSERT_TRUE(svdInverse(b, ref, rank, cond, -1.0));
        // The tolerance grows with the largest element of the reference. The badly conditioned
        // block has one of about 1e4, which allows 1e-8. Below 1 the tolerance stays at 1e-12, so
        // the zero block does not ask for a tolerance of zero.
        double scale = 0.0;
        for (unsigned int i = 0; i < 9; ++i) scale = std::max(scale, std::fabs(ref.data()[i]));
        for (unsigned int i = 0; i < 9; ++i)
            EXPECT_NEAR(fast.data()[i], ref.data()[i], 1e-12 * std::max(scale, 1.0)) << i;
    }
}

// A bundle of 4 poses and 40 points, moved off its solution, and its
// sparse cost function.
class SparseMatricesLarger : public ::testing::Test {
protected:
    // Static, because the constructor calls it in its initialiser list, before the members exist.
    static opttest::SceneOptions options()
    {
        opttest::SceneOptions o;
        o.nbPoses = 4;
        o.nbPoints = 40;
        return o;
    }
    SparseMatricesLarger() : scene(options())
    {
        scene.perturb();
        costFun.init(scene.varColl(), scene.mdlColl(), scene.updateColl());
    }
    // Declared before the cost function, which is initialised with the scene's sets and models, so
    // that the scene is built first and destroyed last.
    opttest::StereoScene scene;
    opt::SparseCFBundle costFun;
};

// A bundle large enough that J^T r looks the residuals of its 3D points up in
// the hash table and walks those of its poses, and products written a second
// time into the same storage.
TEST_F(SparseMatricesLarger, EveryLookupPathAndRewrittenProducts)
{
    const Dense dense = denseOf(scene);
    opt::SparseJacobian jac;
    opt::SparseResiduals res;
    costFun.computeJacobian(jac);
    costFun.computeResiduals(res);

    expectJtrOfDense(jac, res, dense);

    opt::SparseJacobian points, poses;
    jac.extract({scene.points.begin(), scene.points.end()}, points);
    jac.extract({scene.poses.begin(), scene.poses.end()}, poses);
    const Matrix w = points * poses;
    Matrix again(w.getNbRow(), w.getNbCol(), Matrix::ZERO);
    again[0][0] = 99.0;           // overwritten, not added to
    const Matrix shared = again;  // a shared buffer is left as it is
    // Writes into a matrix that already has the right size while another one shares its buffer.
    // The target must hold the new product and the other must keep its 99.
    opt::multiply(points, poses, again);
    EXPECT_EQ(testsupport::maxAbsDiff(again, w), 0.0);
    EXPECT_EQ(shared[0][0], 99.0);
    opt::SparseDiagBloc diag, diag2;
    points.computeJtJDiag(diag);
    points.computeJtJDiag(diag2);
    // A second pass into blocks that are already filled: adding instead of overwriting would
    // double them.
    points.computeJtJDiag(diag2);
    for (unsigned int k = 0; k < diag.getNbBlocs(); ++k)
        EXPECT_EQ(testsupport::maxAbsDiff(diag.getBloc(k), diag2.getBloc(k)), 0.0);

    // Entries found through the table, which follows insertions.
    bdl::ObsPoint3D* out = scene.observations[7];
    out->setBoolOutlier(true);
    // Computing the residuals again after the flag has changed must drop the entry of this
    // observation.
    costFun.computeResiduals(res);
    ASSERT_GE(res.getNbElements(), 16u);
    EXPECT_FALSE(res.find(out));
    // insert takes the model whatever its outlier flag says. The loop below then checks that the
    // new entry has left the earlier ones reachable.
    res.insert(out, Vector(2, Vector::ZERO));
    EXPECT_TRUE(res.find(out));
    for (const bdl::ObsPoint3D* m : scene.observations) EXPECT_TRUE(res.find(m));
}

// Jacobian and residuals computed again into the same objects, after the
// values moved and after an observation left or came back, are those of
// fresh objects: rewritten in place or laid out again, nothing stale.
TEST_F(SparseMatricesLarger, RecomputedInPlaceAsFresh)
{
    // Filled once here and reused through the steps below, while the pair it is compared with is
    // new in each step.
    opt::SparseJacobian kept;
    opt::SparseResiduals keptRes;
    costFun.computeJacobian(kept);
    costFun.computeResiduals(keptRes);

    bdl::ObsPoint3D* leaving = scene.observations[9];
    // The steps move the values with the observation in, then take it out, keep it out and bring
    // it back. The layout therefore changes on the second and fourth steps and stays the same on
    // the first and third.
    const struct {
        unsigned int seed;
        bool used;
    } steps[] = {{7, true}, {8, false}, {9, false}, {10, true}};
    for (const auto& step : steps) {
        scene.perturb(step.seed);
        leaving->setBoolOutlier(!step.used);
        costFun.computeJacobian(kept);
        costFun.computeResiduals(keptRes);
        opt::SparseJacobian fresh;
        opt::SparseResiduals freshRes;
        costFun.computeJacobian(fresh);
        costFun.computeResiduals(freshRes);

        bdl::VarColl sets, keptSets;
        fresh.getVarColl(sets);
        kept.getVarColl(keptSets);
        // The order of the sets counts as well, since products lay out their columns by it.
        ASSERT_EQ(keptSets, sets) << step.seed;
        EXPECT_EQ(kept.getNbRowElements(), fresh.getNbRowElements());
        for (bdl::VariableSet* s : sets)
            for (bdl::ObsPoint3D* m : scene.observations) {
                // Both must agree on which pairs are absent too, so a block left over from an
                // observation that has gone would fail here.
                ASSERT_EQ(kept.find(s, m), fresh.find(s, m)) << step.seed;
                if (!fresh.find(s, m)) continue;
                EXPECT_EQ(testsupport::maxAbsDiff(kept.getMatrix(s, m), fresh.getMatrix(s, m)), 0.0)
                    << step.seed;
            }
        ASSERT_EQ(keptRes.getNbElements(), freshRes.getNbElements()) << step.seed;
        EXPECT_EQ(keptRes.find(leaving), step.used);
        for (bdl::ObsPoint3D* m : scene.observations)
            if (freshRes.find(m)) {
                EXPECT_EQ(keptRes.getVector(m)[0], freshRes.getVector(m)[0]);
                EXPECT_EQ(keptRes.getVector(m)[1], freshRes.getVector(m)[1]);
            }
        EXPECT_EQ(keptRes.getLength(), freshRes.getLength());
    }
}

// The data set keeps the models' flags, sizes and weights, and the layout of
// its kept blocks, from one evaluation to the next: a covariance, a flag or
// an estimated-value flag changed in between is followed, as the evaluation
// straight from the models (no data set) gives it, bit for bit.
TEST_F(SparseMatricesLarger, KeptModelValuesFollowEveryChange)
{
    const opt::DataSet& dataSet = costFun.getDataSet();
    bdl::VarColl sets;
    bdl::MdlColl models;
    bdl::toVarColl(scene.varColl(), sets);
    bdl::toMdlColl(scene.mdlColl(), models);

    // A correlated covariance that is still positive definite: the determinant is 4 x 0.25 - 0.5 x
    // 0.5 = 0.75.
    Matrix cov(2, 2, Matrix::ZERO);
    cov[0][0] = 4.0;
    cov[0][1] = cov[1][0] = 0.5;
    cov[1][1] = 0.25;
    // The changes add up from step to step. The first does nothing and gives the baseline, and the
    // covariance then stays to the end, while the outlier flag and the estimated-value flag are
    // set and later taken back. Switching off value 4 of pose 2 narrows its blocks from six
    // columns to five.
    const std::function<void()> changes[] = {
        [] {},
        [&] { scene.observations[5]->setCovMatrix(cov); },
        [&] { scene.observations[11]->setBoolOutlier(true); },
        [&] { scene.poses[2]->setEstimFlag(4, false); },
        [&] { scene.observations[11]->setBoolOutlier(false); },
        [&] { scene.poses[2]->setEstimFlag(4, true); },
    };
    for (std::size_t step = 0; step < std::size(changes); ++step) {
        changes[step]();
        // The containers are new in each step, so that values can be carried over by the data set
        // but not by the results.
        opt::SparseJacobian kept, fresh;
        opt::SparseResiduals keptRes, freshRes;
        {
            // As a solver iteration asks: the blocks kept within one reuse.
            const opt::DataSet::BlockReuse reuse(dataSet);
            costFun.computeJacobian(kept);
            costFun.computeJacobian(kept);
        }
        costFun.computeResiduals(keptRes);
        // The reference path takes the sets and the models directly and does not go through the
        // data set.
        opt::computeJacobian(sets, models, fresh);
        opt::computeVecResiduals(models, true, freshRes);

        bdl::VarColl keptSets, freshSets;
        kept.getVarColl(keptSets);
        fresh.getVarColl(freshSets);
        ASSERT_EQ(keptSets, freshSets) << step;
        for (bdl::VariableSet* s : freshSets)
            for (bdl::ObsPoint3D* m : scene.observations) {
                ASSERT_EQ(kept.find(s, m), fresh.find(s, m)) << step;
                if (!fresh.find(s, m)) continue;
                const Matrix& a = kept.getMatrix(s, m);
                const Matrix& b = fresh.getMatrix(s, m);
                // The width is checked before the elements, because it changes when a value of
                // pose 2 is switched off or on.
                ASSERT_EQ(a.getNbCol(), b.getNbCol()) << step;
                EXPECT_EQ(testsupport::maxAbsDiff(a, b), 0.0) << step;
            }
        ASSERT_EQ(keptRes.getNbElements(), freshRes.getNbElements()) << step;
        for (bdl::ObsPoint3D* m : scene.observations)
            if (freshRes.find(m)) {
                EXPECT_EQ(keptRes.getVector(m)[0], freshRes.getVector(m)[0]) << step;
                EXPECT_EQ(keptRes.getVector(m)[1], freshRes.getVector(m)[1]) << step;
            }
    }
}
