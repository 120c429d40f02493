// The decomposer's variant: the smoothed soft-binned histogram, and no diagnostic pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Gridel.h"
#include "ViewsTestSupport.h"

namespace {

// Plain reference of the smoothing and the running sum, applied to the bins before smoothing.
void SmoothAndSum(std::vector<double> Pre, double Count, std::vector<double>& Hist,
                  std::vector<double>& Cum) {
  const int n = static_cast<int>(Pre.size());
  Hist.assign(n, 0.0);
  Cum.assign(n, 0.0);
  for (int i = 0; i < n; ++i) {
    double Num = 0, Den = 0;
    for (int j = i - 2; j <= i + 2; ++j)
      if (j >= 0 && j < n) {
        const double t = (j - i) / 5.0;
        Num += std::exp(-(t * t)) * Pre[j];
        Den += std::exp(-(t * t));
      }
    Hist[i] = Num / Den / Count;
  }
  double Sum = 0;
  for (int i = 0; i < n; ++i) Cum[i] = Sum += Hist[i];
}

TEST(Histogram, SoftBinsThenSmoothsAndSums) {
  struct Case {
    const char* Name;
    Gridel Grid;
    int nBins;
    bool Normalize;
    std::vector<double> Start;  // Hist before the call: the histogram is accumulated into it
    std::vector<double> Pre;    // Hist after binning, before smoothing
  };
  const Case Cases[] = {
      {"0.25 splits between bins 0 and 1",
       GridFromRows({{0.25}}),
       4,
       false,
       {0, 0, 0, 0},
       {0.5, 0.5, 0, 0}},
      {"0.1, outer half of bin 0", GridFromRows({{0.1}}), 4, false, {0, 0, 0, 0}, {1, 0, 0, 0}},
      {"1.7 goes whole into the last bin",
       GridFromRows({{1.7}}),
       10,
       false,
       std::vector<double>(10),
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"-0.3 goes whole into bin 0",
       GridFromRows({{-0.3}}),
       10,
       false,
       std::vector<double>(10),
       {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"four values, normalised",
       GridFromRows({{0.25, 0.1}, {1.7, -0.3}}),
       4,
       true,
       {0, 0, 0, 0},
       {2.5, 0.5, 0, 1}},
      {"accumulates into Hist",
       GridFromRows({{0.5625}}),
       4,
       false,
       {1, 0, 0, 2},
       {1, 0.25, 0.75, 2}},
      {"a bin centre: all in its own bin",
       GridFromRows({{0.625}}),
       4,
       false,
       {0, 0, 0, 0},
       {0, 0, 1, 0}},
      {"one bin", GridFromRows({{0.3, 0.9}}), 1, true, {0}, {2}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<double> Hist = C.Start;
    std::vector<double> Cum(C.nBins, -1.0);
    C.Grid.Histogram(Hist, Cum, C.nBins, C.Normalize);
    std::vector<double> WantHist, WantCum;
    const double Count = C.Normalize ? C.Grid.NRows() * C.Grid.NCols() : 1.0;
    SmoothAndSum(C.Pre, Count, WantHist, WantCum);
    ASSERT_EQ(Hist.size(), WantHist.size());
    for (int i = 0; i < C.nBins; ++i) {
      EXPECT_NEAR(Hist[i], WantHist[i], 1e-14) << "bin " << i;
      EXPECT_NEAR(Cum[i], WantCum[i], 1e-14) << "bin " << i;
    }
    // The running sum is of the stored bins, exactly, in order.
    double Sum = 0;
    for (int i = 0; i < C.nBins; ++i) EXPECT_EQ(Cum[i], Sum += Hist[i]);
  }
}

TEST(Histogram, WorkedExamples) {
  std::vector<double> Hist(4, 0.0), Cum(4, 0.0);
  GridFromRows({{0.25}}).Histogram(Hist, Cum, 4, false);
  const double g2 = std::exp(-(0.4 * 0.4)), g1 = std::exp(-(0.2 * 0.2));
  EXPECT_DOUBLE_EQ(Hist[3], (0.5 * g2) / (g2 + g1 + 1));
  // Smoothing need not keep the total; for this symmetric pair of bins it does up to rounding.
  EXPECT_NEAR(Cum[3], 1.0, 1e-12);

  std::vector<double> Hist2(4, 0.0), Cum2(4, 0.0);
  GridFromRows({{0.1}}).Histogram(Hist2, Cum2, 4, false);
  EXPECT_EQ(Hist2[3], 0.0);  // bin 0 is three places away
  EXPECT_LT(Cum2[3], 1.0);
}

TEST(Histogram, LeavesTheVectorsAloneWhenThereIsNothingToDo) {
  const std::vector<double> Seven(4, 7.0);
  struct Case {
    const char* Name;
    int nBins;
    std::size_t HistSize, CumSize;
  };
  const Case Cases[] = {{"nBins 0", 0, 4, 4},
                        {"nBins -3", -3, 4, 4},
                        {"Hist too short", 5, 4, 5},
                        {"CumHist too short", 5, 5, 4}};
  for (const Case& C : Cases) {
    std::vector<double> Hist(C.HistSize, 7.0), Cum(C.CumSize, 7.0);
    GridFromRows({{0.5}}).Histogram(Hist, Cum, C.nBins, true);
    EXPECT_EQ(Hist, std::vector<double>(C.HistSize, 7.0)) << C.Name;
    EXPECT_EQ(Cum, std::vector<double>(C.CumSize, 7.0)) << C.Name;
  }
}

// Without elements there is nothing to divide by: the bins stay as smoothing left them (here
// zeros) instead of becoming NaN.
TEST(Histogram, NormalizingAGridWithoutElementsDoesNotDivide) {
  for (const Gridel& G : {Gridel(0, 0), Gridel(3, 0)}) {
    std::vector<double> Hist(3, 0.0), Cum(3, -1.0);
    G.Histogram(Hist, Cum, 3, true);
    EXPECT_EQ(Hist, std::vector<double>(3, 0.0));
    EXPECT_EQ(Cum, std::vector<double>(3, 0.0));
  }
  std::vector<double> Hist = {3, 0, 0}, Cum(3, -1.0), WantHist, WantCum;
  Gridel(0, 0).Histogram(Hist, Cum, 3, true);
  SmoothAndSum({3, 0, 0}, 1.0, WantHist, WantCum);
  EXPECT_EQ(Hist, WantHist);
}

class DecomposerVariant : public TempWorkDir {};

TEST_F(DecomposerVariant, DetectorWritesNoPicture) {
  Gridel G(5, 5);
  G(2, 2) = 1.0;
  ExtremumList Mins, Maxs;
  EXPECT_EQ(G.StationaryPointsStatistical(Mins, Maxs, 1e-8, 3, 0), 1);
  EXPECT_TRUE(OutputFiles().empty());
}

}  // namespace
