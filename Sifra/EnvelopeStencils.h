// The two envelope systems of a fit as 9-point stencils on the picture's grid, for the converged
// solver. Both systems share every free row (the normalised weighted mean of the pixel's in-grid
// neighbours) and differ only in which rows are held at the signal's value, so one set of nine
// coefficients a pixel and one byte of constraint flags serve both. The constraints, the draws
// and the coefficients are those of the triplets that BuildEnvelopeSystems makes, bit for bit.
#ifndef SIFRA_ENVELOPE_STENCILS_H
#define SIFRA_ENVELOPE_STENCILS_H

#include <iosfwd>
#include <vector>

#include "FitState.h"
#include "Gridel.h"
#include "multigrid/GridStencil.h"

struct EnvelopeStencils {
  static const unsigned char LowerConstraint = 1;  // the row is x_i = signal in system A
  static const unsigned char UpperConstraint = 2;  // ... in system B

  int Rows = 0, Cols = 0;
  std::vector<double> Coefs;         // nine a pixel (GridStencil.h); zero towards outside
  std::vector<unsigned char> Flags;  // LowerConstraint | UpperConstraint
  std::vector<double> Sums;          // the sum of a free row's weights before normalisation
  int ConstrainedA = 0, ConstrainedB = 0;

  multigrid::GridStencil Lower() const { return View(LowerConstraint); }
  multigrid::GridStencil Upper() const { return View(UpperConstraint); }

 private:
  multigrid::GridStencil View(unsigned char Bits) const {
    multigrid::GridStencil S;
    S.Rows = Rows;
    S.Cols = Cols;
    S.Coefs = Coefs.data();
    S.Marks = Flags.data();
    S.IdentityBits = Bits;
    S.RowWeights = Sums.data();
    return S;
  }
};

// The stencils of both systems of Signal (at least one pixel), with the arguments of
// BuildEnvelopeSystems (NHLSOpt.h): the same draws in the same order, the same progress line.
// Rows are built by Threads threads, the same bits on any number.
EnvelopeStencils BuildEnvelopeStencils(const Gridel& Signal, const Gridel& MinMarks,
                                       const Gridel& MaxMarks, double pMin, double pMax,
                                       double Alpha, bool WideWindow,
                                       const FitState::DrawSource& Draw, std::ostream* Progress,
                                       int Threads);

#endif  // SIFRA_ENVELOPE_STENCILS_H
