// The lines of the shape-error table that the main view draws in its corner
// (OpenGLView::DrawShapeErrorTable): their texts as the view formats them,
// built without OpenGL so that what the table shows can be compared with the
// report. The view chooses each line's colour from its kind.
#pragma once

#include <string>
#include <vector>

class CRZBasicFrameworkDoc;

struct ShapeErrorTableLine {
  enum class Kind { Header, Segment, Total };
  Kind kind = Kind::Header;
  int segment = -1; // the segment of a Segment line, counted from 0
  std::string text;
};

// The table's lines from the top, all from the last completed pass
// (doc.m_passFigures, the figures the report shows): the header and one line
// per arranged segment with a non-zero mean error (none of either when no
// segment has one), then the total when the pass had a cut area; none while
// no segments are arranged. Figures in mm, areas in cm2, Recover in %. The
// caller holds doc.m_analysisLock (the analysis worker writes the figures).
std::vector<ShapeErrorTableLine> ShapeErrorTableLines(const CRZBasicFrameworkDoc& doc);
