#include "data_entry/data_entry.h"

int main() { return felk::RunProgram("felkin", felk::RunDataEntry); }
