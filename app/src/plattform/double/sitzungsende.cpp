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

namespace quorva::plattform {

void PlattformDouble::herunterfahren_setzen(std::function<void(bool)> handler) {
  notieren("herunterfahren_setzen");
  herunterfahren_ = std::move(handler);
}

void PlattformDouble::herunterfahren_ausloesen(bool beginnt) {
  if (herunterfahren_) herunterfahren_(beginnt);
}

}  // namespace quorva::plattform
