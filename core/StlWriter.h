// ASCII STL export of a SurfaceMesh in millimetres.
//
// Layout per facet (no indentation, "\n" line breaks): "facet normal nx ny
// nz", "outer loop", three "vertex x y z" lines, "endloop", "endfacet". A
// create call begins with "solid rzmesh"; no "endsolid" line is written, so
// that an append call continues the same solid (fibula and guide in one
// file). Numbers are formatted exactly as printf's "%f" in the C locale,
// whatever the process locale.
#pragma once

#include <cstddef>
#include <string>

class CTVolume;
class SurfaceMesh;

// Writes the triangles of `mesh` in list order. Vertices are the output
// positions (m_orgPos, model units) times `mmPerUnit` (the largest extent of
// the CT volume the positions are normalised to: pass volume.m_maxExtent);
// facet normals are the unit right-hand normals of the unscaled triangles.
// append == false creates or truncates the file and writes the header;
// append == true adds facets to the end of the file.
// Returns false when the file cannot be opened or written completely (for
// example a full disk; what was written stays) or a triangle refers to a
// missing vertex (then the file is not touched). Facets are formatted on all
// cores (ParallelThreadCount); the bytes do not depend on the thread count.
bool WriteMeshSTL(std::string path, const SurfaceMesh& mesh, float mmPerUnit, bool append);
// The same, scaled by the largest extent (mm) of the volume the mesh's
// output positions are normalised to.
bool WriteMeshSTL(std::string path, const SurfaceMesh& mesh, const CTVolume& volume, bool append);

// Writes `value` as printf("%f") does in the C locale (six decimals,
// round-half-even on the exact binary value, '-' for negative values and -0)
// into `out`, which must hold kFixed6MaxLength characters. Returns the length.
inline constexpr size_t kFixed6MaxLength = 64;
size_t FormatFixed6(float value, char* out);
