// The shared bodies of the fuzz targets and the regression suites (see fuzz_entries.h).
#include "support/fuzz_entries.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "app/input.h"
#include "app/loop.h"
#include "app/maps.h"
#include "base/memory.h"
#include "export/gltf.h"
#include "image/readers.h"
#include "render/faces.h"
#include "render/project.h"
#include "render/render.h"
#include "render/sampled.h"
#include "render/screen.h"
#include "render/state.h"
#include "render/target.h"
#include "render/view.h"
#include "scene/reader.h"
#include "scene/scene.h"
#include "video/present.h"

namespace {

// A small frame: every filler, the span clipping and two 16-pixel sub-spans a row still
// run, while a face covering the frame costs a quarter of what 64 x 48 did. The
// projection distance keeps the field of view of a 64-wide frame at 600.
constexpr int32_t frameWidth = 32;
constexpr int32_t frameHeight = 24;

// Stand-ins for the material maps: every map a material names is taken as loaded,
// so the textured, bumped and reflecting fillers all run. Made once, never freed.
MapImage* sharedTexture;
MapImage* sharedBump;

void prepareSharedMaps()
{
    if (sharedTexture) return;
    buildLightTable();
    engineReflectionMap = static_cast<MapImage*>(allocateOrExit(sizeof(MapImage)));
    fillNeutralReflectionMap(*engineReflectionMap);
    sharedTexture = static_cast<MapImage*>(allocateOrExit(sizeof(MapImage)));
    sharedBump = static_cast<MapImage*>(allocateOrExit(sizeof(MapImage)));
    for (int r = 0; r < mapSize; r++)
        for (int c = 0; c < mapSize; c++) {
            sharedTexture->pixels[r * mapSize + c] = ((r ^ c) & 32) ? 0x00C08040u : 0x00204080u;
            sharedBump->pixels[r * mapSize + c] = uint32_t((r * 7 + c * 3) & 0xFF) * 0x010101u;
        }
    makeBumpGradients(*sharedBump);
}

// The start values the offline renderer sets before its first frame, with the options
// picked by `choice`.
void setFrameStart(size_t choice)
{
    frameSettings.screen = ScreenMode{0x10F, frameWidth, frameHeight, frameWidth * 4, 32};
    projDistance = 600 * frameWidth / 64;
    nearLimit = 10;
    screenCentreX = double(frameWidth / 2);
    screenCentreY = double(frameHeight / 2);
    viewState.position[0] = 0.0f;
    viewState.position[1] = 0.0f;
    viewState.position[2] = -420.0f;
    viewState.pitch.store(0);
    viewState.yaw.store(0);
    viewState.roll.store(0);
    currentFrame.store(0.0f);
    frameSettings.mode = int32_t(choice % 4);
    frameSettings.zBuffer = int32_t(choice / 4 % 2);
    frameSettings.twoSided = int32_t(choice / 8 % 2);
    cameraIndex = (choice / 16 % 2 && cameraCount > 0) ? 0 : -1;
}

// Every map a material names taken as loaded.
void takeMapsAsLoaded()
{
    prepareSharedMaps();
    int32_t materialTotal = materialCount < materialCapacity ? materialCount : materialCapacity;
    for (int32_t m = 0; m < materialTotal; m++) {
        Material& material = materials[m];
        material.textureMap = material.hasTexture ? sharedTexture : nullptr;
        material.reflectionMap = material.hasReflection ? engineReflectionMap : nullptr;
        material.bumpMap = material.hasBump ? sharedBump : nullptr;
    }
}

void drawOneFrame(size_t choice)
{
    setFrameStart(choice);
    takeMapsAsLoaded();
    renderFaces = static_cast<RenderFace*>(allocateOrExit(sizeof(RenderFace) * totalFaces));
    depthList = static_cast<DepthEntry*>(allocateOrExit(sizeof(DepthEntry) * totalFaces));
    allocatePixelBuffers();

    buildRenderFaces();
    drawFrame(frameSettings);
    static uint8_t display[frameWidth * frameHeight * 4];
    presentToMemory(display);
    finishFrame();

    releasePixelBuffers();
    std::free(renderFaces);
    std::free(depthList);
    renderFaces = nullptr;
    depthList = nullptr;
    renderFaceCount = 0;
    visibleFaceCount = 0;
}

bool objectIsConsistent(const MeshObject& object)
{
    const MeshVertex* begin = object.vertices;
    const MeshVertex* end = begin + object.vertexCount;
    if (object.faceCount > 0 && (!object.faces || !object.faceMaterials || !object.faceNormals)) return false;
    for (uint32_t i = 0; i < object.faceCount; i++) {
        const MeshFace& face = object.faces[i];
        for (const MeshVertex* corner : {face.vertA, face.vertB, face.vertC})
            if (corner < begin || corner >= end) return false;
        if (object.faceMaterials[i] < -1 || object.faceMaterials[i] >= materialCount) return false;
    }
    return true;
}

// The map every reader entry fills; its content is not looked at.
MapImage mapTarget;

}  // namespace

bool sceneIsConsistent()
{
    if (objectCount < 0 || objectCount > objectCapacity || materialCount < 0 || materialCount > materialCapacity ||
        cameraCount < 0 || cameraCount > cameraCapacity || nodeCount < 0 || nodeCount > nodeCapacity)
        return false;
    for (int32_t o = 0; o < objectCount; o++)
        if (objects[o] && !objectIsConsistent(*objects[o])) return false;
    return true;
}

SceneRunResult runSceneInput(const uint8_t* data, size_t size)
{
    SceneRunResult result{};
    releaseScene();  // whatever the caller loaded before
    resetRenderState();
    result.loaded = loadSceneFromMemory(data, size);
    result.objects = objectCount;
    result.materials = materialCount;
    result.cameras = cameraCount;
    result.nodes = nodeCount;
    result.faces = totalFaces;
    result.vertices = totalVertices;
    result.consistent = !result.loaded || sceneIsConsistent();
    if (result.loaded) {
        drawOneFrame(size);
        result.drawn = true;
    }
    releaseScene();
    return result;
}

bool runExportInput(const uint8_t* data, size_t size)
{
    releaseScene();
    bool written = false;
    if (loadSceneFromMemory(data, size) && endFrame <= maxFuzzedExportFrames) {
        setFrameStart(size);
        takeMapsAsLoaded();
        const char* folder = std::getenv("TMPDIR");
        char path[4096];
        std::snprintf(path, sizeof path, "%s/vorantix-export-%d.glb", folder && *folder ? folder : "/tmp",
                      int(getpid()));
        const GltfRequest request{.path = path,
                                  .binary = true,
                                  .metresPerUnit = 1.0,
                                  .framesPerSecond = 1193182.0 / 65536.0,
                                  .doubleSided = (size & 1) != 0,
                                  .generator = "vorantix fuzz"};
        char error[4200];
        written = exportGltf(request, error, sizeof error);
        std::remove(path);
    }
    releaseScene();
    return written;
}

int runMapInput(MapFormat format, const uint8_t* data, size_t size)
{
    return readMapMemory(format, data, size, mapTarget);
}
