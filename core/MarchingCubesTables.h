// The marching-cubes case tables: for each of the 256 cube indices (bit c set
// when corner c lies below the level) the mask of cut edges and up to five
// triangles as triples of edge numbers, ended by -1. These are the standard
// public-domain tables of the classic "Polygonising a Scalar Field" article;
// the vertex numbering and facet order of every exported surface depend on
// them, so they must not be reordered.
//
// Corners: 0 (0,0,0), 1 (1,0,0), 2 (1,1,0), 3 (0,1,0), 4 (0,0,1), 5 (1,0,1),
// 6 (1,1,1), 7 (0,1,1). Edge e joins MC_EDGE_CORNERS[e][0] to [1]; edge points
// are interpolated from the first corner towards the second.
// The right-hand normal of every table triangle points towards the corners
// below the level.
#pragma once

inline constexpr int MC_EDGE_CORNERS[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                               {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

inline constexpr int MC_CORNER_OFFSET[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                               {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

extern const int (&MC_EDGE_TABLE)[256];
extern const int (&MC_TRI_TABLE)[256][16];
