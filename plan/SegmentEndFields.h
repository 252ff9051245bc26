// The stored fields of a segment end (SegmentPlane), in the order the profile
// writes them, each with its profile key prefix (the end's index follows as
// "%02d"). The profile writer and reader and the placement snapshot all walk
// this one table, so a field added here is stored, read and restored alike.
// Exactly one of the three member pointers of an entry is set.
#pragma once

#include <iterator>

#include "core/Matrix4x4.h"
#include "core/Vector3f.h"
#include "plan/SegmentPlane.h"

struct SegmentEndField {
  const char* key;
  Vector3f SegmentPlane::*vector;
  Matrix4x4 SegmentPlane::*matrix;
  int SegmentPlane::*integer;
};

inline constexpr SegmentEndField kSegmentEndFields[] = {
    {"plane_ini_pt_", &SegmentPlane::m_initialPoint, nullptr, nullptr},
    {"plane_ini_norm_", &SegmentPlane::m_initialNormal, nullptr, nullptr},
    {"plane_pt_", &SegmentPlane::m_point, nullptr, nullptr},
    {"plane_norm_", &SegmentPlane::m_normal, nullptr, nullptr},
    {"plane_clk_mat_", nullptr, &SegmentPlane::m_matrix, nullptr},
    {"plane_ini_ref_pos_", &SegmentPlane::m_initialRefPoint, nullptr, nullptr},
    {"plane_ini_ref_norm_", &SegmentPlane::m_initialRefNormal, nullptr, nullptr},
    {"linked_seg_", nullptr, nullptr, &SegmentPlane::m_linkedSegment},
    {"linked_seg_plane_", nullptr, nullptr, &SegmentPlane::m_linkedEnd},
    {"fit_cut_plane_", nullptr, nullptr, &SegmentPlane::m_fitCutPlane},
};

inline constexpr int kSegmentEndFieldCount = static_cast<int>(std::size(kSegmentEndFields));
