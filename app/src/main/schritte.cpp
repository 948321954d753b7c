#include "main/schritte.hpp"

namespace quorva::main {

void schritte_setzen(fenster::Schritte& schritte, const fenster::Anwendung& app) {
  (void)schritte;
  (void)app;
}

}  // namespace quorva::main
