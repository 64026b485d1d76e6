// Process entry: hands the command line to the program.
#include "app/program.h"

int main(int argc, char** argv) { return ProgramMain(argc, argv); }
