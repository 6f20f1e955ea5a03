/*
 * Passes the arguments to runcommand, whose result becomes the exit status.
 */
#include "commands.h"

int main(int argc, char** argv) { return ttafel::dbtool::runcommand(argc, argv); }
