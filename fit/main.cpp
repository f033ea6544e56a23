/*
 * Hands the command line to runFit and returns its result as the exit status.
 */
#include "fit/fit.h"

int main(int argc, char** argv) { return runFit(argc, argv); }
