/*
 * Moves target coordinates between a body and text or CSV files. Exports walk the body's id list
 * and write one line per target; ids and sizes are not written. Imports do not touch a body: they
 * parse into local lists and swap these into the caller's vectors as the last step. Failure is
 * reported by returning false, usually with a log entry, and exceptions raised during the transfer
 * are caught here.
 */
#include "bodies/stiffset/StiffsetExchange.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <list>
#include <sstream>

#include "bodies/stiffset/Stiffset.h"
#include "bodies/stiffset/StiffsetError.h"
#include "library/processing/math/Vector.h"
#include "support/system/ICSVFile.h"
#include "support/system/SystemError.h"

namespace Rb {

namespace {

// Position, normal and scale, separated by tabs, with six decimals each. importFromTxt reads the
// same seven fields in this order.
constexpr const char* kTxtFormat = "%lf\t%lf\t%lf\t%lf\t%lf\t%lf\t%lf\n";

Vector point(double x, double y, double z)
{
    Vector v(3);
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

// The classic locale keeps the decimal point a "." whatever the global locale is. Three decimals
// are kept, so 1.23456 becomes "1.235" and finer detail is lost in a CSV export.
std::string stiffsetExchangeFixed3(double value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::fixed << std::setprecision(3) << value;
    return text.str();
}

// The whole cell must be a number: no blank, tab or other character around it.
bool parseNumber(const std::string& cell, double& value)
{
    // Both tests are needed: strtod skips leading blanks by itself, and for an empty cell the end
    // check below would succeed without any digit read.
    if (cell.empty() || std::isspace(static_cast<unsigned char>(cell.front()))) return false;
    char* end = nullptr;
    value = std::strtod(cell.c_str(), &end);
    // strtod stops at the first character it cannot use. For "1.5x" it stops after three of four
    // characters, so the cell is refused.
    return end == cell.c_str() + cell.size();
}

// Rows of cells as the CSV writer lays them out: each cell padded to the
// width of its column's longest cell and followed by ";", one line per row.
std::string csvTable(const std::vector<std::vector<std::string>>& rows)
{
    // The widths need a full pass first, because a later row may hold the longest cell. Rows may
    // differ in length. A width is never below the size of a cell in its column, so the padding
    // count cannot wrap around: "12.500" under a ten-character title gets four blanks, then ";".
    std::vector<std::size_t> widths;
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (widths.size() <= c) widths.resize(c + 1, 0);
            widths[c] = std::max(widths[c], row[c].size());
        }
    std::string text;
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            text += row[c];
            text.append(widths[c] - row[c].size(), ' ');
            text += ';';
        }
        text += '\n';
    }
    return text;
}

}  // namespace

bool exportToTxt(const Stiffset& body, std::string fileName)
{
    // Opening with "w" empties an existing file at once, so a later failure leaves a partial file
    // behind.
    std::FILE* file = std::fopen(fileName.c_str(), "w");
    if (!file) return false;
    try {
        std::list<int> ids;
        body.getTargetsList(ids);
        for (int id : ids) {
            // The normal starts at zero, so a target without one is written as 0 0 0, the same
            // value importFromTxt supplies for a line without a normal.
            double x, y, z, i = 0.0, j = 0.0, k = 0.0;
            body.getTargetPosition(id, x, y, z);
            if (body.hasNormal(id)) body.getTargetNormal(id, i, j, k);
            if (std::fprintf(file, kTxtFormat, x, y, z, i, j, k, 1.0) < 0) {
                LOG4CPLUS_ERROR(g_stiffsetLogger,
                                "Could not write target " << id << " in file " << fileName);
                std::fclose(file);
                return false;
            }
        }
    } catch (...) {
        // The file handle has no destructor to close it, so an exception from the body must be
        // caught here for fclose to run.
        LOG4CPLUS_ERROR(g_stiffsetLogger, "Unknown error exporting to " << fileName);
        std::fclose(file);
        return false;
    }
    // Buffered lines reach the file only here: a failed close is a failed export.
    if (std::fclose(file) != 0) {
        LOG4CPLUS_ERROR(g_stiffsetLogger, "Unknown error exporting to " << fileName);
        return false;
    }
    return true;
}

bool importFromTxt(std::vector<Vector>& positions, std::vector<Vector>& normals,
                   std::string fileName)
{
    std::ifstream file(fileName, std::ios::in | std::ios::binary);
    if (!file.is_open()) return false;
    // Read into copies: a refused file leaves both lists as they were.
    std::vector<Vector> readPositions, readNormals;
    try {
        std::string line;
        for (unsigned long number = 1; std::getline(file, line); ++number) {
            // Up to seven numbers separated by blanks or tabs: x y z, then
            // i j k, then the scale; a line of blanks only is skipped.
            std::istringstream fields(line);
            fields.imbue(std::locale::classic());
            std::vector<double> v;
            std::string field;
            bool numbers = true;
            // Extraction treats a carriage return as blank, so lines ending in CR LF read
            // correctly despite the binary mode. An eighth field or one that is not a number makes
            // the whole line invalid.
            while (fields >> field) {
                double value = 0.0;
                if (v.size() == 7 || !parseNumber(field, value)) {
                    numbers = false;
                    break;
                }
                v.push_back(value);
            }
            if (numbers && v.empty()) continue;
            if (!numbers || v.size() < 3) {
                LOG4CPLUS_ERROR(g_stiffsetLogger,
                                "Could not read line " << number << " in file " << fileName);
                return false;
            }
            double scale = 1.0;
            // The scale applies only to a full line of seven and divides position and normal
            // alike: 2 4 6 0 0 2 2 gives position (1,2,3) and normal (0,0,1). Zero is refused
            // before the division.
            if (v.size() == 7) {
                scale = v[6];
                if (scale == 0.0) {
                    LOG4CPLUS_ERROR(g_stiffsetLogger,
                                    "Could not read scale 0 in file " << fileName);
                    return false;
                }
            }
            readPositions.push_back(point(v[0] / scale, v[1] / scale, v[2] / scale));
            // Adds a normal for every position, so both lists keep the same length and index.
            // Lines of three to five numbers get a zero normal, and a fourth or fifth number is
            // ignored.
            readNormals.push_back(v.size() >= 6 ? point(v[3] / scale, v[4] / scale, v[5] / scale)
                                                : point(0.0, 0.0, 0.0));
        }
        // getline also ends the loop on a read error; bad() tells that apart from the normal end
        // of the file.
        if (file.bad()) {
            LOG4CPLUS_ERROR(g_stiffsetLogger, "Unknown error importing from " << fileName);
            return false;
        }
    } catch (...) {
        LOG4CPLUS_ERROR(g_stiffsetLogger, "Unknown error importing from " << fileName);
        return false;
    }
    positions.swap(readPositions);
    normals.swap(readNormals);
    return true;
}

bool exportToCsv(const Stiffset& body, std::string fileName)
{
    {
        // Append mode tests whether the file can be written without emptying it. The old content
        // survives if collecting the targets fails, though a file that did not exist is created.
        std::ofstream probe(fileName, std::ios::app);
        if (!probe.is_open()) return false;
    }
    // The table goes straight to this call's own stream: no logger shared
    // with other exports or other messages.
    try {
        std::vector<std::vector<std::string>> rows;
        // The blanks in the titles set a minimum column width of ten.
        rows.push_back({"X         ", "Y         ", "Z         "});
        std::list<int> ids;
        body.getTargetsList(ids);
        for (int id : ids) {
            double x, y, z;
            body.getTargetPosition(id, x, y, z);
            rows.push_back(
                {stiffsetExchangeFixed3(x), stiffsetExchangeFixed3(y), stiffsetExchangeFixed3(z)});
        }
        std::ofstream out(fileName, std::ios::out | std::ios::trunc | std::ios::binary);
        out << csvTable(rows);
        // Closing before the test brings errors from the final flush into the stream state.
        out.close();
        if (!out) {
            LOG4CPLUS_ERROR(g_stiffsetLogger, "Unknown error exporting to " << fileName);
            return false;
        }
    } catch (...) {
        LOG4CPLUS_ERROR(g_stiffsetLogger, "Unknown error exporting to " << fileName);
        return false;
    }
    return true;
}

bool importFromCsv(std::vector<Vector>& positions, std::string fileName)
{
    sys::ICSVFile reader;
    // Always returns false so that the failure paths can close and return in one expression. An
    // exception from close is swallowed, as the import has already failed.
    const auto close = [&] {
        try {
            if (reader.isOpen()) reader.close();
        } catch (...) {
        }
        return false;
    };
    const auto unknown = [&] {
        LOG4CPLUS_ERROR(g_stiffsetLogger, "Unknown error importing from " << fileName);
        return close();
    };
    const auto invalid = [&] {
        LOG4CPLUS_ERROR(g_stiffsetLogger,
                        "Invalid import file, can't read data file ('" << fileName << "')");
        return close();
    };
    // Read into a copy: a refused file leaves the list as it was.
    std::vector<Vector> read;
    try {
        reader.setFileName(fileName);
        reader.open(true);
        const unsigned lines = reader.getNbLines();
        for (unsigned line = 0; line < lines; ++line) {
            // An empty last line is what a final line break leaves and is skipped; an empty line
            // elsewhere goes on to the cell lookup.
            if (line + 1 == lines && reader.getLineNbCol(line) == 0) continue;
            double xyz[3];
            static const char* const kColumns[3] = {"X", "Y", "Z"};
            for (int c = 0; c < 3; ++c) {
                const std::string* cell = nullptr;
                try {
                    // A SystemError here is reported as invalid data; other exceptions reach the
                    // outer handler and are logged as unknown errors.
                    cell = &reader.getValue(line, kColumns[c]);
                } catch (const sys::SystemError&) {
                    return invalid();
                }
                if (!parseNumber(*cell, xyz[c])) return invalid();
            }
            read.push_back(point(xyz[0], xyz[1], xyz[2]));
        }
        // Closed inside the try block and before the swap, so a failing close still counts as a
        // failed import and leaves positions unchanged.
        reader.close();
    } catch (...) {
        return unknown();
    }
    positions.swap(read);
    return true;
}

}  // namespace Rb
