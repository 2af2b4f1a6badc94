// The frame's steps as stages of one hand-out (see stages.h).
#include "render/stages.h"

#include "platform/platform.h"
#include "render/bands.h"
#include "render/local.h"
#include "render/render.h"
#include "render/state.h"

namespace {

int32_t oneItem = 1;

// The sort reads and writes only depthList, which the normals and the
// reflection coordinates never touch, and they write only the vertices'
// records, which the sort never reads: so the sort's top partitions (item 0,
// handed out first) run beside the objects' normals, and the sort's tasks
// (largest first) beside their reflection coordinates.
int32_t topAndNormalsItems, tasksAndReflectionItems;

void topAndNormalsStage(int32_t item)
{
    if (item > 0) {
        normalsStage(item - 1);
        return;
    }
    sortTopStage(0);
    tasksAndReflectionItems = sortStageTasks + normalStageObjects;
}

void tasksAndReflectionStage(int32_t item)
{
    if (item < sortStageTasks)
        sortTaskStage(item);
    else
        reflectionStage(item - sortStageTasks);
}

// In the order the frame loop runs them one after the other, but for the
// sort beside the normals and the reflection coordinates.
const WorkerStage sceneStages[] = {
    {cullSliceStage, &cullStageSlices},
    {addCostsStage, &costStageParts},
    {closeCullStage, &oneItem},
    {topAndNormalsStage, &topAndNormalsItems},
    {tasksAndReflectionStage, &tasksAndReflectionItems},
    {markStage, &markStageSlices},
    {drawBandStage, &bandCount},
};

}  // namespace

bool drawSceneInStages()
{
    if (!drawingInBands() || !renderFaces || !depthList) return false;
    prepareCullStages();
    prepareNormalStages();
    prepareDrawStages();
    topAndNormalsItems = 1 + normalStageObjects;
    platformRunStages(sceneStages, static_cast<int32_t>(sizeof sceneStages / sizeof sceneStages[0]));
    return true;
}
