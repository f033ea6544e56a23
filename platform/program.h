// The running program: its name, set once when it starts, for every message
// and the window's title; its error status; what happens when memory runs
// out; the last word on standard output; and the folder its file is in.
//
// startProgram("rkt-par", 2) at the top of main: programName() then gives
// "rkt-par" (before the call: "rkt"; display.h's messages take it too), and
// 2 is the status of the program's own failures. An allocation that cannot
// be had anywhere in the program prints "rkt-par: out of memory" on standard
// error and ends it with exit(status), so that the exit handlers still run
// (the pending temporary files of safefile.h are removed, the terminal
// restored) instead of an abort. A process forked from it (a worker) ends
// with _exit instead: the exit handlers are its parent's.
//
// Standard output: a program returns finishStandardOutput(status) from main.
// It flushes standard output and asks the file system whether all of it
// arrived (a duplicate of the descriptor is closed: a file system that
// writes back late reports there); a failure that was not reported yet
// prints "NAME: standard output: REASON" on standard error and turns status
// 0 into the error status. The stream stays open, for the exit handlers
// (the terminal's restore writes to it). A program that finds the failure
// earlier (a table that could not be written) reports it with
// reportStandardOutputFailure, which says the same once.
#pragma once

#include <string>

void startProgram(const char* name, int errorStatus);

const char* programName();

int finishStandardOutput(int status);
void reportStandardOutputFailure(int error);

// The folder that holds the running program's file ("/usr/local/bin"), UTF-8
// with "/" between its parts on Windows too; "" when the system does not say.
std::string programFolder();
