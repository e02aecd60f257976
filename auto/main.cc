/*
 * Runs the automatic computation as felkauto and returns RunProgram's result as exit status.
 */
#include "auto/auto_computation.h"

int main() { return felk::RunProgram("felkauto", felk::RunAutoComputation); }
