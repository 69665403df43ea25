// Process entry of the runner.
#include "Win32/Kilnworks.h"

int main(int argc, char** argv) { return Runner_Main(argc, argv); }
