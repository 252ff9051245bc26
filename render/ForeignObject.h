// MakeForeign: a new object of a type that the document holds only as an
// incomplete type (ForeignPtr), with the deleter that goes with it.
#pragma once

#include <memory>

#include "plan/CaseGraphics.h"

template <class T> ForeignPtr<T> MakeForeign() {
  return ForeignPtr<T>(std::make_unique<T>().release(), [](T* p) { std::default_delete<T>()(p); });
}
