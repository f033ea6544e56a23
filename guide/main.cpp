// rkt-guide: the program's entry, all of it in runGuide (guide.h).
#include "guide/guide.h"
#include "platform/startup.h"

int main(int argc, char** argv) {
    startOnSystem(&argc, &argv);
    return runGuide(argc, argv);
}
