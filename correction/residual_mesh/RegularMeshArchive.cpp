// Archive form of the mesh classes (the mesh file format) and the mesh files.
#include "correction/residual_mesh/RegularMeshArchive.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>
#include <boost/serialization/level.hpp>
#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/scoped_ptr.hpp>
#include <boost/serialization/split_member.hpp>
#include <boost/serialization/tracking.hpp>
// Before shared_ptr.hpp: also reads the shared pointers of boost 1.32.
#include <boost/serialization/shared_ptr_132.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "correction/residual_mesh/ArchiveStrings.h"
#include "correction/residual_mesh/MeshFileCheck.h"
#include "correction/residual_mesh/WarpMeshError.h"
#include "platform/win/SafeSave.h"

namespace {

constexpr std::size_t kReadBlock = 4096;

// The node list as boost writes a std::vector (class information, count,
// item version, items), read item by item after checking the count against
// the grid, so that a damaged count neither allocates at once nor gives a
// list of another size. Version 2 holds nodes by value, versions 0 and 1
// shared pointers to nodes.
struct NodeItems {
    // Borrowed, not owned: points at the mesh's own list, which save reads and load replaces.
    std::vector<rc::Node>* nodes;
    // Node count that load demands from the archive; save does not read it.
    std::uint64_t expected;
    // True for archives of mesh versions 0 and 1; only load looks at it.
    bool byPointer;

    // Count, item version and items must come in exactly the order in which load takes them,
    // because a binary archive stores no names that could reveal a shift.
    template <class Archive>
    void save(Archive& ar, unsigned int /*version*/) const
    {
        const boost::serialization::collection_size_type count(nodes->size());
        ar << boost::serialization::make_nvp("count", count);
        // The class version registered for rc::Node, 0 at present, written once for the whole list
        // rather than per node.
        const boost::serialization::item_version_type itemVersion(
            boost::serialization::version<rc::Node>::value);
        ar << boost::serialization::make_nvp("item_version", itemVersion);
        for (const rc::Node& node : *nodes) ar << boost::serialization::make_nvp("item", node);
    }

    // Nodes gather in a local list and reach the mesh only by the final swap, so an error halfway
    // through leaves the previous list as it was.
    template <class Archive>
    void load(Archive& ar, unsigned int /*version*/)
    {
        boost::serialization::collection_size_type count(0);
        ar >> boost::serialization::make_nvp("count", count);
        if (static_cast<std::uint64_t>(count) != expected)
            WARPMESH_THROW(" Node list size is not nbCol x nbRow!");
        // Archives up to library version 3 hold no item version. Asking for one there would
        // consume the first bytes of the first node. The value is read to move the stream forward
        // and is not used afterwards.
        boost::serialization::item_version_type itemVersion(0);
        if (boost::serialization::library_version_type(3) < ar.get_library_version())
            ar >> boost::serialization::make_nvp("item_version", itemVersion);
        std::vector<rc::Node> loaded;
        // Reserves at most kReadBlock nodes ahead. A grid of 100 x 100 has 10000 nodes: 4096 are
        // reserved, and push_back grows the list for the others as they really arrive.
        loaded.reserve(std::min<std::size_t>(count, kReadBlock));
        for (std::size_t k = 0; k < count; ++k) {
            if (byPointer) {
                // The node is copied out of its shared pointer, so the list owns plain values even
                // if two entries of an old archive name the same object. A null entry has to be
                // refused before the dereference.
                boost::shared_ptr<rc::Node> node;
                ar >> boost::serialization::make_nvp("item", node);
                if (!node) WARPMESH_THROW(" Mesh node is missing!");
                loaded.push_back(*node);
            } else {
                rc::Node node;
                ar >> boost::serialization::make_nvp("item", node);
                loaded.push_back(node);
            }
        }
        nodes->swap(loaded);
    }

    BOOST_SERIALIZATION_SPLIT_MEMBER()
};

// Set when a header's creation time could not be read. The header is read
// into an object boost allocated and does not free when an error leaves
// the read, so the mesh raises the error once it owns the header.
thread_local bool t_badCreationTime = false;

// Special time values are written under their boost names.
boost::posix_time::ptime parseTime(const std::string& text)
{
    using boost::posix_time::ptime;
    // Names are compared exactly and before the ISO parser sees the text.
    if (text == "not-a-date-time") return ptime(boost::date_time::not_a_date_time);
    if (text == "+infinity") return ptime(boost::date_time::pos_infin);
    if (text == "-infinity") return ptime(boost::date_time::neg_infin);
    if (text == "minimum-date-time") return ptime(boost::date_time::min_date_time);
    if (text == "maximum-date-time") return ptime(boost::date_time::max_date_time);
    try {
        return boost::posix_time::from_iso_string(text);
    } catch (const std::exception&) {
        // The error is only noted here, and the caller gets not_a_date_time, so the header is
        // still read to its end and the archive stays in step.
        t_badCreationTime = true;
        return ptime(boost::date_time::not_a_date_time);
    }
}

}  // namespace

// These three traits belong to the file format. Class information is stored, as for a std::vector,
// but no object tracking: NodeItems is a short-lived local, and tracking by address could take a
// second mesh's list at the same address for one already written. The macros specialise boost
// templates, so they stand outside any namespace.
BOOST_CLASS_IMPLEMENTATION(NodeItems, boost::serialization::object_class_info)
BOOST_CLASS_TRACKING(NodeItems, boost::serialization::track_never)
BOOST_CLASS_VERSION(NodeItems, 0)

namespace rc {

// One body serves both directions. The order of the six fields is the binary layout, while the
// names count only in XML, so reordering them would make existing binary files load with values in
// the wrong fields.
template <class Archive>
void Node::serialize(Archive& ar, unsigned int /*version*/)
{
    ar& boost::serialization::make_nvp("_u", _u);
    ar& boost::serialization::make_nvp("_v", _v);
    ar& boost::serialization::make_nvp("_r", _r);
    ar& boost::serialization::make_nvp("_resStatus", _resStatus);
    ar& boost::serialization::make_nvp("_rInv", _rInv);
    ar& boost::serialization::make_nvp("_invResStatus", _invResStatus);
}

// Saving uses the registered version 2, so the branch for older versions matters when loading:
// their leading 16-bit value is read to get past it and then dropped.
template <class Archive>
void HeaderSerializerMesh::serialize(Archive& ar, unsigned int version)
{
    if (version < 2) {
        std::uint16_t nPhyAdd = 0;
        ar& boost::serialization::make_nvp("nPhyAdd", nPhyAdd);
    }
    ar& boost::serialization::make_nvp("_nCamLowGUID", _nCamLowGUID);
    ar& boost::serialization::make_nvp("_nCamHighGUID", _nCamHighGUID);
    // Decided at compile time, because operator<< exists only on output archives and operator>>
    // only on input archives.
    if constexpr (Archive::is_saving::value) {
        // The fraction follows a comma.
        std::string text = boost::posix_time::to_iso_string(_timeCreation);
        // A time ending in T101530.250000 is stored as T101530,250000. A time without a fraction
        // has no point and is stored unchanged.
        const std::size_t point = text.find('.');
        if (point != std::string::npos) text[point] = ',';
        ar << boost::serialization::make_nvp("_timeCreation", text);
    } else {
        std::string text;
        detail::loadString(ar, "_timeCreation", text);
        _timeCreation = parseTime(text);
    }
    ar& boost::serialization::make_nvp("_meshDirection", _meshDirection);
}

// The two directions are separate because loading must validate, but they have to list the same
// fields in the same order. The grid size precedes the nodes since the node count is checked
// against it. An error while loading can leave this mesh partly changed, which is why load and
// loadMeshPair read into temporary meshes.
template <class Archive>
void RegularMesh::serialize(Archive& ar, unsigned int version)
{
    using boost::serialization::make_nvp;
    if constexpr (Archive::is_saving::value) {
        ar << make_nvp("_pHeaderSerializer", _pHeaderSerializer);
        const bool isMeshInitOk = _bMeshInitOk;
        ar << make_nvp("isMeshInitOk", isMeshInitOk);
        // The four sizes are in the archive only when the flag before them is true; the loading
        // branch uses the same flag to know whether to read them.
        if (isMeshInitOk) {
            ar << make_nvp("_wImage", _wImage);
            ar << make_nvp("_hImage", _hImage);
            ar << make_nvp("_nbCol", _nbCol);
            ar << make_nvp("_nbRow", _nbRow);
        }
        const bool isNodeInitOk = _bNodeInitOk;
        ar << make_nvp("isNodeInitOk", isNodeInitOk);
        if (isNodeInitOk) {
            const NodeItems items{&_vNodes, _vNodes.size(), false};
            ar << make_nvp("_vNodes", items);
        }
    } else {
        // Read into a local pointer so that a null header is refused while the mesh still has its
        // own. After the swap the local one holds the old header and frees it.
        boost::scoped_ptr<HeaderSerializerMesh> header;
        // Clears what an earlier read on this thread may have left behind if it threw between
        // parsing the time and the check below.
        t_badCreationTime = false;
        ar >> make_nvp("_pHeaderSerializer", header);
        if (!header) WARPMESH_THROW(" Mesh header is missing!");
        _pHeaderSerializer.swap(header);
        if (t_badCreationTime) {
            t_badCreationTime = false;
            WARPMESH_THROW(" Bad creation time!");
        }
        bool isMeshInitOk = false;
        ar >> make_nvp("isMeshInitOk", isMeshInitOk);
        if (isMeshInitOk) {
            std::uint32_t w = 0, h = 0, cols = 0, rows = 0;
            ar >> make_nvp("_wImage", w);
            ar >> make_nvp("_hImage", h);
            ar >> make_nvp("_nbCol", cols);
            ar >> make_nvp("_nbRow", rows);
            // Height comes before width here, the reverse of the archive order. All four values
            // are 32-bit integers, so the compiler would not notice a mix-up.
            checkAndStoreParams(h, w, cols, rows);
        }
        // Set only after the sizes were accepted. When the flag is false, the size members keep
        // the values they had.
        _bMeshInitOk = isMeshInitOk;
        bool isNodeInitOk = false;
        ar >> make_nvp("isNodeInitOk", isNodeInitOk);
        if (isNodeInitOk) {
            // Widened before multiplying: 70000 x 70000 is 4900000000, which in 32 bits would wrap
            // to 605032704 and let a wrong count pass.
            NodeItems items{&_vNodes, static_cast<std::uint64_t>(_nbRow) * _nbCol, version < 2};
            // Older versions used another element name, which an XML archive compares with its
            // tags.
            ar >> make_nvp(version < 2 ? "vvNodes" : "_vNodes", items);
        }
        _bNodeInitOk = isNodeInitOk;
    }
}

// The template body is visible in this .cpp alone, so other sources can link only against the four
// archive types instantiated here.
template void RegularMesh::serialize(boost::archive::binary_oarchive&, unsigned int);
template void RegularMesh::serialize(boost::archive::binary_iarchive&, unsigned int);
template void RegularMesh::serialize(boost::archive::xml_oarchive&, unsigned int);
template void RegularMesh::serialize(boost::archive::xml_iarchive&, unsigned int);

// The mesh is serialized to memory first, so an archive error arises before the file on disk is
// touched.
void RegularMesh::save(const boost::filesystem::path& file) const
{
    std::ostringstream bytes(std::ios::out | std::ios::binary);
    {
        // The inner block destroys the archive before the bytes are taken, since an archive may
        // still complete its output in its destructor.
        boost::archive::binary_oarchive archive(bytes);
        archive << *this;
    }
    switch (win::safeSave(file.string(), bytes.str())) {
        case win::SaveStatus::Ok:
            return;
        case win::SaveStatus::CannotCreate:
            WARPMESH_THROW("Cant open file for write : " + file.string());
        case win::SaveStatus::CannotWrite:
        case win::SaveStatus::CannotReplace:
            WARPMESH_THROW("Cant write file : " + file.string());
    }
}

// The whole file is held in memory, so that the bytes checked are the very bytes boost then
// parses. Reading changes this mesh directly, without rollback.
void RegularMesh::readFile(const boost::filesystem::path& file)
{
    std::ifstream in(file.string(), std::ios::in | std::ios::binary);
    if (!in) WARPMESH_THROW("Cant open file for read : " + file.string());
    std::ostringstream content;
    // An empty file sets the fail state of content, not of in, and goes on as an empty string to
    // the archive check.
    content << in.rdbuf();
    if (in.bad()) WARPMESH_THROW("Cant open file for read : " + file.string());
    const std::string bytes = content.str();
    // Boost's reader trusts the identifiers and lengths it reads.
    std::string reason;
    if (!detail::isWellFormedMeshArchive(bytes, reason))
        WARPMESH_THROW("Damaged mesh file : " + file.string() + ", " + reason);
    std::istringstream is(bytes, std::ios::in | std::ios::binary);
    boost::archive::binary_iarchive archive(is);
    archive >> *this;
}

// Copies the state that serialize reads and writes. The header is copied by value into the
// target's own header object, so both meshes must have one and neither shares it.
void RegularMesh::copyStoredStateTo(RegularMesh& target) const
{
    target._bMeshInitOk = _bMeshInitOk;
    target._bNodeInitOk = _bNodeInitOk;
    target._wImage = _wImage;
    target._hImage = _hImage;
    target._nbCol = _nbCol;
    target._nbRow = _nbRow;
    // The copy is complete before the swap, so a failed allocation leaves the target's nodes
    // alone.
    std::vector<Node>(_vNodes).swap(target._vNodes);
    *target._pHeaderSerializer = *_pHeaderSerializer;
}

// Plain assignments and pointer swaps, none of which throws, which makes this the commit step of a
// load. The source is left with the old nodes and header and frees them. A field added to
// serialize must be added here and in copyStoredStateTo, or load would lose it.
void RegularMesh::takeStoredState(RegularMesh& source)
{
    _bMeshInitOk = source._bMeshInitOk;
    _bNodeInitOk = source._bNodeInitOk;
    _wImage = source._wImage;
    _hImage = source._hImage;
    _nbCol = source._nbCol;
    _nbRow = source._nbRow;
    _vNodes.swap(source._vNodes);
    _pHeaderSerializer.swap(source._pHeaderSerializer);
}

void RegularMesh::load(const boost::filesystem::path& file)
{
    RegularMesh loaded;
    // Starts from the current state because serialize skips the sizes or nodes whose flag is
    // false; those then keep their present values, as if the file had been read in place.
    copyStoredStateTo(loaded);
    loaded.readFile(file);
    takeStoredState(loaded);
}

// Both files are read before either mesh changes, so if fileV is damaged, meshU keeps its old
// contents too.
void loadMeshPair(RegularMesh& meshU, const boost::filesystem::path& fileU, RegularMesh& meshV,
                  const boost::filesystem::path& fileV)
{
    RegularMesh loadedU, loadedV;
    meshU.copyStoredStateTo(loadedU);
    meshV.copyStoredStateTo(loadedV);
    loadedU.readFile(fileU);
    loadedV.readFile(fileV);
    meshU.takeStoredState(loadedU);
    meshV.takeStoredState(loadedV);
}

}  // namespace rc
