#include "launcher/launcher.h"

int main() { return felk::RunProgram("felk", felk::RunLauncher); }
