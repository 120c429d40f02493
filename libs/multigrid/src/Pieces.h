// The one place where the engine's loops meet the thread team. A loop is split into pieces
// fixed by its length alone; each thread takes the pieces of its own share, then those the
// others have not taken yet, and each piece writes its own outputs, so what a piece computes
// never depends on which thread runs it or how many there are, and a thread that is slow or off
// its core holds back only the piece it has started.
// Sums over a range are summed piece by piece, and the pieces' sums then in piece order on the
// calling thread.
#ifndef MULTIGRID_PIECES_H
#define MULTIGRID_PIECES_H

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "KeptThreads.h"
#include "team_waits.h"

namespace multigrid {

// Below this much work (in stencil rows or vector elements) a loop stays on the calling thread:
// waking the team would cost more than it saves.
constexpr long SharedWorkMin = 16384;

// Run(p) for every piece p in [0, Pieces), on up to Threads threads when Work is worth sharing
// (the kept threads, under the caller's floating-point traps).
template <typename Body>
void ForPieces(int Threads, long Pieces, long Work, const Body& Run) {
  if (Threads < 2 || Pieces < 2 || Work < SharedWorkMin) {
    for (long p = 0; p < Pieces; ++p) Run(p);
    return;
  }
  const int Team = Pieces < Threads ? static_cast<int>(Pieces) : Threads;
  // Thread t first takes the pieces of share t, in order, so that the loops of a cycle find
  // in a thread's cache what its previous loop left there; then it helps with the shares of the
  // others, the next thread's first, taking pieces from their own counters.
  struct alignas(64) Share {
    std::atomic<long> Next{0};
    long End = 0;
  };
  std::unique_ptr<Share[]> Shares(new Share[Team]);
  for (int t = 0; t < Team; ++t) {
    Shares[t].Next.store(Pieces * t / Team, std::memory_order_relaxed);
    Shares[t].End = Pieces * (t + 1) / Team;
  }
  RunOnKeptThreads(Team, [&](int Me) {
    // Fewer members than asked for may run: every member visits every share.
    for (int k = 0; k < Team; ++k) {
      Share& S = Shares[(Me + k) % Team];
      for (long p = S.Next.fetch_add(1, std::memory_order_relaxed); p < S.End;
           p = S.Next.fetch_add(1, std::memory_order_relaxed)) {
        Run(p);
        sparse_detail::DelayIfSlow(Me);
      }
    }
  });
}

// Elements of a vector that make one piece of a sum: the split depends on the length only.
constexpr std::size_t SumPiece = 4096;

// The sum over i in [0, n) of Term(i): each piece of SumPiece elements summed in order, then the
// pieces in order.
template <typename TermOf>
double OrderedSum(int Threads, std::size_t n, const TermOf& Term) {
  const long Pieces = static_cast<long>((n + SumPiece - 1) / SumPiece);
  std::vector<double> Partial(static_cast<std::size_t>(Pieces), 0.0);
  ForPieces(Threads, Pieces, static_cast<long>(n), [&](long p) {
    const std::size_t Begin = static_cast<std::size_t>(p) * SumPiece;
    const std::size_t End = Begin + SumPiece < n ? Begin + SumPiece : n;
    double s = 0.0;
    for (std::size_t i = Begin; i < End; ++i) s += Term(i);
    Partial[p] = s;
  });
  double Sum = 0.0;
  for (double s : Partial) Sum += s;
  return Sum;
}

// Run(Begin, End) over [0, n) in pieces of SumPiece elements: element-wise vector updates.
template <typename Body>
void ForElements(int Threads, std::size_t n, const Body& Run) {
  const long Pieces = static_cast<long>((n + SumPiece - 1) / SumPiece);
  ForPieces(Threads, Pieces, static_cast<long>(n), [&](long p) {
    const std::size_t Begin = static_cast<std::size_t>(p) * SumPiece;
    Run(Begin, Begin + SumPiece < n ? Begin + SumPiece : n);
  });
}

}  // namespace multigrid

#endif  // MULTIGRID_PIECES_H
