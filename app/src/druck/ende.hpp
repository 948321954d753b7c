#pragma once
// The end of printing when the shell ends: nothing that has not reached the helper starts, and
// what is in the helper either finishes in time or cancels its spool job.

#include <chrono>

#include "huelle/druckzustand.hpp"

namespace quorva::druck {

// How long a run asked to cancel may take before it is killed, and a little more for its job
// to log its result.
inline constexpr std::chrono::milliseconds ABBRUCH_NACHFRIST{2000};

// From now no job, test print or helper run starts, and the entries that wait for their printer
// are dropped: their pages get no answer. The jobs in the helper may finish until `frist`; those
// still running then are asked to cancel (the helper withdraws its spool job) and are waited for
// at most ABBRUCH_NACHFRIST more. Blocking; may be called again, also from another thread, with
// an earlier time. True when no job runs any more.
bool drucken_beenden(huelle::Druck& druck, std::chrono::steady_clock::time_point frist);

}  // namespace quorva::druck
