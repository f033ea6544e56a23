// rkt-par: writes rkt.par from a published motor file.
#include "par/par.h"
#include "platform/startup.h"

int main(int argc, char** argv) {
    startOnSystem(&argc, &argv);
    return runRktPar(argc, argv);
}
