// The demo's runner: the runner's entry with the demo game registered by name.
#include "Win32/Kilnworks.h"
#include "demo/DemoGame.h"

int main(int argc, char** argv) {
    demo::RegisterGame();
    return Runner_Main(argc, argv);
}
