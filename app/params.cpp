// The parameter file reader.
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "sim/sim.h"

namespace {

// The byte size of a table array is held in 16 bits: at most 8191 rows.
constexpr int maxRows = 8191;

// Arrays taken by the last successful allocation of each table. They are
// released only when a later read replaces them in the record, so repeated
// reads do not leak; arrays that someone else put into the record are never
// touched.
double* ownedMach;
double* ownedCd;
double* ownedTime;
double* ownedThrust;

double* takeArray(int rows) { return static_cast<double*>(std::calloc(static_cast<size_t>(rows), sizeof(double))); }

void replaceOwned(double*& owned, double* fresh) {
    std::free(owned);
    owned = fresh;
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
    double* mach = takeArray(dragRows);
    double* cd = mach ? takeArray(dragRows) : nullptr;
    if (!cd) {
        std::free(mach);
        return false;
    }
    rocket.dragTable = DragTable{static_cast<int16_t>(dragRows), mach, cd};
    replaceOwned(ownedMach, mach);
    replaceOwned(ownedCd, cd);
    for (int i = 0; i < dragRows; ++i) {
        if (!readRow(file, buffer, &mach[i], &cd[i])) return false;
    }

    int thrustRows = 0;
    if (!nextSignificantLine(file, buffer) || !scanInteger(buffer, &thrustRows)) return false;
    if (thrustRows < 1 || thrustRows > maxRows) return false;
    double* time = takeArray(thrustRows);
    double* thrust = time ? takeArray(thrustRows) : nullptr;
    if (!thrust) {
        std::free(time);
        return false;
    }
    rocket.thrustCurve = ThrustCurve{static_cast<int16_t>(thrustRows), time, thrust};
    replaceOwned(ownedTime, time);
    replaceOwned(ownedThrust, thrust);
    for (int j = 0; j < thrustRows; ++j) {
        if (!readRow(file, buffer, &time[j], &thrust[j])) return false;
    }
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
    FILE* file = std::fopen(fileName, "r");
    if (!file) return 0;
    int result = readParameterStream(file);
    std::fclose(file);
    return result;
}

int readParameterStream(FILE* file) {
    rocket.maxThrust = 0;
    rocket.thrustCurve.rows = 0;
    if (!readBody(file)) return 0;

    const ThrustCurve& curve = rocket.thrustCurve;
    for (int j = 0; j < curve.rows; ++j) {
        if (curve.thrustValues[j] > rocket.maxThrust) rocket.maxThrust = curve.thrustValues[j];
    }
    rocket.burnTime = curve.timeValues[curve.rows - 1];
    return 1;
}
