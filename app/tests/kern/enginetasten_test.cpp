/*
 * Drives two mappings through tables: a key press with its modifiers becomes an optional engine
 * action, and a zoom factor with an action becomes the next factor. The first table expects
 * nullopt where a press triggers nothing, so it fixes the refused combinations as firmly as the
 * accepted ones. The second starts on zoom steps, between them and outside their range. Neither
 * test keeps state, so rows can be added or moved freely.
 */
#include "plattform/enginetasten.hpp"

#include <gtest/gtest.h>

using namespace quorva::plattform;

namespace {

// The flags are passed by position in the order Ctrl, Shift, Alt, AltGr, and all after Ctrl
// default to false. So "false, false, true" at the end of a row means Alt alone, and "true, true"
// means Ctrl with Shift.
Tastendruck taste(char32_t zeichen, Sondertaste sonder, bool strg, bool umschalt = false, bool alt = false,
                  bool altgr = false) {
  Tastendruck d;
  d.zeichen = zeichen;
  d.sonder = sonder;
  d.strg = strg;
  d.umschalt = umschalt;
  d.alt = alt;
  d.altgr = altgr;
  return d;
}

}  // namespace

TEST(Enginetasten, TastenUndIhreModifikatoren) {
  using S = Sondertaste;
  using A = Engineaktion;
  struct Fall {
    Tastendruck druck;
    std::optional<Engineaktion> aktion;
  };
  // An extra modifier turns a match into nullopt, except Shift with Ctrl and "=". Zero is
  // recognised by the key and not the character: U'à' on S::null resets the zoom, while U'0' with
  // S::keine does nothing.
  const Fall faelle[] = {
      {taste(0, S::f5, false), A::neu_laden},
      {taste(0, S::f5, true), std::nullopt},
      {taste(0, S::f5, false, true), std::nullopt},
      {taste(0, S::f5, false, false, true), std::nullopt},
      {taste(U'r', S::keine, true), A::neu_laden},
      {taste(U'r', S::keine, true, true), std::nullopt},
      {taste(U'r', S::keine, false), std::nullopt},
      {taste(0, S::pfeil_links, false, false, true), A::zurueck},
      {taste(0, S::pfeil_rechts, false, false, true), A::vor},
      {taste(0, S::pfeil_links, true, false, true), std::nullopt},
      {taste(0, S::pfeil_links, false, true, true), std::nullopt},
      {taste(0, S::pfeil_links, false), std::nullopt},
      // Plus: "+" on its own key (de), "=" with or without Shift (en, fr), the keypad's "+".
      {taste(U'+', S::keine, true), A::groesser},
      {taste(U'=', S::keine, true, true), A::groesser},
      {taste(U'=', S::keine, true), A::groesser},
      {taste(U'+', S::keine, false), std::nullopt},
      {taste(U'-', S::keine, true), A::kleiner},
      {taste(U'-', S::keine, true, true), std::nullopt},
      {taste(U'à', S::null, true), A::normalgroesse},
      {taste(U'0', S::null, true, true), std::nullopt},
      {taste(U'0', S::keine, true), std::nullopt},
      {taste(U'p', S::keine, true), A::drucken},
      {taste(U'p', S::keine, true, true), std::nullopt},
      {taste(U'p', S::keine, true, false, true), std::nullopt},
      {taste(U'f', S::keine, true), A::suchen},
      {taste(U'f', S::keine, true, true), std::nullopt},
      {taste(U'f', S::keine, false), std::nullopt},
      // AltGr (also as Ctrl with Alt) never; a letter the engine has no shortcut for neither.
      {taste(U'+', S::keine, true, false, false, true), std::nullopt},
      {taste(U'r', S::keine, true, false, true), std::nullopt},
      {taste(0, S::pfeil_links, false, false, true, true), std::nullopt},
      {taste(U'q', S::keine, true), std::nullopt},
  };
  // The index in the message counts from 0 and is the only hint at the failing row.
  for (std::size_t i = 0; i < std::size(faelle); ++i)
    EXPECT_EQ(enginetaste(faelle[i].druck), faelle[i].aktion) << "case " << i;
}

TEST(Enginetasten, ZoomstufenBleibenInIhrerReihe) {
  using A = Engineaktion;
  // From between two steps, each direction takes the nearest one: 1.17 goes up to 1.25 and down to
  // 1.1. Beyond the ends a factor moves only back towards the range: 7.0 stays when enlarging and
  // drops to 5.0 when shrinking. An action that is no zoom action leaves the factor as it was.
  const struct {
    double aktuell;
    Engineaktion aktion;
    double ziel;
  } faelle[] = {
      {1.0, A::groesser, 1.1},  {1.1, A::groesser, 1.25}, {1.0, A::kleiner, 0.9},  {0.9, A::kleiner, 0.8},
      {5.0, A::groesser, 5.0},  {0.25, A::kleiner, 0.25}, {1.17, A::groesser, 1.25}, {1.17, A::kleiner, 1.1},
      {0.6701, A::groesser, 0.75}, {0.6699, A::kleiner, 0.5}, {7.0, A::groesser, 7.0}, {7.0, A::kleiner, 5.0},
      {0.1, A::kleiner, 0.1},   {0.1, A::groesser, 0.25}, {2.5, A::normalgroesse, 1.0}, {2.5, A::neu_laden, 2.5},
  };
  for (const auto& f : faelle) EXPECT_DOUBLE_EQ(zoomstufe(f.aktuell, f.aktion), f.ziel) << f.aktuell;
}
