#pragma once
// The running program's entry in its library (libmurello-program.so), which the launcher opens only
// when the program is to run: a command of the command line loads none of the toolkit.

extern "C" __attribute__((visibility("default"))) int murello_program_main(int argc, char** argv);
