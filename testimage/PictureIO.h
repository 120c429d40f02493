// Pictures through Magick++ for Pattro: loading with the tool's check, saving with a reason that
// names the file, and the conversion between colour fractions in [0, 1] and 16-bit quanta.
//
// Every function here runs the image library with the floating-point traps off (the library
// computes with NaN and infinities on purpose) and brings them back before it returns. What the
// library throws on a failure that is not a reading or writing error (a pixel cache that cannot
// be allocated: Magick::ErrorCache, or std::bad_alloc) reaches the caller.
#ifndef PICTUREIO_H
#define PICTUREIO_H

#include <Magick++.h>

#include <cstddef>
#include <string>
#include <vector>

// Reads name into picture, brings it to sRGB (from its embedded colour profile, saying so on
// standard error; a CMYK or CIELab picture without one by the library's formulas; RGB and grey
// pictures without a profile or with an sRGB one keep their values) and turns it upright by its
// EXIF orientation, as the decomposer reads pictures. When it cannot be read, or is empty or not
// a valid image, prints "Error loading " and the name on standard output and returns false; so
// for a float picture (PFM, EXR) holding a NaN or an infinity, with the value on standard error,
// and for a FIFO, device or socket, which is refused before the library opens it.
bool LoadPicture(const std::string& name, Magick::Image& picture);

// Writes picture under name, as given ("%d" in it stays), the format chosen by the library from
// the name. On failure (an empty name included) a message naming the file and the reason goes
// to standard error, a file the failed write created is removed, and the result is false.
bool SavePicture(Magick::Image& picture, const std::string& name);

// A width x height picture filled with white (1, 1, 1).
Magick::Image WhitePicture(std::size_t width, std::size_t height);

// The pixels of the width x height block at column x, row y, row by row.
std::vector<Magick::PixelPacket> PixelBlock(const Magick::Image& picture, std::size_t x,
                                            std::size_t y, std::size_t width, std::size_t height);

// Quantum / QuantumRange.
double QuantumToFraction(Magick::Quantum q);

// v x QuantumRange truncated, as Magick++ converts colour fractions, but saturated outside
// [0, 1]: a 16-bit quantum cannot hold more than white, and letting the conversion overflow
// would wrap a bright grey round to a dark one.
Magick::Quantum FractionToQuantum(double v);

// Every pixel of column x of picture (rows 0 to rows - 1) set to the grey (v, v, v) with the
// alpha quantum 1.
void SetColumnGrey(Magick::Image& picture, std::size_t x, double v);

#endif
