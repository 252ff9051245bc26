// Drawing of a SurfaceMesh (the generated fibula and pre-operative mandible
// surfaces, the cutting guide) in the current context with the current
// matrices: its vertices as small spheres, its triangles as outlines, or
// its triangles filled. Immediate mode; model units.
#pragma once

class SurfaceMesh;

// A blue sphere of radius 0.0025 at every vertex.
void DrawVertices(const SurfaceMesh& mesh);
// Every triangle as a grey line loop, smoothly shaded.
void DrawWireframe(const SurfaceMesh& mesh);
// Every triangle filled, smoothly shaded, in the caller's colour.
void DrawSurface(const SurfaceMesh& mesh);
