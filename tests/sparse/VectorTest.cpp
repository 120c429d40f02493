// Dense vectors: ownership and views, assignment rules, slicing, level-1
// operations and their messages.
#include <sstream>

#include "MV_Vector_double.h"
#include "MV_Vector_int.h"
#include "SparseTestSupport.h"
#include "mvblas_double.h"

namespace {

// Checks the dense double and int vectors by small cases worked out by hand. Seq supplies
// ascending values, so an element that is lost, shifted or overwritten shows up as a wrong number.
// The central distinction is between an owner, whose ref() is 0 and which may change length, and a
// view, whose ref() is 1 and which writes into storage it shares. The death tests at the end cover
// refused operations and the exact text each one prints.
MV_Vector_double Seq(int n, double start = 1.0) {
  MV_Vector_double v(n);
  for (int i = 0; i < n; i++) v(i) = start + i;
  return v;
}

TEST(VectorTest, ConstructorsOwnOrView) {
  MV_Vector_double empty;
  EXPECT_EQ(empty.size(), 0);
  EXPECT_EQ(empty.ref(), 0);

  MV_Vector_double filled(5, 2.5);
  for (int i = 0; i < 5; i++) EXPECT_EQ(filled(i), 2.5);

  double raw[3] = {1, 2, 3};
  MV_Vector_double copied(raw, 3);  // non-const pointer still copies
  raw[0] = 9;
  EXPECT_EQ(copied(0), 1);
  EXPECT_EQ(copied.ref(), 0);

  MV_Vector_double view(raw, 3, MV_Vector_::ref);
  EXPECT_EQ(view.ref(), 1);
  view(1) = 7;
  EXPECT_EQ(raw[1], 7);

  MV_Vector_double fromView(view);  // a copy of a view is an owner
  EXPECT_EQ(fromView.ref(), 0);
  // Writing to the copy must leave raw[2] at 3, which shows that the storage is separate. Element
  // 0 is 9 because raw[0] was changed before the view was copied.
  fromView(2) = -1;
  EXPECT_EQ(raw[2], 3);
  EXPECT_EQ(fromView(0), 9);

  MV_Vector_double zeroLength(0);
  EXPECT_EQ(zeroLength.size(), 0);
}

TEST(VectorTest, AssignmentToOwnersResizesOrReuses) {
  MV_Vector_double empty;
  empty = Seq(5);
  ASSERT_EQ(empty.size(), 5);
  EXPECT_EQ(empty(4), 5);

  MV_Vector_double three = Seq(3);
  three = Seq(5, 10);
  ASSERT_EQ(three.size(), 5);
  EXPECT_EQ(three(4), 14);

  MV_Vector_double same = Seq(3);
  // The address is taken before the assignment to show that an owner of equal length keeps its
  // storage.
  const double* before = &same(0);
  same = Seq(3, 20);
  EXPECT_EQ(&same(0), before);
  EXPECT_EQ(same(2), 22);

  // An owner assigned a view of part of itself keeps the values right.
  MV_Vector_double whole = Seq(5);
  // Indices 1 to 3 hold 2, 3 and 4. The right side looks into the storage that the assignment
  // shrinks from 5 to 3, so those values must survive the resize.
  whole = whole(MV_VecIndex(1, 3));
  ASSERT_EQ(whole.size(), 3);
  EXPECT_EQ(whole(0), 2);
  EXPECT_EQ(whole(2), 4);
}

TEST(VectorTest, AssignmentToViewsWritesThrough) {
  MV_Vector_double base = Seq(5);
  // Initialising from the slice expression keeps a view, whereas copying a named view gives an
  // owner.
  MV_Vector_double view = base(MV_VecIndex(1, 3));
  view = Seq(3, 100);
  EXPECT_EQ(base(0), 1);
  EXPECT_EQ(base(1), 100);
  EXPECT_EQ(base(3), 102);
  EXPECT_EQ(base(4), 5);
  view = 0.5;
  EXPECT_EQ(base(2), 0.5);
  EXPECT_EQ(base(4), 5);
}

TEST(VectorTest, OverlappingViewsCopyAsThroughATemporary) {
  struct Case {
    int dst, src;
  };
  // The pairs cover overlap in both directions, disjoint ranges and self-assignment. With dst 1
  // and src 0, 1 2 3 4 5 6 must become 1 1 2 3 5 6; a plain ascending copy would smear the first 1
  // over indices 1 to 3.
  for (Case c : {Case{0, 1}, Case{1, 0}, Case{0, 3}, Case{2, 2}}) {
    MV_Vector_double v = Seq(6);
    MV_Vector_double expected = v;
    for (int i = 0; i < 3; i++) expected(c.dst + i) = v(c.src + i);
    v(MV_VecIndex(c.dst, c.dst + 2)) = v(MV_VecIndex(c.src, c.src + 2));
    for (int i = 0; i < 6; i++) EXPECT_EQ(v(i), expected(i)) << c.dst << " " << c.src << " " << i;
  }
}

TEST(VectorTest, SlicingAndNewsize) {
  MV_Vector_double v = Seq(5);
  MV_Vector_double s = v(MV_VecIndex(2, 4));
  EXPECT_EQ(s.size(), 3);
  EXPECT_EQ(s.ref(), 1);
  EXPECT_EQ(s(0), 3);
  s(0) = 42;
  EXPECT_EQ(v(2), 42);
  EXPECT_EQ(v(MV_VecIndex()).size(), 5);
  // An end one below the start selects an empty range.
  EXPECT_EQ(v(MV_VecIndex(2, 1)).size(), 0);
  EXPECT_EQ(v().ref(), 1);

  const MV_Vector_double& cv = v;
  EXPECT_EQ(cv(MV_VecIndex(4, 4))(0), 5);

  v.newsize(5);
  EXPECT_EQ(v(4), 5);  // same length: values kept
  v.newsize(2);
  EXPECT_EQ(v.size(), 2);
}

TEST(VectorTest, FillWritesEveryElement) {
  // The lengths include zero and both sides of four, so a fill working in blocks would be caught
  // missing its remainder.
  for (int n : {0, 1, 3, 4, 5, 9}) {
    MV_Vector_double v(n, 1.0);
    v = -3.0;
    for (int i = 0; i < n; i++) EXPECT_EQ(v(i), -3.0);
  }
}

TEST(VectorTest, IntVectorSharesTheSemantics) {
  MV_Vector_int v(4, 7);
  MV_Vector_int view = v(MV_VecIndex(1, 2));
  view = MV_Vector_int(2, -1);
  EXPECT_EQ(v(0), 7);
  EXPECT_EQ(v(1), -1);
  EXPECT_EQ(v(3), 7);
  const int raw[2] = {5, 6};
  MV_Vector_int c(raw, 2);
  std::ostringstream out;
  out << c;
  EXPECT_EQ(out.str(), "5\n6\n");
}

TEST(VectorTest, StreamOutputUsesStreamFormat) {
  MV_Vector_double v(2);
  v(0) = 1.5;
  v(1) = 2;
  std::ostringstream out;
  out << v;
  EXPECT_EQ(out.str(), "1.5\n2\n");
  std::ostringstream empty;
  empty << MV_Vector_double();
  EXPECT_EQ(empty.str(), "");
}

TEST(VectorTest, LevelOneOperations) {
  MV_Vector_double x = Seq(3), y = Seq(3, 10);
  MV_Vector_double s = x + y, d = y - x, m1 = 2.0 * x, m2 = x * 2.0;
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(s(i), x(i) + y(i));
    EXPECT_EQ(d(i), 9);
    EXPECT_EQ(m1(i), 2 * x(i));
    EXPECT_EQ(m2(i), 2 * x(i));
  }
  // Adding y and taking x away again leaves y exactly, since these small whole numbers do not
  // round.
  MV_Vector_double z = x;
  z += y;
  z -= x;
  z *= 0.5;
  for (int i = 0; i < 3; i++) EXPECT_EQ(z(i), y(i) * 0.5);

  EXPECT_EQ(dot(x, y), 1 * 10 + 2 * 11 + 3 * 12);
  EXPECT_EQ(dot(MV_Vector_double(), MV_Vector_double()), 0.0);
  MV_Vector_double v34(2);
  v34(0) = 3;
  v34(1) = 4;
  EXPECT_EQ(norm(v34), 5.0);
  EXPECT_EQ(norm(MV_Vector_double()), 0.0);

  // In-place operations write through views.
  MV_Vector_double base = Seq(4);
  MV_Vector_double view = base(MV_VecIndex(2, 3));
  // The view covers the values 3 and 4; adding 1 and 2 makes them 4 and 6 in base.
  view += Seq(2, 1);
  EXPECT_EQ(base(2), 4);
  EXPECT_EQ(base(3), 6);
}

TEST(VectorTest, DotAndNormAddInIndexOrder) {
  // 1e16 + 1 - 1e16 depends on the order: ascending gives 0, not 1.
  MV_Vector_double x(3), ones(3, 1.0);
  // Doubles near 1e16 are 2 apart, so adding 1 rounds back to 1e16 and the last term cancels it.
  x(0) = 1e16;
  x(1) = 1.0;
  x(2) = -1e16;
  EXPECT_EQ(dot(x, ones), 0.0);
  MV_Vector_double big(3);
  big(0) = 1e8;
  big(1) = 1.0;
  big(2) = 1.0;
  // Adding the two small squares first would give 1e16 + 2, whose root is a different double from
  // 1e8.
  EXPECT_EQ(norm(big), std::sqrt(((1e16 + 1.0) + 1.0)));
}

TEST(VectorDeathTest, ClassMessagesGoToStandardError) {
  EXPECT_EXIT_STDERR(
      {
        MV_Vector_double v(3);
        v(MV_VecIndex(0, 2)) = MV_Vector_double(4, 0.0);
      },
      "MV_VectorRef::operator=  non-conformant assignment.\n");
  // A view refuses newsize even when the requested length is the one it already has.
  EXPECT_EXIT_STDERR(
      {
        MV_Vector_double v(3);
        MV_Vector_double view = v();
        view.newsize(3);
      },
      "MV_Vector::newsize can't operator on references.\n");
  // Both ends of a range are inclusive, so 5 is one past the last index of a vector of five.
  EXPECT_EXIT_STDERR(
      {
        MV_Vector_double v(5);
        v(MV_VecIndex(2, 5));
      },
      "MV_VecIndex: (2:5) too big for matrix (0:4) \n");
  EXPECT_EXIT_STDERR(
      {
        MV_Vector_int v(5);
        v(MV_VecIndex(2, 5));
      },
      "MV_VecIndex: (2:5) too big for matrix (0:4) \n");
  EXPECT_EXIT_STDERR(
      {
        MV_Vector_int v(3);
        v().newsize(1);
      },
      "MV_Vector::newsize can't operator on references.\n");
  EXPECT_EXIT_STDERR(
      {
        MV_Vector_int v(3);
        v() = MV_Vector_int(1);
      },
      "MV_VectorRef::operator=  non-conformant assignment.\n");
}

TEST(VectorDeathTest, LengthMessagesGoToStandardOutput) {
  MV_Vector_double a(3, 1.0), b(4, 1.0);
  EXPECT_EXIT_STDOUT(dot(a, b), "Incompatible dimensions in dot(). \n");
  EXPECT_EXIT_STDOUT(a + b, "Incompatible vector lengths in +.\n");
  EXPECT_EXIT_STDOUT(a - b, "Incompatible vector lengths in -.\n");
  EXPECT_EXIT_STDOUT(a += b, "Incompatible vector lengths in +.\n");
  EXPECT_EXIT_STDOUT(a -= b, "Incompatible vector lengths in -.\n");
}

}  // namespace
