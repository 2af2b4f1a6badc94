// The frame's steps as stages of one hand-out (see stages.h).
#include "render/stages.h"

#include "platform/platform.h"
#include "render/bands.h"
#include "render/local.h"
#include "render/render.h"

namespace {

int32_t oneItem = 1;

// In the order the frame loop runs them one after the other.
const WorkerStage sceneStages[] = {
    {cullSliceStage, &cullStageSlices},  {addCostsStage, &costStageParts},       {closeCullStage, &oneItem},
    {normalsStage, &normalStageObjects}, {reflectionStage, &normalStageObjects}, {sortTopStage, &oneItem},
    {sortTaskStage, &sortStageTasks},    {markStage, &markStageSlices},          {drawBandStage, &bandCount},
};

}  // namespace

bool drawSceneInStages()
{
    if (!drawingInBands() || !renderFaces || !depthList) return false;
    prepareCullStages();
    prepareNormalStages();
    prepareDrawStages();
    platformRunStages(sceneStages, static_cast<int32_t>(sizeof sceneStages / sizeof sceneStages[0]));
    return true;
}
