// The dispatch of each visible face to the span filler of its kind, with the
// maps the kind and the render mode choose.
#include "render/dispatch.h"

#include "render/clip.h"
#include "render/fill.h"
#include "render/lighting.h"
#include "render/sampled.h"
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

// The environment map of a kind; null for a kind without one. The Lights mode draws
// the maps as the Materials mode does.
const MapImage* environmentMap(ShadingEnvironment environment, const RenderFace& face)
{
    const bool materialMaps = frameSettings.mode == renderModeMaterials || frameSettings.mode == renderModeLights;
    switch (environment) {
    case environmentNone: break;
    case environmentMaterialOrEngine: return materialMaps ? face.reflectionMap : engineReflectionMap;
    case environmentMaterialOrLight: return materialMaps ? face.reflectionMap : LightTable;
    case environmentMaterial: return face.reflectionMap;
    case environmentLight: return LightTable;
    }
    return nullptr;
}

// Whether fillFace draws the face: its kind known and every map the kind reads there.
bool fillFaceDraws(const RenderFace& face)
{
    if (face.shading >= shadingKindCount) return false;
    const ShadingTraits& traits = shadingTraits[face.shading];
    if (traits.environment != environmentNone && !environmentMap(traits.environment, face)) return false;
    if (traits.textured && !face.primaryMap) return false;
    return !traits.bumped || face.bumpMap;
}

// Hands the working polygon to the face's filler with the maps its kind reads. A
// face whose kind is unknown, or one of whose maps is missing, draws nothing rather
// than reading through a null map.
void fillFace(DrawBand& band, const RenderFace& face, int32_t n)
{
    if (!fillFaceDraws(face)) return;
    const ShadingTraits& traits = shadingTraits[face.shading];
    const MapImage* environment = environmentMap(traits.environment, face);
    if (traits.reflectionAsTexture) reflectionAsTexture(band.polygon, n);
    switch (traits.filler) {
    case fillerFlat: fillFlat(band, face, n); break;
    case fillerTexture: fillTexture(band, face, n, traits.textured ? face.primaryMap : environment); break;
    case fillerTextureEnvironment: fillTextureEnvironment(band, face, n, face.primaryMap, environment); break;
    case fillerColourEnvironment: fillColourEnvironment(band, face, n, environment); break;
    case fillerBumpEnvironment: fillBumpEnvironment(band, face, n, face.primaryMap, environment, face.bumpMap); break;
    }
}

// A Lights-mode face: to the Gouraud filler with the map its kind draws in Materials
// mode (the texture, or the reflection map by the reflection coordinates), or with
// none. An opaque texture with a reflection or bump map is drawn by its Materials-mode
// filler and then modulated by the lit colours (only when that filler draws it, so that
// the modulation never lights pixels of another face); a transparent one, whose first
// pass would blend what lies behind, shows its texture lit.
void drawLitEntry(DrawBand& band, const DepthEntry& entry)
{
    const RenderFace& face = renderFaces[entry.face];
    LitCorner colours[4];
    const int32_t n = prepareLitPolygon(band, face, entry.face, colours);
    if (n < 3 || face.shading >= shadingKindCount) return;
    const ShadingTraits& traits = shadingTraits[face.shading];
    const bool secondMap = traits.textured && (traits.environment != environmentNone || traits.bumped);
    if (secondMap && !face.transparency && fillFaceDraws(face)) {
        fillFace(band, face, n);
        modulateGouraud(band, face, n, colours);
        return;
    }
    const MapImage* map = nullptr;
    if (traits.textured) {
        map = face.primaryMap;
    } else if (traits.filler == fillerTexture) {
        map = environmentMap(traits.environment, face);
        if (map) reflectionAsTexture(band.polygon, n);
    }
    fillGouraud(band, face, n, map, colours);
}

}  // namespace

void drawEntry(DrawBand& band, const DepthEntry& entry)
{
    if (frameSettings.mode == renderModeLights && litFaceCorners) [[unlikely]] {
        drawLitEntry(band, entry);
        return;
    }
    const RenderFace& face = renderFaces[entry.face];
    const int32_t n = prepareWorkPolygon(band, face);
    if (n >= 3) fillFace(band, face, n);
}
