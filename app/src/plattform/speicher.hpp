#pragma once
// The process's heap towards the system.

namespace quorva::plattform {

// Hands the heap's free memory back to the system (glibc keeps what its arenas freed until it is
// asked). For after work that has briefly held much memory; takes a moment, never fails.
void freien_speicher_zurueckgeben();

}  // namespace quorva::plattform
