// The double's end of the session: the test ends it.
#include "plattform/double.hpp"

namespace quorva::plattform {

void PlattformDouble::sitzungsende_setzen(std::function<void()> handler) {
  notieren("sitzungsende_setzen");
  sitzungsende_ = std::move(handler);
}

void PlattformDouble::sitzungsende_ausloesen() {
  if (sitzungsende_) sitzungsende_();
}

}  // namespace quorva::plattform
