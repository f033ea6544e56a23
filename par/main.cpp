// rkt-par: writes rkt.par from a published motor file.
#include "par/par.h"

int main(int argc, char** argv) { return runRktPar(argc, argv); }
