/*
 * Hands the command line to runGuide and exits with its status.
 */
#include "guide/guide.h"

int main(int argc, char** argv) { return runGuide(argc, argv); }
