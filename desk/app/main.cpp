/*
 * Passes the arguments to RunK7Desk and returns its exit code.
 */
#include "app/Program.h"

int main(int argc, char** argv) { return desk::RunK7Desk(argc, argv); }
