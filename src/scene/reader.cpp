// Loading a scene: the signature read first, then the whole file mapped read-only and
// walked from memory.
#include "scene/reader.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "base/mapped.h"
#include "base/memory.h"
#include "platform/platform.h"
#include "scene/chunks.h"
#include "scene/handlers.h"
#include "scene/keyframer.h"
#include "scene/scene.h"

bool hasSceneSignature(const uint8_t* data, size_t size)
{
    return size >= 2 && data[0] == 'M' && data[1] == 'M';
}

bool loadSceneFromMemory(const uint8_t* data, size_t size)
{
    resetScene();
    resetObjectState();
    resetMaterialState();
    resetKeyframerReader();
    startChunkWalk(size);
    if (!hasSceneSignature(data, size)) return false;

    totalVertices = 0;
    totalFaces = 0;
    SceneStream stream{data, size, 0, false};
    walkChunks(stream, size);
    warnNodesWithoutTracks();
    return true;
}

namespace {

// The first two bytes of the open file, read on their own: a file that is no scene is
// refused before any of the rest is mapped or read.
bool beginsWithSignature(int fd)
{
    uint8_t signature[2];
    const ssize_t got = pread(fd, signature, 2, 0);
    return got > 0 && hasSceneSignature(signature, size_t(got));
}

}  // namespace

SceneFileResult openSceneFile(const char* path, MappedFile& file)
{
    int fd = path ? openRegularFile(path) : -1;
    if (fd == -1) return sceneFileCannotOpen;
    // A folder, a pipe or a device is taken as a file that holds no scene; none is read.
    if (fd == notRegularFile || !beginsWithSignature(fd)) {
        if (fd >= 0) close(fd);
        return sceneFileNotScene;
    }
    // Mapped, not read: the walk touches only the pages its chunks lead to.
    bool mapped = mapFile(fd, file);
    close(fd);
    return mapped ? sceneFileReady : sceneFileTooLarge;
}

bool readSceneFile(MappedFile& file)
{
    inTransparency = false;
    // The signature was checked when the file was opened, so this reads a scene.
    const SceneRead read = loadSceneFromMapping(file.data, file.size);
    unmapFile(file);  // names are copied out; nothing keeps a pointer into the file
    return read != sceneCutShort;
}

void loadScene(const char* path)
{
    inTransparency = false;
    std::fputs("\n\n\n", stdout);
    MappedFile file;
    switch (openSceneFile(path, file)) {
    case sceneFileReady: break;
    case sceneFileCannotOpen:
        std::fputs("\nCouldn't open any fucking file\n", stdout);
        std::fputs("\nvorantix filename.3ds\n", stdout);
        exitProgram(1);
    case sceneFileNotScene: std::fputs("\nYou should enter a 3ds-file\n", stdout); exitProgram(1);
    case sceneFileTooLarge: std::fputs("Not enough memory, bazzeg!\n", stdout); exitProgram(1);
    }
    SceneRead read = loadSceneFromMapping(file.data, file.size);
    unmapFile(file);  // names are copied out; nothing keeps a pointer into the file
    if (read == sceneCutShort) {
        std::fputs("\nThe scene file was cut short while it was read\n", stdout);
        exitProgram(1);
    }
    if (read == sceneNotAScene) {
        std::fputs("\nYou should enter a 3ds-file\n", stdout);
        exitProgram(1);
    }
}

namespace {

struct MappedWalk {
    const uint8_t* data;
    size_t size;
    bool isScene;
};

void walkMapped(void* context)
{
    auto* walk = static_cast<MappedWalk*>(context);
    walk->isScene = loadSceneFromMemory(walk->data, walk->size);
}

}  // namespace

SceneRead loadSceneFromMapping(const uint8_t* data, size_t size)
{
    MappedWalk walk{data, size, false};
    if (!platformGuardMappedRead(walkMapped, &walk)) {
        // The walk stopped half way: what it built is dropped.
        releaseScene();
        return sceneCutShort;
    }
    return walk.isScene ? sceneRead : sceneNotAScene;
}

void releaseScene()
{
    for (int32_t i = 0; i < objectCapacity; ++i) {
        if (objects[i]) freeMeshObject(objects[i]);
        objects[i] = nullptr;
    }
    for (KeyTrack* table : {positionTracks, targetTracks, rotationTracks, scaleTracks, rollTracks, fovTracks,
                            morphTracks, hideTracks, colourTracks, hotspotTracks, falloffTracks})
        for (int32_t i = 0; i < nodeCapacity; ++i) std::free(table[i].first);
    resetScene();
}
