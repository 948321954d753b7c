// The X server's hang-up of new connections, and the display opening of the start that outlasts it.

#include <gtest/gtest.h>

#include <iostream>

#include "plattform/linux/anzeige.hpp"

// After GoogleTest: Xlib defines None as a macro.
#include <X11/Xlib.h>

namespace quorva::plattform {
namespace {

// A connection to the display, closed again at once; false when the server hung it up.
bool oeffnen_und_schliessen() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  XCloseDisplay(d);
  return true;
}

TEST(Anzeige, VerbindungenGelingenAuchWennDerServerAuflegt) {
  // Connections made one after another, as the short-lived clients of a display come and go: the
  // server hangs up some of them at once. Made as the start makes its own, every one gets through.
  constexpr int RUNDEN = 100;
  int aufgelegt = 0;
  for (int i = 0; i < RUNDEN; ++i) aufgelegt += oeffnen_und_schliessen() ? 0 : 1;
  int fehlgeschlagen = 0;
  for (int i = 0; i < RUNDEN; ++i) fehlgeschlagen += anzeige_wiederholt_oeffnen(oeffnen_und_schliessen) ? 0 : 1;
  std::cout << "[ bericht  ] aufgelegt = " << aufgelegt << " von " << RUNDEN << "\n";
  EXPECT_EQ(fehlgeschlagen, 0);

  // It stops at the first success, and a display that never opens is given up after its tries.
  int versuche = 0;
  EXPECT_TRUE(anzeige_wiederholt_oeffnen([&] { return ++versuche == 3; }));
  EXPECT_EQ(versuche, 3);
  versuche = 0;
  EXPECT_FALSE(anzeige_wiederholt_oeffnen([&] { return ++versuche < 0; }));
  EXPECT_EQ(versuche, ANZEIGE_VERSUCHE);
}

}  // namespace
}  // namespace quorva::plattform
