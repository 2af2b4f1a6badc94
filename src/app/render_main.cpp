// vorantix-render: the headless, scriptable renderer.
#include "app/frame.h"
#include "scene/reader.h"

int main(int argc, char** argv)
{
    loadScene(argc > 1 ? argv[1] : nullptr);
    printStatistics();
    return 0;
}
