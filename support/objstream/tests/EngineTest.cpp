#include "support/objstream/Engine.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"
#include "support/objstream/ObjStreamError.h"

namespace ns {

// Five-character class name "ns::A": an int and a link to any object.
class A : public ost::BaseObject {
public:
    int value = 0;
    ost::BaseObject* link = nullptr;
    bool failWrite = false;
    bool failRead = false;

    const std::string& getClassName() const override
    {
        static const std::string name("A");
        return name;
    }
    const std::string& getFullyQualifiedName() const override
    {
        static const std::string name("ns::A");
        return name;
    }

protected:
    bool write(ost::Engine& engine) const override
    {
        if (failWrite) return false;
        engine << value << link;
        return true;
    }
    bool read(ost::Engine& engine) override
    {
        engine >> value >> link;
        return !failRead;
    }
};

// A chain whose links are read with the class checked.
class B : public ost::BaseObject {
public:
    B* next = nullptr;

    const std::string& getClassName() const override
    {
        static const std::string name("B");
        return name;
    }
    const std::string& getFullyQualifiedName() const override
    {
        static const std::string name("ns::B");
        return name;
    }

protected:
    bool write(ost::Engine& engine) const override
    {
        engine << next;
        return true;
    }
    bool read(ost::Engine& engine) override
    {
        engine >> next;
        return true;
    }
};

class Orphan : public A {
public:
    const std::string& getFullyQualifiedName() const override
    {
        static const std::string name("ns::Orphan");
        return name;
    }
};

ost::BaseObject* makeA()
{
    return new A;
}
ost::BaseObject* makeB()
{
    return new B;
}
ost::BaseObject* makeNothing()
{
    return nullptr;
}

const ost::TypeManager::Registration registerA("ns::A", &makeA);
const ost::TypeManager::Registration registerB("ns::B", &makeB);
const ost::TypeManager::Registration registerNothing("ns::Nothing", &makeNothing);

}  // namespace ns

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytesOf(const std::stringstream& stream)
{
    const std::string text = stream.str();
    return Bytes(text.begin(), text.end());
}

std::stringstream streamOf(const Bytes& bytes)
{
    std::stringstream stream(std::ios::in | std::ios::out | std::ios::binary);
    stream.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    return stream;
}

void append(Bytes& bytes, const Bytes& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

const Bytes kStart = {0x04, 0, 0, 0, 'O', 'B', 'S', 'T'};
const Bytes kEnd = {0x04, 0, 0, 0, 'O', 'B', 'E', 'N'};

// Runs a read and returns the message of the ObjStreamError it raised.
template <class Call>
std::string failureOf(Call call)
{
    try {
        call();
    } catch (const ost::ObjStreamError& e) {
        return e.what();
    }
    return "no error";
}

bool says(const std::string& what, const std::string& message)
{
    return what.find("\"" + message + "\"") != std::string::npos;
}

}  // namespace

TEST(EngineTest, SelfReferringObjectHasTheDocumentedBytes)
{
    ns::A a;
    a.value = 7;
    a.link = &a;
    ns::A second;
    std::stringstream stream;
    {
        ost::Engine engine(stream, ost::Engine::writeMode);
        engine << a;
        engine << &a;
        engine << second;
    }
    Bytes expected = {0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 'n', 's', ':', ':', 'A'};
    append(expected, kStart);
    append(expected, {7, 0, 0, 0, 0, 0, 0, 0});
    append(expected, kEnd);
    append(expected, {0, 0, 0, 0});              // the same object again
    append(expected, {1, 0, 0, 0, 0, 0, 0, 0});  // second object, class known
    append(expected, kStart);
    append(expected, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
    append(expected, kEnd);
    EXPECT_EQ(bytesOf(stream), expected);
}

TEST(EngineTest, ReadingRestoresSharedAndCyclicPointers)
{
    ns::A a;
    a.value = 7;
    a.link = &a;
    ns::A other;
    other.value = -3;
    other.link = &a;
    std::stringstream stream;
    {
        ost::Engine engine(stream, ost::Engine::writeMode);
        engine << &a << &a << &other << static_cast<const ost::BaseObject*>(nullptr);
    }
    ost::Engine engine(stream, ost::Engine::readMode);
    ost::BaseObject* first = nullptr;
    ost::BaseObject* again = nullptr;
    ost::BaseObject* third = nullptr;
    ns::A stale;
    ost::BaseObject* none = &stale;
    engine >> first >> again >> third >> none;
    std::unique_ptr<ost::BaseObject> own1(first), own3(third);

    auto* readA = dynamic_cast<ns::A*>(first);
    auto* readOther = dynamic_cast<ns::A*>(third);
    ASSERT_NE(readA, nullptr);
    ASSERT_NE(readOther, nullptr);
    EXPECT_EQ(readA->value, 7);
    EXPECT_EQ(readA->link, readA);
    EXPECT_EQ(again, first);
    EXPECT_EQ(readOther->value, -3);
    EXPECT_EQ(readOther->link, readA);
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(engine.eof());
}

TEST(EngineTest, ScalarsHaveFixedLittleEndianWidths)
{
    std::stringstream stream;
    ost::Engine writer(stream, ost::Engine::writeMode);
    writer << 'x' << static_cast<unsigned char>(0xFE) << static_cast<short>(-2)
           << static_cast<unsigned short>(0x1234) << u'\u20AC' << -2 << 0x01020304u << 1.0f
           << static_cast<int64_t>(-2) << static_cast<uint64_t>(0x0102030405060708ull) << 1.0
           << true << false;
    const Bytes expected = {'x',  0xFE,                                       // chars
                            0xFE, 0xFF, 0x34, 0x12, 0xAC, 0x20,               // 16-bit
                            0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01,   // int, unsigned
                            0x00, 0x00, 0x80, 0x3F,                           // float 1
                            0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,   // int64 -2
                            0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,   // uint64
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,   // double 1
                            0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};  // true, false
    EXPECT_EQ(bytesOf(stream), expected);

    ost::Engine reader(stream, ost::Engine::readMode);
    char c = 0;
    unsigned char uc = 0;
    short s = 0;
    unsigned short us = 0;
    char16_t w = 0;
    int i = 0;
    unsigned u = 0;
    float f = 0;
    int64_t l = 0;
    uint64_t ul = 0;
    double d = 0;
    bool t = false, fl = true;
    reader >> c >> uc >> s >> us >> w >> i >> u >> f >> l >> ul >> d >> t >> fl;
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(uc, 0xFE);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(us, 0x1234);
    EXPECT_EQ(w, u'\u20AC');
    EXPECT_EQ(i, -2);
    EXPECT_EQ(u, 0x01020304u);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(l, -2);
    EXPECT_EQ(ul, 0x0102030405060708ull);
    EXPECT_EQ(d, 1.0);
    EXPECT_TRUE(t);
    EXPECT_FALSE(fl);
    EXPECT_TRUE(reader.eof());
}

TEST(EngineTest, BoolIsTrueOnlyForOne)
{
    struct Case {
        Bytes bytes;
        bool value;
    };
    const Case cases[] = {
        {{1, 0, 0, 0}, true}, {{2, 0, 0, 0}, false}, {{0, 1, 0, 0}, false}, {{0, 0, 0, 0}, false}};
    for (const auto& c : cases) {
        auto stream = streamOf(c.bytes);
        ost::Engine engine(stream, ost::Engine::readMode);
        bool value = !c.value;
        engine >> value;
        EXPECT_EQ(value, c.value) << int(c.bytes[0]) << int(c.bytes[1]);
    }
}

TEST(EngineTest, StringsAreCountedAndCutAtZeroWhenRead)
{
    std::stringstream stream;
    ost::Engine writer(stream, ost::Engine::writeMode);
    writer << std::string() << std::string("ab\0cd", 5);
    const Bytes expected = {0, 0, 0, 0, 5, 0, 0, 0, 'a', 'b', 0, 'c', 'd'};
    EXPECT_EQ(bytesOf(stream), expected);

    ost::Engine reader(stream, ost::Engine::readMode);
    std::string empty = "was", cut;
    reader >> empty >> cut;
    EXPECT_EQ(empty, "");
    EXPECT_EQ(cut, "ab");
    EXPECT_TRUE(reader.eof());
}

TEST(EngineTest, MarkersAreNotChecked)
{
    Bytes bytes = {0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 'n', 's', ':', ':', 'A'};
    append(bytes, {2, 0, 0, 0, 'x', 'y'});
    append(bytes, {9, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
    append(bytes, {0, 0, 0, 0});
    auto stream = streamOf(bytes);
    ost::Engine engine(stream, ost::Engine::readMode);
    ost::BaseObject* object = nullptr;
    engine >> object;
    std::unique_ptr<ost::BaseObject> own(object);
    auto* a = dynamic_cast<ns::A*>(object);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->value, 9);
    EXPECT_EQ(a->link, nullptr);
    EXPECT_TRUE(engine.eof());
}

TEST(EngineTest, ReadingPastTheEndFails)
{
    auto stream = streamOf({1, 2, 3});
    ost::Engine engine(stream, ost::Engine::readMode);
    EXPECT_FALSE(engine.eof());
    int value = 0;
    EXPECT_TRUE(says(failureOf([&] { engine >> value; }), "Unable to read stream"));
}

TEST(EngineTest, TargetObjectIsFilledWhateverItsClass)
{
    ns::A a;
    a.value = 5;
    std::stringstream stream;
    {
        ost::Engine engine(stream, ost::Engine::writeMode);
        engine << &a;
    }
    // Reading into an existing object of another class fills it.
    ns::Orphan orphan;
    ost::BaseObject* target = &orphan;
    ost::Engine engine(stream, ost::Engine::readMode);
    engine >> target;
    EXPECT_EQ(target, &orphan);
    EXPECT_EQ(orphan.value, 5);
}

TEST(EngineTest, ReferenceFormFillsOrLeavesTheGivenObject)
{
    ns::A a;
    a.value = 11;
    std::stringstream stream;
    {
        ost::Engine engine(stream, ost::Engine::writeMode);
        engine << a << a;
    }
    ost::Engine engine(stream, ost::Engine::readMode);
    ns::A first, second;
    second.value = 99;
    engine >> first >> second;
    EXPECT_EQ(first.value, 11);
    EXPECT_EQ(second.value, 99);  // a back-reference leaves it untouched
    EXPECT_TRUE(engine.eof());
}

TEST(EngineTest, EnginesCountIdsIndependently)
{
    ns::A a, b;
    std::stringstream one, two;
    {
        ost::Engine writeOne(one, ost::Engine::writeMode);
        ost::Engine writeTwo(two, ost::Engine::writeMode);
        writeOne << &a << &a;
        writeTwo << &b;
    }
    const Bytes first = bytesOf(one), second = bytesOf(two);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 8), Bytes({0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(second.begin(), second.begin() + 8), Bytes({0, 0, 0, 0, 0, 0, 0, 0}));

    // The back-reference in the second half means nothing to a fresh engine.
    ost::BaseObject* object = nullptr;
    {
        ost::Engine reader(one, ost::Engine::readMode);
        reader >> object;
    }
    std::unique_ptr<ost::BaseObject> own(object);
    ost::Engine fresh(one, ost::Engine::readMode);
    ost::BaseObject* again = nullptr;
    EXPECT_TRUE(says(failureOf([&] { fresh >> again; }), "Unable to read stream"));
}

TEST(EngineTest, FailuresOfObjectsAndRegistryAreReported)
{
    {
        ns::A a;
        a.failWrite = true;
        std::stringstream stream;
        ost::Engine engine(stream, ost::Engine::writeMode);
        EXPECT_TRUE(says(failureOf([&] { engine << a; }), "Unable to write object ns::A"));
        Bytes expected = {0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 'n', 's', ':', ':', 'A'};
        append(expected, kStart);
        EXPECT_EQ(bytesOf(stream), expected);
    }
    {
        ns::A a;
        std::stringstream stream;
        {
            ost::Engine engine(stream, ost::Engine::writeMode);
            engine << a;
        }
        ns::A target;
        target.failRead = true;
        ost::Engine engine(stream, ost::Engine::readMode);
        EXPECT_TRUE(says(failureOf([&] { engine >> target; }), "Unable to read object ns::A"));
    }
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"ns::Nothing", "Unable to instantiate object of class ns::Nothing"},
        {"ns::Unknown", "Can't find registered className ns::Unknown, can't create object"},
    };
    for (const auto& c : cases) {
        const std::string name = c.name;
        Bytes bytes = {0, 0, 0, 0, 0, 0, 0, 0, static_cast<unsigned char>(name.size()), 0, 0, 0};
        bytes.insert(bytes.end(), name.begin(), name.end());
        append(bytes, kStart);
        auto stream = streamOf(bytes);
        ost::Engine engine(stream, ost::Engine::readMode);
        ost::BaseObject* object = nullptr;
        EXPECT_TRUE(says(failureOf([&] { engine >> object; }), c.message)) << c.name;
        EXPECT_EQ(object, nullptr);
    }
}

TEST(EngineTest, IdsThatNameNothingAreRefused)
{
    struct Case {
        const char* what;
        Bytes bytes;
        const char* message;
    };
    const Case cases[] = {
        {"object id beyond the next", {1, 0, 0, 0, 0, 0, 0, 0}, "Unknown object id in stream"},
        {"class id beyond the next", {0, 0, 0, 0, 1, 0, 0, 0}, "Unknown class id in stream"},
    };
    for (const auto& c : cases) {
        auto stream = streamOf(c.bytes);
        ost::Engine engine(stream, ost::Engine::readMode);
        ost::BaseObject* object = nullptr;
        EXPECT_TRUE(says(failureOf([&] { engine >> object; }), c.message)) << c.what;
        auto again = streamOf(c.bytes);
        ost::Engine byReference(again, ost::Engine::readMode);
        ns::A a;
        EXPECT_TRUE(says(failureOf([&] { byReference >> a; }), c.message)) << c.what;
    }
    // -1 where an object is read by reference is no object id either.
    auto stream = streamOf({0xFF, 0xFF, 0xFF, 0xFF});
    ost::Engine engine(stream, ost::Engine::readMode);
    ns::A a;
    EXPECT_TRUE(says(failureOf([&] { engine >> a; }), "Unknown object id in stream"));
}

TEST(EngineTest, TypedPointersRefuseObjectsOfAnotherClass)
{
    // A chain of B whose link is an A: a new record of class A, then a
    // back-reference to it.
    ns::A a;
    std::stringstream stream;
    {
        ost::Engine engine(stream, ost::Engine::writeMode);
        engine << &a;
    }
    Bytes newRecord = bytesOf(stream);
    Bytes bytes = {0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 'n', 's', ':', ':', 'B'};
    append(bytes, kStart);
    Bytes renumbered = newRecord;
    renumbered[0] = 1;  // object id 1
    renumbered[4] = 1;  // class id 1
    append(bytes, renumbered);

    const unsigned long before = ost::BaseObject::getNbInstancesOfBaseObject();
    {
        auto in = streamOf(bytes);
        ost::Engine engine(in, ost::Engine::readMode);
        ns::B* chain = nullptr;
        EXPECT_TRUE(says(failureOf([&] { engine >> chain; }), "Unexpected object of class ns::A"));
        ASSERT_NE(chain, nullptr);
        EXPECT_EQ(chain->next, nullptr);
        delete chain;
    }
    EXPECT_EQ(ost::BaseObject::getNbInstancesOfBaseObject(), before);  // refused object freed

    // An A read first, then a B pointer that refers back to it.
    Bytes backRef = newRecord;
    append(backRef, {0, 0, 0, 0});
    auto in = streamOf(backRef);
    ost::Engine engine(in, ost::Engine::readMode);
    ns::A* first = nullptr;
    ns::B* wrong = nullptr;
    engine >> first;
    std::unique_ptr<ns::A> own(first);
    EXPECT_TRUE(says(failureOf([&] { engine >> wrong; }), "Unexpected object of class ns::A"));
    EXPECT_EQ(wrong, nullptr);
}

TEST(EngineTest, CountsLargerThanTheDataFailWithoutAllocatingThem)
{
    auto stream = streamOf({0xF0, 0xFF, 0xFF, 0xFF, 'a', 'b'});
    ost::Engine engine(stream, ost::Engine::readMode);
    std::string text = "kept";
    EXPECT_TRUE(says(failureOf([&] { engine >> text; }), "Unable to read stream"));
    EXPECT_EQ(text, "kept");
}

TEST(EngineTest, NestingIsBounded)
{
    // Within the bound a chain goes out and comes back.
    std::vector<std::unique_ptr<ns::B>> chain(ost::Engine::kMaxObjectNesting);
    for (auto& link : chain) link = std::make_unique<ns::B>();
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) chain[i]->next = chain[i + 1].get();
    std::stringstream stream;
    {
        ost::Engine engine(stream, ost::Engine::writeMode);
        engine << chain.front().get();
    }
    {
        ost::Engine engine(stream, ost::Engine::readMode);
        ns::B* head = nullptr;
        engine >> head;
        std::size_t length = 0;
        while (head) {
            std::unique_ptr<ns::B> link(head);
            head = head->next;
            ++length;
        }
        EXPECT_EQ(length, chain.size());
    }

    // One more level is refused on both sides.
    auto extra = std::make_unique<ns::B>();
    chain.back()->next = extra.get();
    std::stringstream deeper;
    ost::Engine writer(deeper, ost::Engine::writeMode);
    EXPECT_TRUE(says(failureOf([&] { writer << chain.front().get(); }), "Object nesting too deep"));

    Bytes bytes;
    for (unsigned i = 0; i <= ost::Engine::kMaxObjectNesting; ++i) {
        append(bytes, {static_cast<unsigned char>(i), static_cast<unsigned char>(i >> 8), 0, 0});
        if (i == 0) {
            append(bytes, {0, 0, 0, 0, 5, 0, 0, 0, 'n', 's', ':', ':', 'B'});
        } else {
            append(bytes, {0, 0, 0, 0});
        }
        append(bytes, kStart);
    }
    std::vector<ost::BaseObject*> created;
    auto in = streamOf(bytes);
    ost::Engine reader(in, ost::Engine::readMode);
    ns::B* head = nullptr;
    EXPECT_TRUE(says(failureOf([&] { reader >> head; }), "Object nesting too deep"));
    while (head) {
        std::unique_ptr<ns::B> link(head);
        head = head->next;
    }
}

TEST(EngineTest, VectorsAndMatricesAreCountedDoubles)
{
    const double values[6] = {1, 2, 3, 4, 5, 0.5};
    const Vector empty;
    const Vector pair(values, 2);
    const Matrix matrix(values, 2, 3);
    std::stringstream stream;
    ost::Engine writer(stream, ost::Engine::writeMode);
    writer << empty << pair << matrix;

    // IEEE 754 doubles, little-endian: only the two top bytes are non-zero.
    auto doubleBytes = [](unsigned char b6, unsigned char b7) {
        return Bytes({0, 0, 0, 0, 0, 0, b6, b7});
    };
    Bytes expected = {0, 0, 0, 0, 2, 0, 0, 0};
    append(expected, doubleBytes(0xF0, 0x3F));  // 1
    append(expected, doubleBytes(0x00, 0x40));  // 2
    append(expected, {2, 0, 0, 0, 3, 0, 0, 0});
    for (const auto& top : {Bytes{0xF0, 0x3F}, Bytes{0x00, 0x40}, Bytes{0x08, 0x40},
                            Bytes{0x10, 0x40}, Bytes{0x14, 0x40}, Bytes{0xE0, 0x3F}})
        append(expected, doubleBytes(top[0], top[1]));
    EXPECT_EQ(bytesOf(stream), expected);

    ost::Engine reader(stream, ost::Engine::readMode);
    Vector readEmpty(values, 3), readPair;
    Matrix readMatrix;
    reader >> readEmpty >> readPair >> readMatrix;
    EXPECT_EQ(readEmpty.size(), 0u);
    ASSERT_EQ(readPair.size(), 2u);
    EXPECT_EQ(readPair[0], 1.0);
    EXPECT_EQ(readPair[1], 2.0);
    ASSERT_EQ(readMatrix.getNbRow(), 2u);
    ASSERT_EQ(readMatrix.getNbCol(), 3u);
    EXPECT_EQ(readMatrix.at(0, 2), 3.0);
    EXPECT_EQ(readMatrix.at(1, 0), 4.0);
    EXPECT_EQ(readMatrix.at(1, 2), 0.5);
    EXPECT_TRUE(reader.eof());
}

TEST(EngineTest, ArrayCountsBeyondTheDataOrTheStorageAreRefused)
{
    const double kept[2] = {8, 9};
    struct Case {
        const char* what;
        Bytes bytes;
        bool matrix;
    };
    const Case cases[] = {
        {"vector count beyond the data", {0xFF, 0xFF, 0xFF, 0x1F, 0, 0, 0, 0}, false},
        {"vector bytes beyond 32 bits", {0, 0, 0, 0x20, 0, 0, 0, 0}, false},
        {"matrix beyond the data", {0, 0x10, 0, 0, 0, 0x10, 0, 0, 1, 2}, true},
        {"matrix rows beyond int", {0, 0, 0, 0x80, 0, 0, 0, 0}, true},
        {"matrix elements beyond 32 bits", {0, 0, 1, 0, 0, 0x20, 0, 0}, true},
    };
    for (const auto& c : cases) {
        auto stream = streamOf(c.bytes);
        ost::Engine engine(stream, ost::Engine::readMode);
        Vector vector(kept, 2);
        Matrix matrix(kept, 1, 2);
        const std::string what =
            c.matrix ? failureOf([&] { engine >> matrix; }) : failureOf([&] { engine >> vector; });
        EXPECT_TRUE(says(what, "Unable to read stream")) << c.what << what;
        EXPECT_EQ(vector.size(), 2u);
        EXPECT_EQ(matrix.getNbCol(), 2u);
    }
}
