// platform: what rkt needs of the machine it runs on.
//
//  display.h   the 640 x 480 16-colour picture: a framebuffer of 4-bit pixels
//              that stands for video memory, shown by one of several backends
//              (terminal graphics, a window, or nothing at all).
//  keyboard.h  a blocking read of one key code, from a terminal, a window or
//              piped standard input.
//  terminal.h  the terminal's settings: raw mode for a read, and the restore
//              that runs on every way out of the program.
//  terminaltext.h  bytes from outside shown safely on a terminal: controls,
//              invalid UTF-8 and invisible or reordering characters as
//              escapes.
//  safefile.h  output files replaced through a temporary file and a rename,
//              so that a failed write leaves the old file as it was.
//  userfile.h  the one reader of the files a user names: a regular file of
//              at most 16 MiB, checked on the open descriptor.
//  program.h   the program's name for every message and the window, the
//              end it takes when memory runs out, and the folder it is in.
//  memstream.h a read-only C stream over bytes in memory.
//  threads.h   one pool of worker threads for jobs of their own.
//  startup.h   the system's side of a program's start: UTF-8 arguments and
//              console on Windows, the wait in a console of its own.
//  systemtext.h  the words of help texts that differ by system.
//
// One file per operating system behind the same headers: NAME_win.cpp is
// built on Windows, NAME_posix.cpp everywhere else; NAME.cpp, where there is
// one, holds what does not depend on the system and is built everywhere.
// Code for one system lives here and nowhere else.
//
// Nothing here knows of rockets or charts.
#pragma once

#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/memstream.h"
#include "platform/program.h"
#include "platform/safefile.h"
#include "platform/startup.h"
#include "platform/systemtext.h"
#include "platform/terminal.h"
#include "platform/terminaltext.h"
#include "platform/threads.h"
#include "platform/userfile.h"
