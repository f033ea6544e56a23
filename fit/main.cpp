// rkt-fit: the program's entry, all of it in runFit (fit.h).
#include "fit/fit.h"

int main(int argc, char** argv) { return runFit(argc, argv); }
