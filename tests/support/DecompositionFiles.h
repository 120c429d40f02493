// A decomposition written as the decomposer leaves it in a folder, from formulas: the colour
// ratio grids RbyL.bin, GbyL.bin, BbyL.bin and the modes LumOut_0.bin, LumOut_1.bin, ... Each
// grid file is written row by row without holding the grid, so photo sizes cost no memory.
#ifndef TEST_SUPPORT_DECOMPOSITION_FILES_H
#define TEST_SUPPORT_DECOMPOSITION_FILES_H

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// Writes the Rows x Cols grid file Name with Value(r, c) at row r, column c: the rows and the
// columns as 32-bit integers, then the doubles row after row, in the machine's byte order as
// the grid's own writer does. True when the whole file is written.
template <typename Value>
bool WriteGridFile(const std::string& Name, std::int32_t Rows, std::int32_t Cols, Value V) {
  std::ofstream Out(Name, std::ios::binary | std::ios::trunc);
  Out.write(reinterpret_cast<const char*>(&Rows), sizeof Rows);
  Out.write(reinterpret_cast<const char*>(&Cols), sizeof Cols);
  std::vector<double> Row(Cols);
  for (int r = 0; r < Rows; ++r) {
    for (int c = 0; c < Cols; ++c) Row[c] = V(r, c);
    Out.write(reinterpret_cast<const char*>(Row.data()),
              static_cast<std::streamsize>(Cols * sizeof(double)));
  }
  Out.close();
  return static_cast<bool>(Out);
}

// Writes the Rows x Cols decomposition of Modes modes into Folder: Ratio(ch, r, c) for the
// ratio of channel ch (0 red, 1 green, 2 blue), Mode(k, r, c) for mode k. True when every file
// is written.
template <typename RatioValue, typename ModeValue>
bool WriteDecompositionFiles(const std::string& Folder, int Rows, int Cols, int Modes,
                             RatioValue Ratio, ModeValue Mode) {
  bool Written = true;
  for (int Ch = 0; Ch < 3; ++Ch)
    Written = WriteGridFile(Folder + "/" + "RGB"[Ch] + "byL.bin", Rows, Cols,
                            [&](int r, int c) { return Ratio(Ch, r, c); }) &&
              Written;
  for (int K = 0; K < Modes; ++K)
    Written = WriteGridFile(Folder + "/LumOut_" + std::to_string(K) + ".bin", Rows, Cols,
                            [&](int r, int c) { return Mode(K, r, c); }) &&
              Written;
  return Written;
}

// Writes into Folder the record a completed run leaves last, decomposition.txt, for a Rows x Cols
// picture decomposed into Files mode files (the decomposer's count is one less: the residue is
// not counted). True when the record is written.
inline bool WriteDecompositionRecord(const std::string& Folder, int Rows, int Cols, int Files,
                                     const std::string& Domain = "log") {
  std::ofstream Out(Folder + "/decomposition.txt", std::ios::trunc);
  Out << "picture = picture.png\nwidth = " << Cols << "\nheight = " << Rows
      << "\nmodes = " << (Files > 0 ? Files - 1 : 0) << "\ndomain = " << Domain
      << "\nthreads = 1\nseconds = 0.001\nversion = test\n";
  Out.close();
  return static_cast<bool>(Out);
}

#endif  // TEST_SUPPORT_DECOMPOSITION_FILES_H
