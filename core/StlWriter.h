// ASCII STL export of a SurfaceMesh in millimetres.
//
// Layout per facet (no indentation, "\n" line breaks): "facet normal nx ny
// nz", "outer loop", three "vertex x y z" lines, "endloop", "endfacet". Every
// file holds one solid: "solid rzmesh", the facets, "endsolid rzmesh" (readers
// such as VTK's and numpy-stl's refuse a solid without its closing line).
// Numbers are formatted exactly as printf's "%f" in the C locale, whatever
// the process locale.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>

class CTVolume;
class SurfaceMesh;

// Writes the triangles of `mesh` in list order. Vertices are the output
// positions (m_orgPos, model units) times `mmPerUnit` (the largest extent of
// the CT volume the positions are normalised to: pass volume.m_maxExtent);
// facet normals are the unit right-hand normals of the unscaled triangles.
// append == false writes a new file, header and closing line included.
// append == true continues the solid already in the file: the facets go
// before its closing line and the closing line follows them (into a new
// solid when there is no file or an empty one). Only a file exactly as this
// writer leaves it is continued: "solid rzmesh", facets of the layout above
// with "\n" line breaks, "endsolid rzmesh\n" and nothing after; any other
// file (another solid's name, CRLF lines, a missing or extra line break, a
// facet cut short, a binary STL) is refused and left as it was. Either way
// the file is replaced whole as WriteMeshesSTL does, so a failure leaves the
// earlier file as it was.
// Returns false when the file cannot be written completely (for example a
// full disk), an earlier file is refused for appending, or a triangle refers
// to a missing vertex (then the file is not touched); the reason (the
// system's error text for a file error) then goes to *reason when given. Facets are formatted on all cores
// (ParallelThreadCount); the bytes do not depend on the thread count.
bool WriteMeshSTL(std::string path, const SurfaceMesh& mesh, float mmPerUnit, bool append,
                  std::string* reason = nullptr);
// The same, scaled by the largest extent (mm) of the volume the mesh's
// output positions are normalised to.
bool WriteMeshSTL(std::string path, const SurfaceMesh& mesh, const CTVolume& volume, bool append,
                  std::string* reason = nullptr);

// One solid of several meshes: the header, the facets of each mesh in turn,
// the closing line; the bytes of a create call followed by append calls. The
// file is written aside and renamed over `path` only once complete and
// flushed, so a failure (reported as by WriteMeshSTL) leaves an earlier file
// under that name as it was and no partial file.
bool WriteMeshesSTL(const std::string& path, std::initializer_list<const SurfaceMesh*> meshes, float mmPerUnit,
                    std::string* reason = nullptr);

// Writes `value` as printf("%f") does in the C locale (six decimals,
// round-half-even on the exact binary value, '-' for negative values and -0)
// into `out`, which must hold kFixed6MaxLength characters. Returns the length.
inline constexpr size_t kFixed6MaxLength = 64;
size_t FormatFixed6(float value, char* out);
