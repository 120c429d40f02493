// The recording stand-in for NHLSMinMaxModifExtrema (linked instead of the real fitting).
#include "FakeFitting.h"

#include "NHLSOpt.h"

std::vector<FitCall>& FitCalls() {
  // Built on first use and shared by the whole process, so records pile up from test to test until
  // a caller clears the list.
  static std::vector<FitCall> Calls;
  return Calls;
}

void NHLSMinMaxModifExtrema(const Gridel& Signal, Gridel& LowerEnv, Gridel& UpperEnv,
                            const Gridel& MinMarks, const Gridel& MaxMarks,
                            const Gridel& ExtremaSource, double Alpha, int KSize, int Leniency,
                            bool MarksOnly, FitReport*) {
  FitCall Call;
  Call.Signal = Signal;
  Call.MinMarks = MinMarks;
  Call.MaxMarks = MaxMarks;
  Call.ExtremaSource = ExtremaSource;
  Call.Alpha = Alpha;
  Call.KSize = KSize;
  Call.Leniency = Leniency;
  Call.MarksOnly = MarksOnly;
  FitCalls().push_back(Call);

  // Assigning the signal gives both envelopes its shape, whatever size they came in with.
  LowerEnv = Signal;
  UpperEnv = Signal;
  for (int r = 0; r < Signal.NRows(); ++r)
    for (int c = 0; c < Signal.NCols(); ++c) {
      // The offsets are unequal so that the mean differs from the signal: 2 gives 1 and 5, mean 3.
      LowerEnv(r, c) -= 1.0;
      UpperEnv(r, c) += 3.0;
    }
}
