// Shared helpers of the view tests: grids from row lists, a fresh temporary working folder with
// an "output" folder (the detectors write their pictures below ./output), and reading a picture
// back with the OpenEXR library.
#ifndef VIEWS_TEST_SUPPORT_H
#define VIEWS_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <OpenEXR/ImfRgbaFile.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "Gridel.h"

inline Gridel GridOf(std::initializer_list<std::initializer_list<double>> Rows) {
  const int NR = static_cast<int>(Rows.size());
  const int NC = NR > 0 ? static_cast<int>(Rows.begin()->size()) : 0;
  Gridel G(NR, NC);
  int r = 0;
  for (const auto& Row : Rows) {
    int c = 0;
    for (double v : Row) G(r, c++) = v;
    ++r;
  }
  return G;
}

inline Gridel ConstantGrid(int NR, int NC, double v) {
  Gridel G(NR, NC);
  for (int r = 0; r < NR; ++r)
    for (int c = 0; c < NC; ++c) G(r, c) = v;
  return G;
}

// Runs in a fresh folder below /tmp that holds an empty "output" folder; removed afterwards.
class InTempFolder : public ::testing::Test {
 public:
  // Names of the files in ./output, sorted.
  static std::vector<std::string> OutputFiles() {
    std::vector<std::string> Names;
    for (const auto& E : std::filesystem::directory_iterator("output"))
      Names.push_back(E.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
  }

 protected:
  void SetUp() override {
    Previous_ = std::filesystem::current_path();
    char Pattern[] = "/tmp/views-test-XXXXXX";
    ASSERT_NE(mkdtemp(Pattern), nullptr);
    Dir_ = Pattern;
    std::filesystem::current_path(Dir_);
    std::filesystem::create_directory("output");
  }
  void TearDown() override { LeaveFolder(); }
  // Back to the previous folder and the temporary one removed; safe to call twice. A death-test
  // child calls it before it exits, since its TearDown never runs.
  void LeaveFolder() {
    if (Dir_.empty()) return;
    std::filesystem::current_path(Previous_);
    std::filesystem::remove_all(Dir_);
    Dir_.clear();
  }

 private:
  std::filesystem::path Previous_;
  std::filesystem::path Dir_;
};

// A picture as stored: scan line 0 (the top of the file) first.
struct ExrPicture {
  int Width = 0;
  int Height = 0;
  std::vector<Imf::Rgba> Pixels;
  const Imf::Rgba& At(int Line, int Col) const { return Pixels[Line * Width + Col]; }
};

inline ExrPicture ReadExr(const std::string& Name) {
  Imf::RgbaInputFile File(Name.c_str());
  const Imath::Box2i Dw = File.dataWindow();
  ExrPicture P;
  P.Width = Dw.max.x - Dw.min.x + 1;
  P.Height = Dw.max.y - Dw.min.y + 1;
  P.Pixels.resize(static_cast<std::size_t>(P.Width) * P.Height);
  File.setFrameBuffer(P.Pixels.data() - Dw.min.x - Dw.min.y * P.Width, 1, P.Width);
  File.readPixels(Dw.min.y, Dw.max.y);
  return P;
}

// Expected colour of every pixel: 'R' red, 'G' green, 'Y' both, '.' black; one string per row,
// row 0 first, which must be the top scan line of the file. Blue is 0 and alpha 1 everywhere.
inline ::testing::AssertionResult PictureIs(const std::string& Name,
                                             const std::vector<std::string>& Rows) {
  if (!std::filesystem::exists(Name)) return ::testing::AssertionFailure() << Name << " missing";
  const ExrPicture P = ReadExr(Name);
  const int H = static_cast<int>(Rows.size());
  const int W = H > 0 ? static_cast<int>(Rows[0].size()) : 0;
  if (P.Width != W || P.Height != H)
    return ::testing::AssertionFailure()
           << Name << " is " << P.Width << " x " << P.Height << ", expected " << W << " x " << H;
  for (int r = 0; r < H; ++r)
    for (int c = 0; c < W; ++c) {
      const char Want = Rows[r][c];
      const float R = (Want == 'R' || Want == 'Y') ? 1.0f : 0.0f;
      const float G = (Want == 'G' || Want == 'Y') ? 1.0f : 0.0f;
      const Imf::Rgba& Px = P.At(r, c);
      if (float(Px.r) != R || float(Px.g) != G || float(Px.b) != 0.0f || float(Px.a) != 1.0f)
        return ::testing::AssertionFailure()
               << Name << " pixel (" << r << ", " << c << ") is (" << float(Px.r) << ", "
               << float(Px.g) << ", " << float(Px.b) << ", " << float(Px.a) << "), expected '"
               << Want << "'";
    }
  return ::testing::AssertionSuccess();
}

inline std::vector<std::string> BlackRows(int NR, int NC) {
  return std::vector<std::string>(NR, std::string(NC, '.'));
}

#endif  // VIEWS_TEST_SUPPORT_H
