// app: the program run, the parameter file and the flight report.
//
// runProgram does the whole job once: read "rkt.par", write "rkt.out", then
// the three charts with a key pause after each; it returns the exit status
// (1 for Esc at a pause, 130 for Ctrl-C, else 0, also after the one message
// for a missing or malformed parameter file).
#pragma once

#include <cstdio>

#include "charts/charts.h"

int runProgram();

// Reads the rocket description into the simulation record: 1 on success, 0
// on any failure (printing nothing). Each table needs 1 to 8191 rows; its
// arrays come from the heap and stay until a later read replaces them. A
// failed read leaves every table whole (a curve not yet read has 0 rows).
// The file is read through readUserFile (platform/userfile.h): one that is
// not a regular file (a device, a FIFO) or holds more than userFileLimit
// bytes is a failure like any other, before a line is read. A UTF-8
// byte-order mark in front is skipped, and a file without a LF has its CRs
// read as line ends. The rocket goes into the record by setRocket's rule
// (sim.h).
int readParameterFile(const char* fileName);
// The same from a stream open for reading, which stays open.
int readParameterStream(FILE* file);

// 0 for a comment line; otherwise trims trailing CR, LF and spaces in place
// and returns the remaining length (0: an empty line).
int significantLength(char* line);

// Simulates the flight with a 0.001 s step and writes "rkt.out", recording
// the flight for the charts of `chart` (beginChartFlight, charts.h). When
// the file cannot be created it says "rkt: cannot write rkt.out: <reason>"
// on the standard error stream and simulates all the same.
void writeFlightReport(ChartContext& chart);
// The report's step observer of `state`: a row into `reportFile` (none when
// null) every 0.1 s while there is thrust, every second otherwise, chosen by
// the whole milliseconds of the exact t × 1000.
void reportObserver(FILE* reportFile);
