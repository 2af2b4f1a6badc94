// The track dump of the offline renderer: a text listing of every keyframer node, its
// tracks and their values at one frame, for checking a scene's animation by eye or in a
// script. Reads the scene tables (scene.h) after loading; writes standard output only.
#pragma once

// Prints, for every node: index, kind, name, parent and link; then each of its eight
// tracks with its key count and loop flag, and the position, target, rotation, scale,
// field of view, roll and hide state at `frame`. Light nodes add the light they drive and
// their colour (ambient and light nodes), hotspot and falloff (spotlights) tracks. A track
// without keys prints "none"; a frame before 0 (or not a number) evaluates nothing. Never
// ends the program.
void printTrackDump(float frame);
