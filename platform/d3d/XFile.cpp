/*
 * Turns text-form .x data into one merged mesh in two stages. Lexer and parseBody first build a
 * tree of Objects, each with its numbers in one flat list; Builder then walks the tree, reads
 * those lists through Reader and appends to the XFileMesh. Frames pass their accumulated matrix
 * down, so positions and normals come out in the space of the file's root. Bad input throws
 * Malformed anywhere below parseXFile, which turns it into an error code and an empty mesh.
 */
#include "platform/d3d/XFile.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "platform/d3d/D3dx9.h"
#include "platform/d3d/D3dx9Mesh.h"

namespace d3d {

namespace {

struct Malformed : std::runtime_error {
    Malformed() : std::runtime_error("malformed .x file") {}
};

enum class Tok { End, Name, Number, String, Open, Close };

// Works on a range of characters it does not own, which must outlive it. Commas and semicolons
// count as white space, so the layout of an object's data comes from the counts within it, not
// from its separators.
class Lexer {
public:
    Lexer(const char* p, const char* end) : _p(p), _end(end) {}

    // Fills text for Name, Number and String only; for the other tokens it keeps its previous
    // content.
    Tok next(std::string& text)
    {
        for (;;) {
            while (_p < _end && (std::isspace(static_cast<unsigned char>(*_p)) || *_p == ',' ||
                                 *_p == ';'))
                ++_p;
            if (_p < _end && (*_p == '#' || (*_p == '/' && _p + 1 < _end && _p[1] == '/'))) {
                while (_p < _end && *_p != '\n') ++_p;
                // A comment may be followed by more blanks or another comment, so skipping starts
                // over.
                continue;
            }
            break;
        }
        if (_p >= _end) return Tok::End;
        const char c = *_p;
        if (c == '{') return ++_p, Tok::Open;
        if (c == '}') return ++_p, Tok::Close;
        if (c == '"') {
            const char* s = ++_p;
            while (_p < _end && *_p != '"') ++_p;
            if (_p >= _end) throw Malformed();
            text.assign(s, _p++);
            return Tok::String;
        }
        // GUIDs carry nothing the reader needs, so the token after the closing bracket is returned
        // instead.
        if (c == '<') {  // a GUID
            while (_p < _end && *_p != '>') ++_p;
            if (_p >= _end) throw Malformed();
            ++_p;
            return next(text);
        }
        const char* s = _p;
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') {
            // Letters and signs are taken too, so that 1e-5 stays one token. This also lets in
            // 1-2, which toNumber refuses.
            while (_p < _end && (std::isalnum(static_cast<unsigned char>(*_p)) || *_p == '.' ||
                                 *_p == '-' || *_p == '+'))
                ++_p;
            text.assign(s, _p);
            return Tok::Number;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            while (_p < _end && (std::isalnum(static_cast<unsigned char>(*_p)) || *_p == '_' ||
                                 *_p == '-'))
                ++_p;
            text.assign(s, _p);
            return Tok::Name;
        }
        throw Malformed();
    }
    Tok peek(std::string& text)
    {
        const char* keep = _p;
        const Tok t = next(text);
        _p = keep;
        return t;
    }

private:
    const char* _p;
    const char* _end;
};

// The whole token must convert to a finite value: 1-2 stops at the second sign and throws, and
// 1e999 overflows to infinity and throws.
double toNumber(const std::string& s)
{
    char* stop = nullptr;
    const double d = std::strtod(s.c_str(), &stop);
    if (stop == s.c_str() || *stop != '\0' || !std::isfinite(d)) throw Malformed();
    return d;
}

// One object of the file: its data values in order, its children.
struct Object {
    std::string type, name;
    std::vector<double> numbers;
    std::vector<std::string> strings;
    std::vector<Object> children;
    // Set for { Name }: name then holds the target and type stays empty.
    bool reference = false;
};

// Bounds the recursion of parseBody, and with it that of Builder::visit, which walks the same
// tree. A top-level object has depth 0, so depth 64 is the deepest accepted.
constexpr int kMaxDepth = 64;

// After the type name: [name] { data children }.
void parseBody(Lexer& lex, Object& obj, int depth)
{
    if (depth > kMaxDepth) throw Malformed();
    std::string text;
    Tok t = lex.next(text);
    if (t == Tok::Name) {
        obj.name = text;
        t = lex.next(text);
    }
    if (t != Tok::Open) throw Malformed();
    for (;;) {
        t = lex.next(text);
        switch (t) {
        case Tok::End: throw Malformed();
        case Tok::Close: return;
        case Tok::Number:
            // All numbers must stand before the first child or reference, since the flat list
            // could not show where a child had come between them.
            if (!obj.children.empty()) throw Malformed();
            obj.numbers.push_back(toNumber(text));
            break;
        case Tok::String: obj.strings.push_back(text); break;
        case Tok::Open: {  // a reference { Name }
            Object ref;
            ref.reference = true;
            if (lex.next(ref.name) != Tok::Name || lex.next(text) != Tok::Close) throw Malformed();
            obj.children.push_back(std::move(ref));
            break;
        }
        // A name inside a body is the type of a nested object, whose own optional name and brace
        // are read by the recursive call.
        case Tok::Name: {
            Object child;
            child.type = text;
            parseBody(lex, child, depth + 1);
            obj.children.push_back(std::move(child));
            break;
        }
        }
    }
}

// Counts braces until the one that closes the template body. The template's name is passed over at
// depth zero.
void skipTemplate(Lexer& lex)
{
    std::string text;
    int depth = 0;
    for (;;) {
        const Tok t = lex.next(text);
        if (t == Tok::End) throw Malformed();
        if (t == Tok::Open) ++depth;
        if (t == Tok::Close && --depth == 0) return;
    }
}

// Reads numbers of a data object in order, refusing to run past its end.
class Reader {
public:
    // Keeps a reference to the numbers, so the Object must outlive the Reader.
    explicit Reader(const std::vector<double>& n) : _n(n) {}
    double real()
    {
        if (_i >= _n.size()) throw Malformed();
        return _n[_i++];
    }
    // Reads a count or an index: whole, not negative and no larger than the amount of numbers in
    // the object. With 10 numbers, 11 and 2.5 both throw, so a huge claimed count is refused
    // before a vector is sized from it.
    std::size_t count()
    {
        const double d = real();
        if (d < 0 || d != std::floor(d) || d > double(_n.size())) throw Malformed();
        return static_cast<std::size_t>(d);
    }

private:
    const std::vector<double>& _n;
    std::size_t _i = 0;
};

using Matrix = D3DXMATRIX;

class Builder {
public:
    explicit Builder(XFileMesh& out) : _out(out) {}

    void topLevel(const std::vector<Object>& objects)
    {
        // Named top-level materials are collected before any mesh is visited, so a mesh may refer
        // to one defined later in the file. The map points into objects, which must not change
        // meanwhile; of two with the same name the last wins.
        for (const auto& o : objects)
            if (o.type == "Material" && !o.name.empty()) _named[o.name] = &o;
        Matrix id;
        D3DXMatrixIdentity(&id);
        for (const auto& o : objects) visit(o, id);
    }

private:
    void visit(const Object& o, const Matrix& world)
    {
        if (o.type == "Mesh") {
            mesh(o, world);
        } else if (o.type == "Frame") {
            Matrix local;
            D3DXMatrixIdentity(&local);
            // The transform is looked for among all children before any is visited, so its place
            // in the frame does not matter. Without one the frame keeps the identity.
            for (const auto& c : o.children)
                if (c.type == "FrameTransformMatrix") {
                    Reader r(c.numbers);
                    for (int i = 0; i < 16; ++i) (&local._11)[i] = float(r.real());
                }
            // Vectors are rows, so the local matrix stands left and acts first. With a local shift
            // of 1 in x under a parent that scales by 2, x = 0 becomes 1 and then 2.
            const Matrix inWorld = local * world;
            for (const auto& c : o.children) visit(c, inWorld);
        }
    }

    static std::array<float, 3> apply(const Matrix& m, double x, double y, double z, bool point)
    {
        // A w of 1 adds the translation row to points; 0 leaves it out for normals.
        const double w = point ? 1 : 0;
        return {float(x * m._11 + y * m._21 + z * m._31 + w * m._41),
                float(x * m._12 + y * m._22 + z * m._32 + w * m._42),
                float(x * m._13 + y * m._23 + z * m._33 + w * m._43)};
    }

    // Polygons as fans of triangles, vertex indices checked against `limit`.
    static std::vector<std::array<std::size_t, 3>> polygons(Reader& r, std::size_t limit,
                                                            std::vector<std::size_t>& polygonOf)
    {
        std::vector<std::array<std::size_t, 3>> tris;
        const std::size_t n = r.count();
        for (std::size_t f = 0; f < n; ++f) {
            const std::size_t k = r.count();
            // Besides refusing degenerate input, this gives each polygon at least one triangle,
            // which the polygon count in mesh relies on.
            if (k < 3) throw Malformed();
            std::vector<std::size_t> idx(k);
            for (auto& i : idx) {
                i = r.count();
                if (i >= limit) throw Malformed();
            }
            // A fan around the first corner: corners 0 1 2 3 give (0,1,2) and (0,2,3). Both get
            // the same entry in polygonOf, so a material given per polygon can reach its
            // triangles.
            for (std::size_t j = 1; j + 1 < k; ++j) {
                tris.push_back({idx[0], idx[j], idx[j + 1]});
                polygonOf.push_back(f);
            }
        }
        return tris;
    }

    void mesh(const Object& o, const Matrix& world)
    {
        Reader r(o.numbers);
        // Indices in the file start at zero for each mesh. The sizes of the merged lists before
        // this mesh adds to them are the offsets that make its indices global.
        const std::size_t base = _out.positions.size();
        const std::size_t nv = r.count();
        for (std::size_t i = 0; i < nv; ++i) {
            const double x = r.real(), y = r.real(), z = r.real();
            _out.positions.push_back(apply(world, x, y, z, true));
        }
        std::vector<std::size_t> polygonOf;
        const auto tris = polygons(r, nv, polygonOf);
        const std::size_t nPolygons = polygonOf.empty() ? 0 : polygonOf.back() + 1;

        std::vector<std::array<std::size_t, 3>> normalTris;
        const std::size_t normalBase = _out.normals.size();
        std::vector<unsigned long> faceMaterial(nPolygons, 0);
        const auto materialBase = static_cast<unsigned long>(_out.materials.size());
        for (const auto& c : o.children) {
            if (c.type == "MeshNormals") {
                Reader rn(c.numbers);
                const std::size_t nn = rn.count();
                for (std::size_t i = 0; i < nn; ++i) {
                    const double x = rn.real(), y = rn.real(), z = rn.real();
                    auto v = apply(world, x, y, z, false);
                    const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
                    // A normal of zero length stays zero rather than being divided by zero.
                    if (l > 0)
                        for (auto& e : v) e /= l;
                    _out.normals.push_back(v);
                }
                std::vector<std::size_t> normalPolygonOf;
                normalTris = polygons(rn, nn, normalPolygonOf);
                // Normals are matched to faces by triangle number below, so both lists must have
                // the same length.
                if (normalTris.size() != tris.size()) throw Malformed();
            } else if (c.type == "MeshMaterialList") {
                Reader rm(c.numbers);
                const std::size_t nm = rm.count();
                const std::size_t nf = rm.count();
                // The list gives one material index per polygon, or a single index that then
                // serves the whole mesh.
                if (nf != nPolygons && nf != 1) throw Malformed();
                for (std::size_t f = 0; f < nf; ++f) {
                    const std::size_t m = rm.count();
                    if (m >= nm) throw Malformed();
                    if (nf == 1)
                        std::fill(faceMaterial.begin(), faceMaterial.end(), m);
                    else
                        faceMaterial[f] = static_cast<unsigned long>(m);
                }
                std::size_t got = 0;
                for (const auto& m : c.children) {
                    const Object* def = &m;
                    if (m.reference) {
                        auto it = _named.find(m.name);
                        if (it == _named.end()) throw Malformed();
                        def = it->second;
                    } else if (m.type != "Material") {
                        continue;
                    }
                    _out.materials.push_back(material(*def));
                    ++got;
                }
                // Indices were checked against nm, so that many materials must really have been
                // appended for them to be valid.
                if (got != nm) throw Malformed();
            }
        }
        for (std::size_t t = 0; t < tris.size(); ++t) {
            XFileFace f{};
            for (int k = 0; k < 3; ++k) {
                f.vertex[k] = base + tris[t][k];
                f.normal[k] = normalTris.empty() ? std::size_t(-1) : normalBase + normalTris[t][k];
            }
            f.material = materialBase + faceMaterial[polygonOf[t]];
            _out.faces.push_back(f);
        }
    }

    static XFileMaterial material(const Object& o)
    {
        Reader r(o.numbers);
        XFileMaterial m;
        D3DMATERIAL9& d = m.material;
        // Braced lists are evaluated from left to right, so the values are read in file order:
        // four for diffuse, one for power, three each for specular and emissive. The last two get
        // an alpha of 1.
        d.Diffuse = {float(r.real()), float(r.real()), float(r.real()), float(r.real())};
        d.Power = float(r.real());
        d.Specular = {float(r.real()), float(r.real()), float(r.real()), 1};
        d.Emissive = {float(r.real()), float(r.real()), float(r.real()), 1};
        for (const auto& c : o.children)
            if (c.type == "TextureFilename" && !c.strings.empty()) m.texture = c.strings.front();
        return m;
    }

    XFileMesh& _out;
    std::map<std::string, const Object*> _named;
};

}  // namespace

win::HRESULT parseXFile(const char* data, std::size_t size, XFileMesh& out)
{
    // Cleared here and again on Malformed, so a failed parse leaves no half-built mesh. Other
    // exceptions, such as running out of memory, pass through to the caller.
    out = XFileMesh();
    // "xof 0303txt 0032": magic, version, format, float size.
    if (!data || size < 16 || std::memcmp(data, "xof ", 4) != 0 ||
        std::memcmp(data + 8, "txt ", 4) != 0)
        return D3DXERR_INVALIDDATA;
    try {
        Lexer lex(data + 16, data + size);
        std::vector<Object> objects;
        std::string text;
        for (;;) {
            const Tok t = lex.next(text);
            if (t == Tok::End) break;
            if (t != Tok::Name) throw Malformed();
            if (text == "template") {
                skipTemplate(lex);
                continue;
            }
            Object o;
            o.type = text;
            parseBody(lex, o, 0);
            objects.push_back(std::move(o));
        }
        // Building waits until the vector has stopped growing, because Builder keeps pointers to
        // its elements.
        Builder(out).topLevel(objects);
    } catch (const Malformed&) {
        out = XFileMesh();
        return D3DXERR_INVALIDDATA;
    }
    return D3D_OK;
}

win::HRESULT readXFile(const std::string& path, XFileMesh& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return E_FAIL_D3DX;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching the end of the file does not set bad, so an empty file gets as far as parseXFile
    // and is refused there as invalid data.
    if (in.bad()) return E_FAIL_D3DX;
    return parseXFile(bytes.data(), bytes.size(), out);
}

}  // namespace d3d
