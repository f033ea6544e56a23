// rkt-par: writes rkt.par from a published motor file.
#include "motor/motor.h"

int main(int argc, char** argv) { return runRktPar(argc, argv); }
