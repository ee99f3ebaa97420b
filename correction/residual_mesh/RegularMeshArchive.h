#pragma once

// Archive traits of the mesh classes, for the .cpp files that put meshes into
// their own boost archives (RegularMesh::serialize is instantiated for the
// binary and XML archives in this library). Versions: RegularMesh 2,
// HeaderSerializerMesh 2, Node 0; boost's default class information and
// tracking.

#include <boost/serialization/version.hpp>

#include "correction/residual_mesh/RegularMesh.h"

BOOST_CLASS_VERSION(rc::RegularMesh, 2)
BOOST_CLASS_VERSION(rc::HeaderSerializerMesh, 2)
BOOST_CLASS_VERSION(rc::Node, 0)
