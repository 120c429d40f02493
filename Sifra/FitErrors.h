// Envelope fits that cannot be made. The fitting throws, the sifting engine adds the mode, and
// the job reports it with the picture and ends the run; nothing of the run is kept.
#ifndef SIFRA_FIT_ERRORS_H
#define SIFRA_FIT_ERRORS_H

#include <stdexcept>
#include <string>

// A system without a single constrained row (no extremum and no random constraint): every
// unknown is only the mean of its neighbours, so the system is singular and its "solution" is
// whatever the solver stops at.
class UnconstrainedFit : public std::runtime_error {
 public:
  explicit UnconstrainedFit(bool LowerEnvelope)
      : std::runtime_error(std::string("the ") + (LowerEnvelope ? "lower" : "upper") +
                           " envelope has no constraint, neither an extremum nor a random one"),
        LowerEnvelope_(LowerEnvelope) {}
  bool LowerEnvelope() const { return LowerEnvelope_; }

 private:
  bool LowerEnvelope_;
};

// An unconstrained fit, with the mode and sift it belongs to.
class ModeWithoutConstraint : public std::runtime_error {
 public:
  ModeWithoutConstraint(const UnconstrainedFit& Fit, int Mode, int NumModes, int Sift)
      : std::runtime_error("in sift " + std::to_string(Sift) + " of mode " + std::to_string(Mode) +
                           " of " + std::to_string(NumModes) + ", " + Fit.what() +
                           ": the picture is too small or too flat for that many " + "modes") {}
};

// A converged solve that did not reach its tolerance within its bound.
class UnconvergedFit : public std::runtime_error {
 public:
  UnconvergedFit(bool LowerEnvelope, const std::string& Reason)
      : std::runtime_error(std::string("the converged solver failed on the ") +
                           (LowerEnvelope ? "lower" : "upper") + " envelope: " + Reason) {}
};

// An unconverged fit, with the mode and sift it belongs to.
class ModeNotConverged : public std::runtime_error {
 public:
  ModeNotConverged(const UnconvergedFit& Fit, int Mode, int NumModes, int Sift)
      : std::runtime_error("in sift " + std::to_string(Sift) + " of mode " + std::to_string(Mode) +
                           " of " + std::to_string(NumModes) + ", " + Fit.what()) {}
};

#endif  // SIFRA_FIT_ERRORS_H
