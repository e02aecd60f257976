#include "batch/batch_computation.h"

int main() { return felk::RunProgram("felkbat", felk::RunBatchComputation); }
