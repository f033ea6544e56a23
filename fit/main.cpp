// rkt-fit: the program's entry, all of it in runFit (fit.h).
#include "fit/fit.h"
#include "platform/startup.h"

int main(int argc, char** argv) {
    startOnSystem(&argc, &argv);
    return runFit(argc, argv);
}
