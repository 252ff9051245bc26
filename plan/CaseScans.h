// CaseScans: the two whole-volume measurements that case loading takes of a
// freshly read volume: the centre of the mandible's opaque box and the
// fibula's centre line. Each visits every voxel once, over all cores, and
// gives the same result for any thread count.
#pragma once

#include "core/CTVolume.h"
#include "core/Vector3f.h"

// Centre of the box of the voxels whose lookup-table opacity byte is 255, in
// the volume's model units (voxel index i of n at i / (n - 1) * e - e / 2).
// (0, 0, 0) when no voxel is opaque, or the volume has no voxels or table.
Vector3f ComputeOpaqueBoxCentre(const CTVolume& volume);

// Centre line of the first run of slices (along z) that hold visible voxels
// (opacity byte at least 1). line has one entry per slice (volume.m_nz):
// each slice of the run gets its centre (mean x and y of its visible voxels
// and its z) in normalised volume coordinates, -0.5 to 0.5 per axis; every
// other entry is left as it was. first = the first slice of the run (0 when
// none), last = the first empty slice after it, or nz - 1 when the run
// reaches the last slice (or no slice is visible).
void ComputeCentreLine(const CTVolume& volume, Vector3f* line, int& first, int& last);
