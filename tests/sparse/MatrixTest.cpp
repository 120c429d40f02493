// Sparse matrix classes: conversions, lookup, products (against a dense
// product, and bit for bit against the stored-order loops), text form, messages.
#include <iomanip>
#include <sstream>

#include "CompCol_Mat_double.h"
#include "CompRow_Mat_double.h"
#include "Coord_Mat_double.h"
#include "SparseTestSupport.h"

namespace {

using sparse_test::Entries;
using sparse_test::MakeCoord;
using sparse_test::ToMV;
using sparse_test::ToStd;
using sparse_test::Triplets;

// The products as plain loops over the stored entries, in stored order, each
// result element starting at 0.0: the exact arithmetic the classes promise.
std::vector<double> StoredOrderProduct(const Triplets& t, const std::vector<double>& x,
                                       bool transposed) {
  // The result has one element per matrix row, or per column when transposed, and x must have the
  // length of the other side: for a 5 x 11 matrix, 11 elements for the plain product and 5 for the
  // transposed one.
  std::vector<double> y(transposed ? t.cols : t.rows, 0.0);
  // The order of k matters: floating-point sums depend on the order of their terms, and the
  // callers compare these results with ==.
  for (int k = 0; k < t.nz(); k++) {
    if (transposed)
      y[t.c[k]] += x[t.r[k]] * t.v[k];
    else
      y[t.r[k]] += x[t.c[k]] * t.v[k];
  }
  return y;
}

TEST(MatrixTest, CoordinateToCompressedRowKeepsOrderWithinRows) {
  // Each entry is row, column, value. Row 0 receives 1.0 at column 2 before 3.0 at column 0, so
  // the compressed row must list columns 2, 0 and not sort them.
  const Triplets t = Entries(2, 3, {{1, 0, 5.0}, {0, 2, 1.0}, {1, 1, 2.0}, {0, 0, 3.0}});
  const CompRow_Mat_double R(MakeCoord(t));
  const int rowptr[] = {0, 2, 4}, colind[] = {2, 0, 0, 1};
  const double val[] = {1.0, 3.0, 5.0, 2.0};
  for (int i = 0; i < 3; i++) EXPECT_EQ(R.row_ptr(i), rowptr[i]);
  for (int p = 0; p < 4; p++) {
    EXPECT_EQ(R.col_ind(p), colind[p]);
    EXPECT_EQ(R.val(p), val[p]);
  }
  // Compressed columns to rows: ascending columns within each row.
  const CompRow_Mat_double R2{CompCol_Mat_double(MakeCoord(t))};
  // The detour through columns loses the input order: columns are visited as 0, 1, 2, so row 0 now
  // lists 0, 2 where R had 2, 0.
  const int colind2[] = {0, 2, 0, 1};
  for (int p = 0; p < 4; p++) EXPECT_EQ(R2.col_ind(p), colind2[p]);
  // Back to coordinates: positions kept, rows filled in.
  const Coord_Mat_double C(R);
  // Row pointers 0, 2, 4 expand to two entries of row 0 followed by two of row 1.
  const int rowind[] = {0, 0, 1, 1};
  for (int p = 0; p < 4; p++) {
    EXPECT_EQ(C.row_ind(p), rowind[p]);
    EXPECT_EQ(C.col_ind(p), colind[p]);
    EXPECT_EQ(C.val(p), val[p]);
  }
}

TEST(MatrixTest, DuplicatesAddInProductsLookupSeesTheFirst) {
  // Position (0,1) is stored twice, so a lookup that summed would give 5.0 and one that took the
  // last would give 3.0.
  const Triplets t = Entries(2, 2, {{0, 1, 2.0}, {0, 1, 3.0}, {1, 0, 1.0}});
  const Coord_Mat_double A = MakeCoord(t);
  const CompRow_Mat_double R(A);
  const CompCol_Mat_double Cc(A);
  EXPECT_EQ(A(0, 1), 2.0);
  EXPECT_EQ(R(0, 1), 2.0);
  EXPECT_EQ(Cc(0, 1), 2.0);
  // Conversion keeps both duplicates as separate entries instead of merging them.
  EXPECT_EQ(R.NumNonzeros(), 3);
  MV_Vector_double x(2, 1.0);
  // 2.0 * 1 + 3.0 * 1 = 5.0: the product uses both entries, unlike the lookup.
  EXPECT_EQ((A * x)(0), 5.0);
  EXPECT_EQ((R * x)(0), 5.0);
  EXPECT_EQ((Cc * x)(0), 5.0);
  EXPECT_EQ(A(1, 1), 0.0);
}

TEST(MatrixTest, EmptyMatrixProductIsZero) {
  const Coord_Mat_double A = MakeCoord(Entries(3, 2, {}));
  MV_Vector_double y = A * MV_Vector_double(2, 4.0);
  // Asserted, not just expected, because the loop below reads three elements.
  ASSERT_EQ(y.size(), 3);
  for (int i = 0; i < 3; i++) EXPECT_EQ(y(i), 0.0);
  // The transposed product takes a vector of the row count, 3, and returns one of the column
  // count, 2.
  MV_Vector_double z = CompRow_Mat_double(A).trans_mult(MV_Vector_double(3, 1.0));
  ASSERT_EQ(z.size(), 2);
  EXPECT_EQ(z(1), 0.0);
}

// Every storage, conversion route and product against the dense product, and
// bit for bit against the stored-order loops.
TEST(MatrixTest, ProductsOfEveryFormMatchReferences) {
  struct Shape {
    int rows, cols, nz;
    bool duplicates, emptyRows;
  };
  // Square, wide, tall, single-element, entirely empty and larger matrices; the non-square ones
  // expose any mix-up of rows and columns.
  const Shape shapes[] = {{8, 8, 30, true, true},   {5, 11, 25, false, false},
                          {13, 4, 35, true, false}, {1, 1, 1, false, false},
                          {6, 6, 0, false, false},  {40, 40, 300, true, true}};
  unsigned seed = 100;
  for (const Shape& s : shapes) {
    // The seed advances here, so the first shape uses 100 for the matrix, 101 for x and 102 for
    // xt.
    const Triplets t =
        sparse_test::RandomTriplets(seed++, s.rows, s.cols, s.nz, s.duplicates, s.emptyRows);
    const sparse_test::Dense dense = sparse_test::ToDense(t);
    const std::vector<double> x = sparse_test::RandomVector(seed, s.cols);
    const std::vector<double> xt = sparse_test::RandomVector(seed + 1, s.rows);
    const std::vector<double> ax = sparse_test::DenseProduct(dense, x, false);
    const std::vector<double> atx = sparse_test::DenseProduct(dense, xt, true);

    const Coord_Mat_double A = MakeCoord(t);
    const CompRow_Mat_double R(A);
    const CompCol_Mat_double C(A);
    const CompRow_Mat_double RfromC(C);
    const CompCol_Mat_double CfromR(R);
    const Coord_Mat_double AfromR(R), AfromC(C);

    // The order of this list is fixed: the transposed list follows it, so that "form f" names the
    // same matrix in both, and the exact checks below rely on form 0 being A and form 1 being R.
    const std::vector<std::vector<double>> products = {
        ToStd(A * ToMV(x)),      ToStd(R * ToMV(x)),      ToStd(C * ToMV(x)),
        ToStd(RfromC * ToMV(x)), ToStd(CfromR * ToMV(x)), ToStd(AfromR * ToMV(x)),
        ToStd(AfromC * ToMV(x))};
    const std::vector<std::vector<double>> transposed = {
        ToStd(A.trans_mult(ToMV(xt))),      ToStd(R.trans_mult(ToMV(xt))),
        ToStd(C.trans_mult(ToMV(xt))),      ToStd(RfromC.trans_mult(ToMV(xt))),
        ToStd(CfromR.trans_mult(ToMV(xt))), ToStd(AfromR.trans_mult(ToMV(xt))),
        ToStd(AfromC.trans_mult(ToMV(xt)))};
    for (size_t f = 0; f < products.size(); f++) {
      // A tolerance is needed here because some storages add the terms of an element in another
      // order, which may round differently.
      EXPECT_LT(sparse_test::RelativeError(products[f], ax), 1e-13) << "form " << f;
      EXPECT_LT(sparse_test::RelativeError(transposed[f], atx), 1e-13) << "form " << f;
    }
    // Coordinates, and compressed rows made from them, add each row's entries
    // in coordinate order; the transposed coordinate product scatters in
    // coordinate order.
    const std::vector<double> stored = StoredOrderProduct(t, x, false);
    EXPECT_EQ(products[0], stored);
    EXPECT_EQ(products[1], stored);
    // Only the coordinate form is held to this order: grouping entries by row can change the order
    // in which the terms of one column arrive.
    EXPECT_EQ(transposed[0], StoredOrderProduct(t, xt, true));

    // Lookup answers the first stored occurrence of a position, 0.0 elsewhere.
    for (int i = 0; i < s.rows; i++)
      for (int j = 0; j < s.cols; j++) {
        double first = 0.0;
        // Scanning backwards lets the earliest match overwrite later ones, so the first stored
        // occurrence remains.
        for (int k = t.nz() - 1; k >= 0; k--)
          if (t.r[k] == i && t.c[k] == j) first = t.v[k];
        EXPECT_EQ(A(i, j), first);
        EXPECT_EQ(R(i, j), first);
      }
  }
}

TEST(MatrixTest, CopyAssignmentNewsizeAndSet) {
  const Triplets t = sparse_test::RandomTriplets(7, 4, 4, 6, false, false);
  Coord_Mat_double A = MakeCoord(t);
  CompRow_Mat_double R(A);
  // Default construction followed by assignment exercises operator=, which an initialiser would
  // bypass.
  CompRow_Mat_double R2;
  R2 = R;
  Coord_Mat_double A2;
  A2 = A;
  // The position comes from a stored entry because set ends the process for a position outside the
  // structure.
  const int i = t.r[0], j = t.c[0];
  R.set(i, j) = 42.0;
  A.set(i, j) = 43.0;
  EXPECT_EQ(R(i, j), 42.0);
  EXPECT_EQ(A(i, j), 43.0);
  EXPECT_EQ(R2(i, j), t.v[0]);  // deep copies
  EXPECT_EQ(A2(i, j), t.v[0]);
  EXPECT_EQ(R2.NumNonzeros(), 6);
  EXPECT_EQ(A2.dim(0), 4);

  // Resizing replaces both dimensions and the entry count, here 4 x 4 with 6 entries by 3 x 5 with
  // 2; the values afterwards are not checked.
  R2.newsize(3, 5, 2);
  EXPECT_EQ(R2.dim(0), 3);
  EXPECT_EQ(R2.dim(1), 5);
  EXPECT_EQ(R2.NumNonzeros(), 2);
  A2.newsize(2, 2, 1);
  EXPECT_EQ(A2.NumNonzeros(), 1);
  // Built after A.set, so C and its copy start with 43.0 at (i, j), not with t.v[0].
  CompCol_Mat_double C(A);
  CompCol_Mat_double C2;
  C2 = C;
  C.set(i, j) = 1.5;
  EXPECT_EQ(C(i, j), 1.5);
  EXPECT_EQ(C2(i, j), 43.0);  // a deep copy
  EXPECT_EQ(C2.NumNonzeros(), 6);
  EXPECT_EQ(C2.dim(1), 4);
}

TEST(MatrixTest, TextForm) {
  struct Case {
    const char* name;
    Triplets t;
    std::string expected;
  };
  const Triplets one = Entries(1, 1, {{0, 0, 1.0}});
  const Triplets noCorner = Entries(3, 3, {{1, 0, -2.5}, {0, 2, 1.0}});
  Triplets none;
  const std::string w14 = "             ";  // 13 spaces: a digit right-aligned in 14
  const std::string gap = "    ";
  // Printed indices count from 1, so entry (0,0) reads 1 1, and values take 20 characters with 12
  // decimals. A matrix without rows still prints one line, with zeros.
  const Case cases[] = {
      {"single entry", one, w14 + "1" + gap + w14 + "1" + gap + "  1.000000000000e+00\n"},
      {"no rows", none, w14 + "0" + gap + w14 + "0" + gap + "  0.000000000000e+00\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream coord, row;
    coord << MakeCoord(c.t);
    row << CompRow_Mat_double(MakeCoord(c.t));
    EXPECT_EQ(coord.str(), c.expected) << c.name;
    EXPECT_EQ(row.str(), c.expected) << c.name;
  }
  std::ostringstream coord, row;
  coord << MakeCoord(noCorner);
  row << CompRow_Mat_double(MakeCoord(noCorner));
  const std::string l10 = w14 + "2" + gap + w14 + "1" + gap + " -2.500000000000e+00\n";
  const std::string l02 = w14 + "1" + gap + w14 + "3" + gap + "  1.000000000000e+00\n";
  // Nothing is stored at the bottom right corner (2,2), so a closing line with an explicit zero
  // there shows the 3 x 3 size. The single-entry case fills its corner and gets no extra line.
  const std::string last = w14 + "3" + gap + w14 + "3" + gap + "  0.000000000000e+00\n";
  // Coordinates print in stored order, row 1 first, whereas compressed rows print row 0 first.
  EXPECT_EQ(coord.str(), l10 + l02 + last);
  EXPECT_EQ(row.str(), l02 + l10 + last);

  // The stream's own formatting is restored afterwards.
  std::ostringstream s;
  s << std::fixed << std::setprecision(2) << std::left;
  s << MakeCoord(one);
  // Leftover scientific format would give 1.50e+00, and leftover right alignment would put the two
  // padding spaces before the number.
  s << std::setw(6) << 1.5 << "|";
  EXPECT_EQ(s.str().substr(s.str().size() - 7), "1.50  |");
}

TEST(MatrixTest, CompressedRowLookupOutOfBoundsReportsAndAnswersZero) {
  const CompRow_Mat_double R(MakeCoord(Entries(3, 3, {{0, 0, 1.0}})));
  // Capturing must begin before the lookups; each of the two then adds its own message line.
  testing::internal::CaptureStderr();
  // Compressed rows report a bad index and carry on with 0.0, while the same lookup on a
  // coordinate matrix exits, as the death test below expects.
  EXPECT_EQ(R(5, 0), 0.0);
  EXPECT_EQ(R(0, -1), 0.0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Array accessing exception -- out of bounds.\n"
            "Array accessing exception -- out of bounds.\n");
}

TEST(MatrixDeathTest, Messages) {
  const Coord_Mat_double A = MakeCoord(Entries(3, 3, {{0, 0, 1.0}, {2, 1, 1.0}}));
  // Two elements fit neither side of the 3 x 3 matrix, so this vector fails both the plain and the
  // transposed product.
  const MV_Vector_double two(2, 1.0);
  // Each statement runs in a child process, so the exit does not stop the tests that follow.
  EXPECT_EXIT_STDERR(A(5, 0), "Array accessing exception -- out of bounds.\n");
  EXPECT_EXIT_STDERR(A * two, "Error in Coord Matvec -- incompatible dimensions.\n");
  EXPECT_EXIT_STDERR(A.trans_mult(two), "Error in Coord trans_mult -- incompatible dimensions.\n");
  // A is const, so the assignment goes to a copy. (0,1) lies within bounds but is not stored, and
  // set does not insert new entries.
  EXPECT_EXIT_STDERR(
      {
        Coord_Mat_double B = A;
        B.set(0, 1) = 1;
      },
      "Array element (0,1) not in sparse structure -- cannot assign.\n");
  EXPECT_EXIT_STDERR(
      {
        CompRow_Mat_double R(A);
        R.set(0, 1) = 1;
      },
      "Array element (0,1) not in sparse structure -- cannot assign.\n");
  // Row 7 is out of bounds, yet set answers with the message for a missing element, not the
  // out-of-bounds one that lookup prints.
  EXPECT_EXIT_STDERR(
      {
        CompRow_Mat_double R(A);
        R.set(7, 0) = 1;
      },
      "Array element (7,0) not in sparse structure -- cannot assign.\n");
  EXPECT_EXIT_STDERR(CompRow_Mat_double(A) * two,
                     "Error in CompRow Matvec -- incompatible dimensions.\n");
  EXPECT_EXIT_STDERR(CompRow_Mat_double(A).trans_mult(two),
                     "Error in CompRow trans_mult -- incompatible dimensions.\n");
}

}  // namespace
