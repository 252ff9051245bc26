// RenderScene: what the OpenGL tests and benchmarks set up as the views and
// case loading would: two sharing off-screen contexts with the shader
// program made in both, the views' fixed-function state and camera, and
// synthetic volumes (intensity, gradient, lookup table) and tetrahedral box
// models fed straight to the graphics seam.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/TetraModel.h"
#include "core/Vector3f.h"
#include "support/GLHarness.h"

class CRZBasicFrameworkDoc;

// The main and fibula contexts, joined as case loading joins them: the main
// context makes the program and the texture names, the fibula context
// (sharing the main one) makes the program again; the main one is current
// afterwards.
struct GLViewPair {
  std::unique_ptr<OffscreenContext> main;
  std::unique_ptr<OffscreenContext> fibula;
  // False with *error set when a context cannot be made.
  bool Create(int width, int height, std::string* error);
};

// Light, material, colour material (the main view's own set-up), depth test
// and normalisation as the views set them when their context is made; leaves
// the modelview matrix selected and loaded with the identity.
void SetViewFixedFunctionState();

// Main-view camera: viewport over the whole context, an orthographic square
// of +-0.6/zoom on the projection matrix seen from (0, -2, 0) towards the
// origin with z up; identity modelview; white clear; light 0 on the viewer's
// side. Viewing direction (0, 1, 0).
void SetMainCamera(int width, int height, double zoom = 1.0);

// The main view's volume-pass uniforms with no segments arranged, on the
// program in use: viewing direction (0, 1, 0), the mandible's textures,
// mandible opacity 0.1, fibula opacity 1, no shape-error colours.
void SetUnsegmentedVolumeUniforms();

// Arranges two segments on a loaded document from joints at x = -0.1, 0 and
// 0.1 in front of the chin (y = -0.3, z = -0.1; every end normal (1, 0, 0))
// and places them, under the analysis lock. False when either step fails.
bool ArrangeTwoFrontSegments(CRZBasicFrameworkDoc& doc);

// A voxel value (HU) at voxel (i, j, k) of the 256^3 texture grid.
using VoxelFunction = std::function<int(int i, int j, int k)>;

// Intensity texels (voxel + 1024, wrapped to 16 bits) and gradient texels
// (central differences, -1024 beyond the border) of a voxel function.
std::vector<uint16_t> MakeIntensityTexels(const VoxelFunction& voxel);
std::vector<uint8_t> MakeGradientTexels(const VoxelFunction& voxel);

// A lookup table from -1024 (4096 entries): transparent below lowHU, the
// colour (r, g, b) with opacity a (bytes) from lowHU on.
std::vector<uint8_t> MakeStepLut(int lowHU, int r, int g, int b, int a);

// A box of n x n x n cubes, six tetrahedra each: rest positions span the
// texture space -0.5 .. 0.5, current positions that scaled by extent.
TetraModel MakeBoxModel(int n, const Vector3f& extent);
// The box as five tetrahedra (four corners and the middle one), as the
// shipped model file holds it.
TetraModel MakeFiveTetraBox(const Vector3f& extent);

// Number of pixels of a read-back (origin bottom left) that satisfy the
// predicate.
int CountPixels(const std::vector<uint8_t>& rgba, int width, int height,
                const std::function<bool(int x, int y, const Rgba&)>& predicate);
