// Quicksort of an index range with an explicit stack and a final insertion
// pass. Every exchange (and the rotation of the insertion pass) is applied to
// the companion array too, so values stay with their keys.
#include "QSort_double.h"

namespace {

// Parts of at most this span (hi - lo) are left to the insertion pass.
const int kSmallSpan = 4;
const int kStackSize = 64;

struct NoCompanion {
  void Swap(int, int) {}
  void Rotate(int, int) {}
};

template <class T>
struct Companion {
  T* x;
  void Swap(int a, int b) {
    T t = x[a];
    x[a] = x[b];
    x[b] = t;
  }
  // Moves element `from` down to position `to`, shifting to..from-1 up by one.
  void Rotate(int to, int from) {
    T t = x[from];
    for (int i = from; i > to; i--) x[i] = x[i - 1];
    x[to] = t;
  }
};

template <class K, class C>
void SortRange(K* v, C companion, int base, int total) {
  if (total <= 1) return;
  auto swap = [&](int a, int b) {
    K t = v[a];
    v[a] = v[b];
    v[b] = t;
    companion.Swap(a, b);
  };

  if (total > kSmallSpan) {
    int stackLo[kStackSize];
    int stackHi[kStackSize];
    int top = 0;
    int lo = base;
    int hi = base + total - 1;
    for (;;) {
      const int mid = lo + (hi - lo) / 2;
      if (v[mid] < v[lo]) swap(mid, lo);
      if (v[hi] < v[mid]) {
        swap(mid, hi);
        if (v[mid] < v[lo]) swap(mid, lo);
      }
      const K pivot = v[mid];

      int left = lo + 1;
      int right = hi - 1;
      do {
        while (v[left] < pivot) left++;
        while (pivot < v[right]) right--;
        if (left < right) {
          swap(left, right);
          left++;
          right--;
        } else if (left == right) {
          left++;
          right--;
          break;
        }
      } while (left <= right);

      const bool leftSmall = (right - lo) <= kSmallSpan;
      const bool rightSmall = (hi - left) <= kSmallSpan;
      if (leftSmall && rightSmall) {
        if (top == 0) break;
        top--;
        lo = stackLo[top];
        hi = stackHi[top];
      } else if (leftSmall) {
        lo = left;
      } else if (rightSmall) {
        hi = right;
      } else if ((right - lo) > (hi - left)) {
        // The larger part waits on the stack, so the stack stays logarithmic.
        stackLo[top] = lo;
        stackHi[top] = right;
        top++;
        lo = left;
      } else {
        stackLo[top] = left;
        stackHi[top] = hi;
        top++;
        hi = right;
      }
    }
  }

  // Insertion pass; the smallest of the first five elements goes to the front
  // first and stops the inner scan.
  const int end = base + total - 1;
  const int thresh = end < base + kSmallSpan ? end : base + kSmallSpan;
  int smallest = base;
  for (int run = base + 1; run <= thresh; run++)
    if (v[run] < v[smallest]) smallest = run;
  if (smallest != base) swap(smallest, base);

  for (int run = base + 2; run <= end; run++) {
    int pos = run - 1;
    while (v[run] < v[pos]) pos--;
    pos++;
    if (pos != run) {
      K t = v[run];
      for (int i = run; i > pos; i--) v[i] = v[i - 1];
      v[pos] = t;
      companion.Rotate(pos, run);
    }
  }
}

}  // namespace

int QSort(MV_Vector_int& v, MV_Vector_double& x, int base_ptr, int total_elems) {
  if (total_elems > 1) SortRange(&v(0), Companion<double>{&x(0)}, base_ptr, total_elems);
  return 1;
}

int QSort(MV_Vector_double& v, int base_ptr, int total_elems) {
  if (total_elems > 1) SortRange(&v(0), NoCompanion{}, base_ptr, total_elems);
  return 1;
}
