// rkt-guide: the program's entry, all of it in runGuide (guide.h).
#include "guide/guide.h"

int main(int argc, char** argv) { return runGuide(argc, argv); }
