// Owning and view semantics of MV_Vector_double: the shared vector template,
// instantiated for double.
#include <iostream>

#include "MV_Vector_double.h"
#include "MV_Vector_impl_members.h"

template class mv_detail::MV_Vector_impl<double, MV_Vector_double>;

std::ostream& operator<<(std::ostream& s, const MV_Vector_double& V) {
  return mv_detail::WriteLines(s, V);
}
