// The float samples of TIFF, MIFF and FITS files, read again beside the image library.
//
// Part of FloatSamples.h, which includes it: a TIFF file is read with libtiff (every compression
// it knows, strips only), a MIFF file only when it is not compressed, a FITS file from its
// primary array. Each sample is judged by its bits alone, so that nothing is computed with a NaN.
#ifndef FLOAT_SAMPLE_FORMATS_H
#define FLOAT_SAMPLE_FORMATS_H

#include <tiffio.h>

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FpTraps.h"

namespace float_samples {

// An IEEE 754 sample of Size bits (16, 32 or 64) held in the low bits of Bits.
inline std::string KindOfBits(std::uint64_t Bits, int Size) {
  const int Fraction = Size == 16 ? 10 : Size == 32 ? 23 : 52;
  const std::uint64_t Exponent = (std::uint64_t(1) << (Size - 1 - Fraction)) - 1;
  if (((Bits >> Fraction) & Exponent) != Exponent) return "";
  if ((Bits & ((std::uint64_t(1) << Fraction) - 1)) != 0) return "NaN";
  return ((Bits >> (Size - 1)) & 1) != 0 ? "-infinity" : "+infinity";
}

// For a finite sample: below 0 (but not -0) or above 1. Positive finite values order as their
// bits do.
inline bool OutsideUnitBits(std::uint64_t Bits, int Size) {
  const std::uint64_t Sign = std::uint64_t(1) << (Size - 1);
  const std::uint64_t One = Size == 16 ? 0x3C00 : Size == 32 ? 0x3F800000 : 0x3FF0000000000000;
  if ((Bits & Sign) != 0) return (Bits & (Sign - 1)) != 0;
  return Bits > One;
}

// Judges one sample at (Row, Column); false once a non-finite one has been found.
inline bool Judge(std::uint64_t Bits, int Size, long long Row, long long Column,
                  FloatSurvey& Survey) {
  const std::string Kind = KindOfBits(Bits, Size);
  if (!Kind.empty()) {
    Survey.FirstNonFinite = At(Kind, Row, Column);
    return false;
  }
  if (OutsideUnitBits(Bits, Size)) ++Survey.OutsideUnitRange;
  return true;
}

inline std::uint64_t BitsAt(const unsigned char* p, int Bytes, bool BigEndian) {
  std::uint64_t Bits = 0;
  for (int k = 0; k < Bytes; ++k)
    Bits |= std::uint64_t(p[BigEndian ? Bytes - 1 - k : k]) << (8 * k);
  return Bits;
}

// libtiff's remarks stay unsaid: the library's own reading has said what there is to say.
inline int QuietTiff(TIFF*, void*, const char*, const char*, va_list) { return 1; }

inline FloatSurvey SurveyTiff(const std::string& FileName) {
  const ScopedFpTraps LibraryTraps(0);
  FloatSurvey Survey;
  TIFFOpenOptions* Options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(Options, QuietTiff, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(Options, QuietTiff, nullptr);
  const std::unique_ptr<TIFF, void (*)(TIFF*)> File(TIFFOpenExt(FileName.c_str(), "r", Options),
                                                    &TIFFClose);
  TIFFOpenOptionsFree(Options);
  if (!File) return Survey;
  TIFF* Tif = File.get();
  std::uint16_t Format = SAMPLEFORMAT_UINT, Size = 1, PerPixel = 1, Planar = PLANARCONFIG_CONTIG;
  std::uint16_t Extra = 0;
  std::uint16_t* ExtraKinds = nullptr;
  std::uint32_t Width = 0, Height = 0;
  TIFFGetFieldDefaulted(Tif, TIFFTAG_SAMPLEFORMAT, &Format);
  TIFFGetFieldDefaulted(Tif, TIFFTAG_BITSPERSAMPLE, &Size);
  TIFFGetFieldDefaulted(Tif, TIFFTAG_SAMPLESPERPIXEL, &PerPixel);
  TIFFGetFieldDefaulted(Tif, TIFFTAG_PLANARCONFIG, &Planar);
  TIFFGetFieldDefaulted(Tif, TIFFTAG_EXTRASAMPLES, &Extra, &ExtraKinds);
  if (!TIFFGetField(Tif, TIFFTAG_IMAGEWIDTH, &Width) ||
      !TIFFGetField(Tif, TIFFTAG_IMAGELENGTH, &Height))
    return Survey;
  if (Format != SAMPLEFORMAT_IEEEFP || (Size != 16 && Size != 32 && Size != 64) ||
      TIFFIsTiled(Tif) || PerPixel == 0 || Extra >= PerPixel)
    return Survey;
  // The extra samples (alpha and the like) follow the colour ones.
  const int Colour = PerPixel - Extra;
  const bool Separate = Planar == PLANARCONFIG_SEPARATE;
  const int Bytes = Size / 8;
  const std::size_t PerLine = static_cast<std::size_t>(Width) * (Separate ? 1 : PerPixel);
  const tmsize_t LineSize = TIFFScanlineSize(Tif);
  if (LineSize <= 0 || static_cast<std::size_t>(LineSize) < PerLine * Bytes) return Survey;
  std::vector<unsigned char> Line(static_cast<std::size_t>(LineSize));
  for (int Plane = 0; Plane < (Separate ? Colour : 1); ++Plane)
    for (std::uint32_t y = 0; y < Height; ++y) {
      // libtiff gives the samples in this machine's byte order.
      if (TIFFReadScanline(Tif, Line.data(), y, static_cast<std::uint16_t>(Plane)) < 0)
        return Survey;
      for (std::size_t s = 0; s < PerLine; ++s) {
        if (!Separate && static_cast<int>(s % PerPixel) >= Colour) continue;
        const long long Column = static_cast<long long>(Separate ? s : s / PerPixel);
        if (!Judge(BitsAt(&Line[s * Bytes], Bytes, false), Size, y, Column, Survey)) return Survey;
      }
    }
  return Survey;
}

// The key=value pairs of a MIFF header, up to the ":" and Ctrl-Z that end it; values may be in
// braces or quotes, and text in braces between pairs is a comment. False when it is not one.
inline bool ReadMiffHeader(std::istream& In, std::map<std::string, std::string>& Keys) {
  std::string Key;
  for (int c = In.get(); c != EOF; c = In.get()) {
    if (c == ':' && Key.empty()) return In.get() == 0x1A;
    if (c == '{' && Key.empty()) {
      while ((c = In.get()) != EOF && c != '}') {
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      if (!Key.empty()) return false;
      continue;
    }
    if (c != '=') {
      Key += static_cast<char>(c);
      continue;
    }
    std::string Value;
    int Close = In.peek();
    if (Close == '{' || Close == '\'' || Close == '"') {
      In.get();
      if (Close == '{') Close = '}';
      while ((c = In.get()) != EOF && c != Close) Value += static_cast<char>(c);
    } else {
      while ((c = In.peek()) != EOF && c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f')
        Value += static_cast<char>(In.get());
    }
    Keys[Key] = Value;
    Key.clear();
  }
  return false;
}

inline FloatSurvey SurveyMiff(const std::string& FileName) {
  FloatSurvey Survey;
  std::ifstream In(FileName, std::ios::binary);
  std::map<std::string, std::string> Keys;
  if (!ReadMiffHeader(In, Keys)) return Survey;
  const auto Key = [&Keys](const std::string& Name) {
    const auto Found = Keys.find(Name);
    return Found == Keys.end() ? std::string() : Found->second;
  };
  const long long Width = std::atoll(Key("columns").c_str());
  const long long Height = std::atoll(Key("rows").c_str());
  const int Size = std::atoi(Key("depth").c_str());
  const std::string Compression = Key("compression");
  if (Key("quantum:format") != "floating-point" || Key("class") == "PseudoClass" ||
      (Size != 16 && Size != 32 && Size != 64) || Width <= 0 || Height <= 0 ||
      !(Compression.empty() || Compression == "None"))
    return Survey;
  const std::string Space = Key("colorspace");
  const int Colour = Space == "Gray" || Space == "LinearGray" ? 1 : Space == "CMYK" ? 4 : 3;
  const int PerPixel = Colour + (Key("matte") == "True" ? 1 : 0);
  // The profiles named in the header come between it and the pixels.
  for (const auto& K : Keys)
    if (K.first.rfind("profile:", 0) == 0) In.ignore(std::atoll(K.second.c_str()));
  const bool BigEndian = Key("endian") != "LSB";
  const int Bytes = Size / 8;
  std::vector<unsigned char> Line(static_cast<std::size_t>(Width) * PerPixel * Bytes);
  for (long long y = 0; y < Height; ++y) {
    if (!In.read(reinterpret_cast<char*>(Line.data()), static_cast<std::streamsize>(Line.size())))
      return Survey;
    for (std::size_t s = 0; s < Line.size() / Bytes; ++s) {
      if (static_cast<int>(s % PerPixel) >= Colour) continue;
      const long long Column = static_cast<long long>(s / PerPixel);
      if (!Judge(BitsAt(&Line[s * Bytes], Bytes, BigEndian), Size, y, Column, Survey))
        return Survey;
    }
  }
  return Survey;
}

// FITS: 2880-byte blocks of 80-character cards up to END, then the primary array, big-endian,
// NAXIS1 samples a row and the rows from the bottom up, one plane after the other.
inline FloatSurvey SurveyFits(const std::string& FileName) {
  FloatSurvey Survey;
  std::ifstream In(FileName, std::ios::binary);
  std::map<std::string, long long> Cards;
  bool Ended = false;
  char Card[80];
  long long CardsRead = 0;
  while (!Ended && In.read(Card, 80)) {
    ++CardsRead;
    const std::string Name = std::string(Card, 8).substr(0, std::string(Card, 8).find(' '));
    if (Name == "END")
      Ended = true;
    else if (Card[8] == '=')
      Cards[Name] = std::atoll(std::string(Card + 10, 70).c_str());
  }
  if (!Ended) return Survey;
  In.ignore((36 - CardsRead % 36) % 36 * 80);
  const long long Size = -Cards["BITPIX"];
  const long long Width = Cards["NAXIS1"], Height = Cards["NAXIS2"];
  const long long Planes = Cards["NAXIS"] >= 3 ? Cards["NAXIS3"] : 1;
  if ((Size != 32 && Size != 64) || Cards["NAXIS"] < 2 || Width <= 0 || Height <= 0 || Planes <= 0)
    return Survey;
  const int Bytes = static_cast<int>(Size / 8);
  std::vector<unsigned char> Line(static_cast<std::size_t>(Width) * Bytes);
  for (long long FileRow = 0; FileRow < Height * Planes; ++FileRow) {
    if (!In.read(reinterpret_cast<char*>(Line.data()), static_cast<std::streamsize>(Line.size())))
      return Survey;
    for (long long x = 0; x < Width; ++x)
      if (!Judge(BitsAt(&Line[x * Bytes], Bytes, true), static_cast<int>(Size),
                 Height - 1 - FileRow % Height, x, Survey))
        return Survey;
  }
  // The library scales a FITS file's values to the range they span: none of them is clipped.
  Survey.OutsideUnitRange = 0;
  return Survey;
}

}  // namespace float_samples

#endif  // FLOAT_SAMPLE_FORMATS_H
