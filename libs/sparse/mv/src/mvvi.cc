// Owning and view semantics of MV_Vector_int: the shared vector template,
// instantiated for int.
#include <iostream>

#include "MV_Vector_impl_members.h"
#include "MV_Vector_int.h"

template class mv_detail::MV_Vector_impl<int, MV_Vector_int>;

std::ostream& operator<<(std::ostream& s, const MV_Vector_int& V) {
  return mv_detail::WriteLines(s, V);
}
