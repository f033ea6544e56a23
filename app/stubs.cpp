// Placeholder bodies until the spine lands.
#include "app/app.h"

int runProgram() { return 0; }
int readParameterFile(const char*) { return 0; }
int significantLength(char*) { return 0; }
void writeFlightReport() {}
void reportObserver() {}
