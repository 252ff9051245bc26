// Region growing on a 16-bit volume: keeps the 26-connected piece of voxels
// in a value window that holds a seed voxel and clears every other voxel. The
// cutting-guide generator uses it to drop marked pieces that do not touch the
// guide plate. Runs on the caller's thread; the caller owns the volume.
#pragma once

#include <cstdint>

// Grows from the seed (x, y, z) over the voxels whose value v satisfies
// low * 65536 < v <= high * 65536, stepping to all 26 neighbours. Afterwards
// the voxels of the grown piece keep their values and every other voxel is 0;
// a seed outside the window therefore clears the whole volume.
// `volume` holds nx * ny * nz values, x fastest, then y, then z; each
// dimension is at most 32767.
// Returns false, volume unchanged, when the working memory cannot be had, a
// dimension is out of range or the seed lies outside the volume.
bool RegionGrow3D(int16_t* volume, int nx, int ny, int nz, int x, int y, int z, float low, float high);
