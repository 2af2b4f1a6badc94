// The start-up sequence and the hooks it installs.
#include "app/startup.h"

#include <cstdlib>

#include "app/frame.h"
#include "app/input.h"
#include "app/maps.h"
#include "app/settings.h"
#include "base/memory.h"
#include "platform/platform.h"
#include "render/faces.h"
#include "render/lighting.h"
#include "render/project.h"
#include "render/render.h"
#include "render/sampled.h"
#include "render/screen.h"
#include "render/state.h"
#include "render/target.h"
#include "render/view.h"
#include "scene/scene.h"
#include "video/present.h"

namespace {

KeyboardVector savedKeyboardVector;
TimerVector savedTimerVector;

}  // namespace

void installHandlers()
{
    savedKeyboardVector = platformKeyboardVector();
    platformSetKeyboardVector(keyboardHandler);
    savedTimerVector = platformTimerVector();
    platformSetTimerVector(timerHandler);
}

void removeHandlers()
{
    platformSetKeyboardVector(savedKeyboardVector);
    platformSetTimerVector(savedTimerVector);
}

namespace {

// The values every run starts from: projection, speed, the user camera, the
// animation frame, Materials mode.
void setStartValues()
{
    projDistance = 600;
    nearLimit = 10;
    viewState.speed.store(6);
    resetUserCamera();
    for (std::atomic<int32_t>& d : viewState.pendingMove) d.store(0);
    currentFrame.store(0.0f);
    framesDrawn = 0.0f;
    chosenSettings.mode = renderModeMaterials;
}

}  // namespace

void loadSceneResources()
{
    renderFaces = static_cast<RenderFace*>(allocateOrExit(sizeof(RenderFace) * totalFaces));
    depthList = static_cast<DepthEntry*>(allocateOrExit(sizeof(DepthEntry) * totalFaces));
    faceRows = static_cast<FaceRows*>(allocateOrExit(sizeof(FaceRows) * totalFaces));
    depthFirstBand = static_cast<uint8_t*>(allocateOrExit(totalFaces));
    depthLastBand = static_cast<uint8_t*>(allocateOrExit(totalFaces));
    loadMaterialMaps();
    loadEngineReflectionMap();
}

namespace {

// The face list, the depth list, the per-frame vertex block and the bands' rows.
void releaseFaceLists()
{
    std::free(renderFaces);
    renderFaces = nullptr;
    std::free(depthList);
    depthList = nullptr;
    releaseFrameVertices();
    std::free(faceRows);
    faceRows = nullptr;
    std::free(depthFirstBand);
    depthFirstBand = nullptr;
    std::free(depthLastBand);
    depthLastBand = nullptr;
}

}  // namespace

void releaseSceneResources()
{
    std::free(engineReflectionMap);
    engineReflectionMap = nullptr;
    releaseMaterialMaps();
    releaseFaceLists();
    renderFaceCount = 0;
    visibleFaceCount = 0;
}

namespace {

// The light table, vorantix.cfg, the face lists and the maps, before the mode is
// set: these print their messages on the text screen.
void loadResources()
{
    buildLightTable();
    readConfiguration();
    loadSceneResources();
}

// The screen centre and the pixel buffers, once the mode and the hooks are in. An
// allocation failure here comes after the hooks are in:
// allocateOrExit restores the platform (window, hooks, terminal) before it exits.
void prepareBuffers(const RenderSettings& settings)
{
    useRenderSettings(settings);
    screenCentreX = static_cast<double>(settings.screen.width / 2);
    screenCentreY = static_cast<double>(settings.screen.height / 2);
    allocatePixelBuffers();
}

}  // namespace

void prepareResources(const RenderSettings& settings)
{
    setStartValues();
    loadResources();
    setDisplayMode(settings.screen);
    clockStart = platformMilliseconds();  // after the mode switch: it costs no frame time
    installHandlers();
    prepareBuffers(settings);
    prepareLighting();
}

void prepareResourcesHeadless(const RenderSettings& settings)
{
    setStartValues();
    loadResources();
    clockStart = platformMilliseconds();
    prepareBuffers(settings);
    prepareLighting();
}

void releaseResources()
{
    std::free(LightTable);
    LightTable = nullptr;
    std::free(engineReflectionMap);
    engineReflectionMap = nullptr;
    releaseFaceLists();
    releasePixelBuffers();
    releaseLighting();
}
