// The dispatch of each visible face to the span filler of its kind, with the
// maps the kind and the render mode choose.
#include "render/dispatch.h"

#include "render/clip.h"
#include "render/fill.h"
#include "render/sampled.h"
#include "render/settings.h"
#include "render/state.h"

namespace {

// Kinds that look their one map up by the reflection coordinates (2 and 4) take them
// as the texture coordinates: the column (reflV) becomes texU and the row (reflU) texV.
void reflectionAsTexture(WorkVertex* polygon, int32_t n)
{
    for (int32_t k = 0; k < n; ++k) {
        polygon[k].texU = polygon[k].reflV;
        polygon[k].texV = polygon[k].reflU;
    }
}

// The environment map of a kind; null for a kind without one.
const MapImage* environmentMap(ShadingEnvironment environment, const RenderFace& face)
{
    switch (environment) {
    case environmentNone: break;
    case environmentMaterialOrEngine:
        return renderSettings.mode == renderModeMaterials ? face.reflectionMap : engineReflectionMap;
    case environmentMaterialOrLight:
        return renderSettings.mode == renderModeMaterials ? face.reflectionMap : LightTable;
    case environmentMaterial: return face.reflectionMap;
    case environmentLight: return LightTable;
    }
    return nullptr;
}

// Hands the working polygon to the face's filler with the maps its kind reads. A
// face whose kind is unknown, or one of whose maps is missing, draws nothing rather
// than reading through a null map.
void fillFace(DrawBand& band, const RenderFace& face, int32_t n)
{
    if (face.shading >= shadingKindCount) return;
    const ShadingTraits& traits = shadingTraits[face.shading];
    const MapImage* environment = environmentMap(traits.environment, face);
    if (traits.environment != environmentNone && !environment) return;
    if (traits.textured && !face.primaryMap) return;
    if (traits.bumped && !face.bumpMap) return;
    if (traits.reflectionAsTexture) reflectionAsTexture(band.polygon, n);
    switch (traits.filler) {
    case fillerFlat: fillFlat(band, face, n); break;
    case fillerTexture: fillTexture(band, face, n, traits.textured ? face.primaryMap : environment); break;
    case fillerTextureEnvironment: fillTextureEnvironment(band, face, n, face.primaryMap, environment); break;
    case fillerColourEnvironment: fillColourEnvironment(band, face, n, environment); break;
    case fillerBumpEnvironment: fillBumpEnvironment(band, face, n, face.primaryMap, environment, face.bumpMap); break;
    }
}

}  // namespace

void drawEntry(DrawBand& band, const DepthEntry& entry)
{
    const RenderFace& face = renderFaces[entry.face];
    const int32_t n = prepareWorkPolygon(band, face);
    if (n >= 3) fillFace(band, face, n);
}
