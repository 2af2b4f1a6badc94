// Loading a scene: the whole file read into one block, then walked from memory.
#include "scene/reader.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "base/memory.h"
#include "scene/chunks.h"
#include "scene/handlers.h"
#include "scene/keyframer.h"
#include "scene/scene.h"

bool loadSceneFromMemory(const uint8_t* data, size_t size)
{
    resetScene();
    resetObjectState();
    resetMaterialState();
    resetKeyframerReader();
    startChunkWalk(size);
    if (size < 2 || data[0] != 'M' || data[1] != 'M')
        return false;

    totalVertices = 0;
    totalFaces = 0;
    objectCount = cameraCount = nodeCount = materialCount = -1;
    SceneStream stream{data, size, 0, false};
    walkChunks(stream, size);
    // Last indices become counts.
    ++nodeCount;
    ++cameraCount;
    ++objectCount;
    ++materialCount;
    warnNodesWithoutTracks();
    return true;
}

// The size of a regular file; anything else (a directory, a pipe) reads as empty.
static size_t fileSize(FILE* file)
{
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0)
        return 0;
    return size_t(info.st_size);
}

void loadScene(const char* path)
{
    inTransparency = false;
    std::fputs("\n\n\n", stdout);
    FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) {
        std::fputs("\nCouldn't open any fucking file\n", stdout);
        std::fputs("\nvorantix filename.3ds\n", stdout);
        exitProgram(1);
    }
    size_t size = fileSize(file);
    uint8_t* data = static_cast<uint8_t*>(allocateOrExit(size));
    size = std::fread(data, 1, size, file);
    std::fclose(file);

    bool isScene = loadSceneFromMemory(data, size);
    std::free(data);  // names are copied out; nothing keeps a pointer into the file
    if (!isScene) {
        std::fputs("\nYou should enter a 3ds-file\n", stdout);
        exitProgram(1);
    }
}

void releaseScene()
{
    for (int32_t i = 0; i < objectCapacity; ++i) {
        if (objects[i])
            freeMeshObject(objects[i]);
        objects[i] = nullptr;
    }
    for (KeyTrack* table : {positionTracks, targetTracks, rotationTracks, scaleTracks, rollTracks,
                            fovTracks, morphTracks, hideTracks})
        for (int32_t i = 0; i < nodeCapacity; ++i)
            std::free(table[i].first);
    resetScene();
}
