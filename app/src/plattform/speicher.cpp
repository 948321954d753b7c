#include "plattform/speicher.hpp"

#include <malloc.h>

namespace quorva::plattform {

void freien_speicher_zurueckgeben() { (void)::malloc_trim(0); }

}  // namespace quorva::plattform
