// Index range used to slice dense vectors: either the whole vector (all_ set)
// or the inclusive range start_..end_.
#ifndef MV_VECINDEX_H
#define MV_VECINDEX_H

class MV_VecIndex {
 private:
  int start_;
  int end_;
  char all_;

 public:
  MV_VecIndex() : start_(0), end_(0), all_(1) {}
  MV_VecIndex(int i1) : start_(i1), end_(i1), all_(0) {}
  MV_VecIndex(int i1, int i2) : start_(i1), end_(i2), all_(0) {}
  MV_VecIndex(const MV_VecIndex& s) = default;
  MV_VecIndex& operator=(const MV_VecIndex& s) = default;

  int start() const { return start_; }
  int end() const { return end_; }
  // Number of elements of an explicit range; 0 for the "whole vector" range,
  // whose length depends on the vector it is applied to.
  int length() const { return all_ ? 0 : end_ - start_ + 1; }
  int all() const { return all_; }

  MV_VecIndex operator+(int i) const {
    MV_VecIndex r(*this);
    r += i;
    return r;
  }
  MV_VecIndex& operator+=(int i) {
    start_ += i;
    end_ += i;
    return *this;
  }
  MV_VecIndex operator-(int i) const { return *this + (-i); }
  MV_VecIndex& operator-=(int i) { return *this += -i; }
};

#endif
