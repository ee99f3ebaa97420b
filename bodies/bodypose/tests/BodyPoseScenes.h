#pragma once

// Small hand-built rigid bodies, estimated targets and solutions for the
// pose processing tests, and an identifier's pairing of a body. Lengths in mm.

#include <array>
#include <boost/shared_ptr.hpp>
#include <list>
#include <map>
#include <vector>

#include "bodies/bodypose/RBSolution.h"
#include "bodies/stiffset/Stiffset.h"
#include "library/processing/math/Matrix.h"
#include "targets/triangulation/Blob2D.h"
#include "targets/triangulation/Target3DHistory.h"

namespace bptest {

using P3 = std::array<double, 3>;
using TargetPtr = boost::shared_ptr<ocip::Target3DHistory>;
using BodyPtr = boost::shared_ptr<Rb::Stiffset>;

// Targets id -> nominal position, optional list of targets to detect.
inline BodyPtr makeBody(const std::map<int, P3>& targets, const std::list<int>& toDetect = {},
                        unsigned int minTargets = 3)
{
    BodyPtr body(new Rb::Stiffset("body"));
    for (const auto& t : targets)
        body->insertTarget(t.first, t.second[0], t.second[1], t.second[2]);
    body->setNbMinTargets(minTargets);
    if (!toDetect.empty()) body->setListTargetsToDetect(toDetect);
    return body;
}

// A valid estimated target at p, with blobs of the given maximum grey levels.
inline TargetPtr makeTarget(const P3& p, bool valid = true, double grey0 = 0.0, double grey1 = 0.0)
{
    TargetPtr t(new ocip::Target3DHistory);
    t->x() = p[0];
    t->y() = p[1];
    t->z() = p[2];
    if (valid) t->setValid();
    boost::shared_ptr<ocip::Blob2D> b0(new ocip::Blob2D("c0")), b1(new ocip::Blob2D("c1"));
    b0->setRoughData(10, 10, 3, 3, grey0);
    b1->setRoughData(10, 10, 3, 3, grey1);
    t->setBlob(CamIdx0, b0, 0);
    t->setBlob(CamIdx1, b1, 0);
    return t;
}

// A solution of `body` over `targets`, target id k identified with the
// estimated index given in `couples`.
inline boost::shared_ptr<RbP::RBSolution> makeSolution(const BodyPtr& body,
                                                       const std::vector<TargetPtr>& targets,
                                                       const std::map<int, unsigned int>& couples)
{
    boost::shared_ptr<RbP::RBSolution> s(new RbP::RBSolution);
    s->addOpticalCenter(-300, 0, 1500);
    s->addOpticalCenter(300, 0, 1500);
    for (const auto& t : targets) s->add3DTarget(t);
    s->setRB(body);
    s->resetCorrespEstmTargets();
    for (const auto& c : couples) s->setCorrespEstmTarget(c.first, c.second);
    return s;
}

// m * p for a 4 x 4 rigid transform m.
inline P3 mapPoint(const Matrix& m, const P3& p)
{
    P3 out;
    for (int r = 0; r < 3; ++r)
        out[r] = m.at(r, 0) * p[0] + m.at(r, 1) * p[1] + m.at(r, 2) * p[2] + m.at(r, 3);
    return out;
}

// The identifier `id` (Identifier or IdentifierPendra) over body and points
// with the head's optical centres at x = -300 and 300: the pairing by body
// target id, -1 where unpaired.
template <class I>
std::map<int, int> identify(I& id, const BodyPtr& body, const std::vector<P3>& points, double tol)
{
    id.setDistThreshold(tol);
    id.addOpticalCenter(-300, 0, 0);
    id.addOpticalCenter(300, 0, 0);
    for (const P3& p : points) id.add3DTarget(makeTarget(p));
    id.setRB(body);
    id.doIt();
    std::map<int, int> out;
    std::list<int> ids;
    body->getTargetsList(ids);
    for (int t : ids)
        out[t] = id.getSolution().hasCorrespEstmTarget(t)
                     ? static_cast<int>(id.getSolution().getCorrespEstmTargetIdx(t))
                     : -1;
    return out;
}

}  // namespace bptest
