// Process entry of the runner.
#include "Files/Runner/Runner_CompiledCode.h"
#include "Win32/Kilnworks.h"

int main(int argc, char** argv) {
    Game_RegisterTables(); // before the data file is read, so that its names can be bound
    return Runner_Main(argc, argv);
}
