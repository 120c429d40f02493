// Dense zero-based vector of ints. An object either owns its array (ref_ == 0)
// or is a reference view onto storage that belongs to someone else (ref_ != 0).
// Element access is unchecked: the solver's inner loops rely on a plain load/store.
// All operations are those of mv_detail::MV_Vector_impl (MV_Vector_impl.h).
#ifndef MV_VECTOR_INT_H
#define MV_VECTOR_INT_H

#include <iosfwd>

#include "MV_VecIndex.h"
#include "MV_Vector_impl.h"
#include "MV_Vector_ref.h"

class MV_Vector_int : public mv_detail::MV_Vector_impl<int, MV_Vector_int> {
 public:
  // Every constructor of the shared template, with its semantics. The implicit
  // default, copy and move constructors and assignments forward to the
  // template's (an empty owner; an owning copy; a conformant copy into a view).
  using mv_detail::MV_Vector_impl<int, MV_Vector_int>::MV_Vector_impl;
  using mv_detail::MV_Vector_impl<int, MV_Vector_int>::operator=;
};

std::ostream& operator<<(std::ostream& s, const MV_Vector_int& V);

#endif
