#include "plan/FibulaSegment.h"

#include "plan/CRZBasicFrameworkDoc.h"

FibulaSegment::FibulaSegment(CRZBasicFrameworkDoc* doc) : m_pDoc(doc) {
  const SegmentPlane end(doc, doc ? doc->m_pMainView : nullptr);
  m_endPlanes.assign(2, end);
}
