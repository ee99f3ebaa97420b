/*
 * Checks the text records written as "key: value" and the functions that read them back from a
 * stream. Writers append to a stream and readers search forward in it for their key, so a sequence
 * of records has to be read in the order it was written. Scalars sit on the line of their key,
 * while vectors and matrices put a size there and their numbers on the lines below. The later
 * tests cover what the readers accept, where a search gives up, and how a size mismatch is
 * reported.
 */
#include "support/system/KeyedRecords.h"

#include <gtest/gtest.h>

#include <sstream>

#include "library/processing/math/MathError.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

TEST(KeyedRecordsTest, RecordsHaveKeyColonValueLines)
{
    const double v[3] = {1, 2.5, -3};
    const double m[4] = {1, 2, 3, 4};
    std::ostringstream os;
    sys::fwriteInt(os, "count", 12);
    sys::fwriteDouble(os, "ratio", 1.0 / 3.0);
    sys::fwriteBool(os, "flag", true);
    sys::fwriteString(os, "name", "a b ");
    sys::fwriteVector(os, "offset", Vector(v, 3));
    sys::fwriteMatrix(os, "m", Matrix(m, 2, 2));
    // Every element is followed by two blanks, the last one in a row included. The matrix takes
    // its array row by row, so {1, 2, 3, 4} as 2 x 2 prints 1 and 2 above 3 and 4.
    EXPECT_EQ(os.str(),
              "count: 12\n"
              "ratio: 0.333333\n"
              "flag: true\n"
              "name: a b \n"
              "offset: Row(3)\n"
              "1.000000  2.500000  -3.000000  \n"
              "m: Row(2) x Col(2)\n"
              "1.000000  2.000000  \n"
              "3.000000  4.000000  \n");
    // A new stream has boolalpha off, so this shows that the writers leave the flag set on the
    // caller's stream.
    EXPECT_TRUE(os.flags() & std::ios::boolalpha);
}

TEST(KeyedRecordsTest, RecordsReadBackInWrittenOrder)
{
    const double v[3] = {1, 2.5, -3};
    const double m[6] = {1, 2, 3, 4, 5, 6.25};
    std::stringstream io;
    sys::fwriteInt(io, "count", 12);
    sys::fwriteVector(io, "offset", Vector(v, 3));
    sys::fwriteDouble(io, "ratio", 0.125);
    sys::fwriteMatrix(io, "m", Matrix(m, 2, 3));
    sys::fwriteBool(io, "flag", false);
    sys::fwriteString(io, "name", "a b ");

    // The start values differ from the written ones, so a read that reports success without
    // storing anything is noticed.
    int count = 0;
    Vector offset(3u, Vector::ZERO);
    double ratio = 0;
    Matrix matrix(2, 3, Matrix::ZERO);
    bool flag = true;
    std::string name;
    EXPECT_TRUE(sys::freadInt(io, "count", count));
    EXPECT_TRUE(sys::freadVector(io, "offset", offset));
    EXPECT_TRUE(sys::freadDouble(io, "ratio", ratio));
    EXPECT_TRUE(sys::freadMatrix(io, "m", matrix));
    EXPECT_TRUE(sys::freadBool(io, "flag", flag));
    EXPECT_TRUE(sys::freadString(io, "name", name));
    EXPECT_EQ(count, 12);
    EXPECT_EQ(offset[0], 1.0);
    EXPECT_EQ(offset[1], 2.5);
    EXPECT_EQ(offset[2], -3.0);
    EXPECT_EQ(ratio, 0.125);
    // Row 1, column 2 of a matrix with three columns is element 1 * 3 + 2 = 5 of the array, which
    // is 6.25.
    EXPECT_EQ(matrix.at(1, 2), 6.25);
    EXPECT_EQ(matrix.at(0, 1), 2.0);
    EXPECT_FALSE(flag);
    EXPECT_EQ(name, "a b ");
    // Everything was consumed.
    EXPECT_FALSE(sys::freadInt(io, "count", count));
}

TEST(KeyedRecordsTest, ScalarReadsFindTheKeyAnywhereInALine)
{
    struct Case {
        const char* text;
        const char* key;
        bool found;
        int value;
    };
    // The key may match the tail of a longer word: "size" is found within "maxsize: 4", so the
    // result is 4 and the later "size: 5" is not reached. Text after the number is ignored, but a
    // key without a number counts as not found.
    const Case cases[] = {
        {"count: 12\n", "count", true, 12},
        {"count:\n", "count", false, 0},
        {"count: \n", "count", false, 0},
        {"maxsize: 4\nsize: 5\n", "size", true, 4},
        {"other: 1\ncount: 7 apples\n", "count", true, 7},
        {"count: x\n", "count", false, 0},
        {"count: 9\r\n", "count", true, 9},
        {"", "count", false, 0},
        {"unrelated: 3", "count", false, 0},
    };
    for (const auto& c : cases) {
        std::istringstream is(c.text);
        int value = 0;
        EXPECT_EQ(sys::freadInt(is, c.key, value), c.found) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(KeyedRecordsTest, BoolsAreTextualAndStringsUntrimmed)
{
    struct Case {
        const char* text;
        bool found;
        bool value;
    };
    // Only the words count as bools, so "1" is refused and the target keeps false.
    const Case cases[] = {
        {"flag: true\n", true, true}, {"flag: false\n", true, false}, {"flag: 1\n", false, false}};
    for (const auto& c : cases) {
        std::istringstream is(c.text);
        bool value = false;
        EXPECT_EQ(sys::freadBool(is, "flag", value), c.found) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    // One blank after the colon belongs to the record and the CR to the line end; the second
    // leading blank and the trailing one are part of the value.
    std::istringstream is("name:  two  spaces \r\n");
    std::string name;
    EXPECT_TRUE(sys::freadString(is, "name", name));
    EXPECT_EQ(name, " two  spaces ");
}

TEST(KeyedRecordsTest, OverlongLineEndsTheSearch)
{
    // A line of 600 characters stops the search although the key stands on the next line, while
    // one of 500 is passed over.
    std::istringstream is(std::string(600, 'x') + "\ncount: 1\n");
    int value = 0;
    EXPECT_FALSE(sys::freadInt(is, "count", value));
    std::istringstream fits(std::string(500, 'x') + "\ncount: 1\n");
    EXPECT_TRUE(sys::freadInt(fits, "count", value));
}

TEST(KeyedRecordsTest, VectorReadTakesTheSizeOfTheTarget)
{
    const double v[3] = {1.23456789, 2.5, -3};
    std::stringstream io;
    sys::fwriteVector(io, "offset", Vector(v, 3));
    // Puts a line of text behind the three numbers, so a read that wants a fourth number meets
    // "next:" instead of the end of the stream.
    io << "next: 1\n";
    const std::string text = io.str();

    std::istringstream three(text);
    Vector exact(3u, Vector::ZERO);
    EXPECT_TRUE(sys::freadVector(three, "offset", exact));
    // The text holds 1.23456789 rounded to 1.234568, and parsing that gives the same double as the
    // literal, so exact comparison works.
    EXPECT_EQ(exact[0], 1.234568);  // six decimals

    std::istringstream four(text);
    Vector tooLong(4u, Vector::ZERO);
    try {
        sys::freadVector(four, "offset", tooLong);
        ADD_FAILURE() << "no error";
    } catch (const MathError& e) {
        EXPECT_NE(std::string(e.what()).find("\" Read Vector Error \""), std::string::npos);
    }

    // Asking for a matrix where a vector record stands returns false, unlike the short vector
    // above, which throws.
    std::istringstream forMatrix(text);
    Matrix tooBig(2, 2, Matrix::ZERO);
    EXPECT_FALSE(sys::freadMatrix(forMatrix, "offset", tooBig));
}
