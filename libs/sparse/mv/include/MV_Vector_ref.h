// The view tag shared by the dense vector classes: passing MV_Vector_::ref to a
// constructor makes a reference view instead of an owning copy.
#ifndef MV_VECTOR_REF_H
#define MV_VECTOR_REF_H

struct MV_Vector_ {
  enum ref_type { ref = 1 };
};

#endif
