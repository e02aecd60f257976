/*
 * Passes the computation to RunProgram, whose result becomes the exit status.
 */
#include "platform/platform.h"
#include "specified/specified_computation.h"

int main() { return felk::RunProgram("felkspec", felk::RunSpecifiedComputation); }
