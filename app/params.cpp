// The parameter file reader.
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/app.h"
#include "platform/memstream.h"
#include "platform/userfile.h"
#include "sim/sim.h"

namespace {

// The byte size of a table array is held in 16 bits: at most 8191 rows.
constexpr int maxRows = 8191;

// The two arrays of a table.
struct TableArrays {
    double* first;   // Mach numbers, or times
    double* second;  // drag coefficients, or thrusts
};

// Arrays taken by the last successful allocation of each table. They are
// released only when a later read replaces them in the record, so repeated
// reads do not leak; arrays that someone else put into the record are never
// touched.
TableArrays ownedDrag;
TableArrays ownedThrust;

double* takeArray(int rows) { return static_cast<double*>(std::calloc(static_cast<size_t>(rows), sizeof(double))); }

// Two zero-filled arrays of rows doubles, the first taken first, which
// replace the reader's arrays of that table; false when either cannot be had.
bool takeTable(int rows, TableArrays& owned, TableArrays* fresh) {
    double* first = takeArray(rows);
    double* second = first ? takeArray(rows) : nullptr;
    if (!second) {
        std::free(first);
        return false;
    }
    std::free(owned.first);
    std::free(owned.second);
    owned = TableArrays{first, second};
    *fresh = owned;
    return true;
}

// The next significant line into buffer (256 bytes); false at the end of the file.
bool nextSignificantLine(FILE* file, char* buffer) {
    do {
        if (!std::fgets(buffer, 255, file)) return false;
    } while (significantLength(buffer) == 0);
    return true;
}

bool readSingleValue(FILE* file, char* buffer, double* value) {
    return nextSignificantLine(file, buffer) && std::sscanf(buffer, "%lf\n", value) >= 1;
}

bool readRow(FILE* file, char* buffer, double* first, double* second) {
    return nextSignificantLine(file, buffer) && std::sscanf(buffer, "%lf %lf\n", first, second) >= 2;
}

bool readRows(FILE* file, char* buffer, int rows, const TableArrays& table) {
    for (int i = 0; i < rows; ++i) {
        if (!readRow(file, buffer, &table.first[i], &table.second[i])) return false;
    }
    return true;
}

// Reads an integer as "%d" does (leading white space, optional sign, decimal
// digits up to the first other character), saturating at the int range
// instead of overflowing. False when no digit follows.
bool scanInteger(const char* text, int* value) {
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
    long long magnitude = 0;
    constexpr long long limit = static_cast<long long>(INT_MAX) + 1;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        if (magnitude < limit) magnitude = magnitude * 10 + (*p - '0');
    }
    if (magnitude > limit) magnitude = limit;
    if (negative) {
        *value = static_cast<int>(-magnitude);
    } else {
        *value = magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
    }
    return true;
}

bool readBody(FILE* file) {
    char buffer[256];
    double values[5];
    for (double& value : values) {
        if (!readSingleValue(file, buffer, &value)) return false;
    }
    rocket.referenceArea = values[0];
    rocket.launchMass = values[1];
    rocket.propellantMass = values[2];
    rocket.siteAltitude = values[3];

    // The drag count is a real, truncated toward zero.
    if (!(values[4] >= 1 && values[4] < maxRows + 1)) return false;
    int dragRows = static_cast<int>(values[4]);
    TableArrays drag;
    if (!takeTable(dragRows, ownedDrag, &drag)) return false;
    rocket.dragTable = DragTable{static_cast<int16_t>(dragRows), drag.first, drag.second};
    if (!readRows(file, buffer, dragRows, drag)) return false;

    int thrustRows = 0;
    if (!nextSignificantLine(file, buffer) || !scanInteger(buffer, &thrustRows)) return false;
    if (thrustRows < 1 || thrustRows > maxRows) return false;
    TableArrays curve;
    if (!takeTable(thrustRows, ownedThrust, &curve)) return false;
    rocket.thrustCurve = ThrustCurve{static_cast<int16_t>(thrustRows), curve.first, curve.second};
    if (!readRows(file, buffer, thrustRows, curve)) return false;
    return true;
}

}  // namespace

int significantLength(char* line) {
    if (line[0] == '#') return 0;
    size_t length = std::strlen(line);
    while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == '\n' || line[length - 1] == ' ')) {
        line[--length] = '\0';
    }
    return static_cast<int>(length);
}

int readParameterFile(const char* fileName) {
    rocket.maxThrust = 0;
    rocket.thrustCurve.rows = 0;
    // Read whole through the one reader of users' files, so that a device, a
    // FIFO or a file above the limit is refused before any line is read.
    std::string text, reason;
    if (!readUserFile(fileName, text, reason)) return 0;
    // A file saved with CR line ends only reads as one with LF.
    if (text.find('\n') == std::string::npos) {
        for (char& c : text)
            if (c == '\r') c = '\n';
    }
    const size_t mark = userTextMarkLength(text);
    if (text.size() == mark) return 0;
    FILE* file = openMemoryStream(text.data() + mark, text.size() - mark);
    if (!file) return 0;
    int result = readParameterStream(file);
    std::fclose(file);
    return result;
}

int readParameterStream(FILE* file) {
    rocket.maxThrust = 0;
    rocket.thrustCurve.rows = 0;
    if (!readBody(file)) return 0;
    setRocket(rocket);
    return 1;
}
