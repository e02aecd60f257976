#include "output/output_program.h"

int main() { return felk::RunProgram("felkout", felk::RunOutput); }
