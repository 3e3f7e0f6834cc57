/*
 * The process entry point forwards to morvay_vesk::main, whose result is the exit status.
 */
#include "morvay_vesk/run.hpp"

int main(int argc, char** argv) { return morvay_vesk::main(argc, argv); }
