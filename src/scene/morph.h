// Morphing: the morph vertices of every morphing object at an animation frame,
// interpolated between the target meshes its morph track's keys name (or its
// own shape where the track cannot morph). Run by animateScene; read by the
// projection.
#pragma once

void morphObjects(float frame);
