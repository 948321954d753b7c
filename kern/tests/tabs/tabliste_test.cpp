/*
 * Checks adding, removing, moving and activating tabs, first with fixed cases and then with random
 * sequences against a simple model. The rules behind both are that ids are unique, their number
 * stays within MAX_TABS, and the active id is in the list, or unset when the list is empty.
 * tab_index_entfernen is the exception: it leaves the active id untouched and is tested apart from
 * the random runs.
 */
#include "tabs/tabliste.hpp"

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace quorva::tabs {
namespace {

TabListe liste_aus(std::vector<std::uint32_t> ids, std::optional<std::uint32_t> aktiv) {
  return TabListe{std::move(ids), aktiv};
}

TEST(TabListe, HinzufuegenBisZurGrenze) {
  TabListe l;
  EXPECT_TRUE(tab_hinzufuegen(l, 7, false));  // empty list: the first tab becomes active
  EXPECT_EQ(l, liste_aus({7}, 7));
  EXPECT_TRUE(tab_hinzufuegen(l, 8, false));  // keeps the active tab
  EXPECT_EQ(l, liste_aus({7, 8}, 7));
  EXPECT_TRUE(tab_hinzufuegen(l, 9, true));
  EXPECT_EQ(l, liste_aus({7, 8, 9}, 9));

  EXPECT_FALSE(tab_hinzufuegen(l, 8, true));  // already there, also with aktivieren
  EXPECT_EQ(l, liste_aus({7, 8, 9}, 9));

  // The ids start at 100 to stay clear of 7, 8 and 9; the refused 500 is new as well, so only the
  // limit can be the reason.
  for (std::uint32_t id = 100; l.ids.size() < MAX_TABS; ++id) ASSERT_TRUE(tab_hinzufuegen(l, id, false));
  const TabListe voll = l;
  EXPECT_FALSE(tab_hinzufuegen(l, 500, true));  // the 21st tab
  EXPECT_EQ(l, voll);
}

TEST(TabListe, EntfernenWaehltDenNaechstenAktiven) {
  struct Fall {
    std::vector<std::uint32_t> ids;
    std::optional<std::uint32_t> aktiv;
    std::uint32_t weg;
    bool ergebnis;
    TabListe danach;
  };
  // The active tab's successor is whatever now stands at its old index, or the last tab if that
  // index is past the end.
  const Fall faelle[] = {
      {{1, 2, 3}, 2, 2, true, liste_aus({1, 3}, 3)},   // right neighbour
      {{1, 2, 3}, 3, 3, true, liste_aus({1, 2}, 2)},   // last tab: the new last one
      {{1, 2, 3}, 1, 1, true, liste_aus({2, 3}, 2)},
      {{1, 2, 3}, 1, 3, true, liste_aus({1, 2}, 1)},   // another tab stays active
      {{5}, 5, 5, true, liste_aus({}, std::nullopt)},
      {{1, 2, 3}, 2, 4, false, liste_aus({1, 2, 3}, 2)},
  };
  for (const Fall& f : faelle) {
    TabListe l = liste_aus(f.ids, f.aktiv);
    EXPECT_EQ(tab_entfernen(l, f.weg), f.ergebnis) << f.weg;
    EXPECT_EQ(l, f.danach) << f.weg;
  }
}

TEST(TabListe, IndexEntfernenLaesstDenAktivenStehen) {
  TabListe l = liste_aus({1, 2, 3}, 2);
  EXPECT_EQ(tab_index_entfernen(l, 1), 2u);
  // The active id 2 is no longer in the list; choosing a new one is left to the caller.
  EXPECT_EQ(l, liste_aus({1, 3}, 2));
  EXPECT_EQ(tab_index_entfernen(l, 2), std::nullopt);
  EXPECT_EQ(l, liste_aus({1, 3}, 2));
}

TEST(TabListe, Verschieben) {
  struct Fall {
    std::uint32_t id;
    std::size_t index;
    std::vector<std::uint32_t> danach;
  };
  // The index counts in the list after the tab was taken out: moving 1 to index 2 gives {2, 3},
  // then {2, 3, 1}.
  const Fall faelle[] = {
      {1, 2, {2, 3, 1}}, {3, 0, {3, 1, 2}}, {2, 0, {2, 1, 3}}, {1, 1, {2, 1, 3}},
      {2, 1, {1, 2, 3}},  // already there
      {1, 3, {1, 2, 3}},  // index past the end
      {9, 0, {1, 2, 3}},  // unknown id
  };
  for (const Fall& f : faelle) {
    TabListe l = liste_aus({1, 2, 3}, 3);
    tab_verschieben(l, f.id, f.index);
    EXPECT_EQ(l, liste_aus(f.danach, 3)) << f.id << " -> " << f.index;
  }
}

TEST(TabListe, Aktivieren) {
  TabListe l = liste_aus({1, 2}, 1);
  EXPECT_TRUE(tab_aktivieren(l, 2));
  EXPECT_EQ(l.aktiv, 2u);
  EXPECT_FALSE(tab_aktivieren(l, 3));
  EXPECT_EQ(l.aktiv, 2u);
}

// A straightforward model of the list, checked against the real one after every step of long
// random runs.
struct Modell {
  std::vector<std::uint32_t> ids;
  std::optional<std::uint32_t> aktiv;

  bool hat(std::uint32_t id) const { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
};

TEST(TabListe, ZufaelligeFolgenHaltenDieRegeln) {
  // With a fixed seed mt19937 yields the same numbers on every standard library, which the
  // distributions do not promise, so a failing run can be repeated.
  std::mt19937 zufall(20240611u);
  for (int lauf = 0; lauf < 200; ++lauf) {
    TabListe l;
    Modell m;
    std::uint32_t naechste = 1;
    for (int schritt = 0; schritt < 300; ++schritt) {
      // 0 to 3 adds, 4 to 6 removes, 7 and 8 move, 9 activates; adds outnumber removals, which
      // lets the list grow.
      const auto wahl = zufall() % 10;
      // Mostly ids of the list, sometimes unknown or never-used ones.
      const auto irgendeine = [&]() -> std::uint32_t {
        if (!m.ids.empty() && zufall() % 4 != 0) return m.ids[zufall() % m.ids.size()];
        // May run ahead of naechste, so a later new id can already be present; the model then
        // expects a refusal.
        return 1 + zufall() % (naechste + 2);
      };
      std::string was;
      if (wahl < 4) {
        // New ids mostly, sometimes an id that was used before (must be refused while present).
        const std::uint32_t id = zufall() % 5 == 0 ? irgendeine() : naechste++;
        const bool aktivieren = zufall() % 2 == 0;
        // Must be worked out before the model changes, since the push below would make hat(id)
        // true.
        const bool erwartet = m.ids.size() < MAX_TABS && !m.hat(id);
        if (erwartet) {
          m.ids.push_back(id);
          if (aktivieren || !m.aktiv) m.aktiv = id;
        }
        was = "hinzufuegen " + std::to_string(id);
        ASSERT_EQ(tab_hinzufuegen(l, id, aktivieren), erwartet) << was;
      } else if (wahl < 7) {
        const std::uint32_t id = irgendeine();
        const auto it = std::find(m.ids.begin(), m.ids.end(), id);
        const bool erwartet = it != m.ids.end();
        if (erwartet) {
          // The index has to be taken before erase, which invalidates the iterator.
          const auto i = static_cast<std::size_t>(it - m.ids.begin());
          m.ids.erase(it);
          if (m.aktiv == id) {
            // Removing the last of three: i = 2, size 2, min(2, 1) = 1, the new last tab. The
            // empty list is handled first because size() - 1 would wrap around.
            m.aktiv = m.ids.empty() ? std::nullopt
                                    : std::optional(m.ids[std::min(i, m.ids.size() - 1)]);
          }
        }
        was = "entfernen " + std::to_string(id);
        ASSERT_EQ(tab_entfernen(l, id), erwartet) << was;
      } else if (wahl < 9) {
        const std::uint32_t id = irgendeine();
        // Goes up to size + 1, so two of the values lie past the end and must change nothing.
        const std::size_t index = zufall() % (m.ids.size() + 2);
        const auto it = std::find(m.ids.begin(), m.ids.end(), id);
        if (it != m.ids.end() && index < m.ids.size()) {
          m.ids.erase(it);
          m.ids.insert(m.ids.begin() + static_cast<std::ptrdiff_t>(index), id);
        }
        was = "verschieben " + std::to_string(id) + " " + std::to_string(index);
        tab_verschieben(l, id, index);
      } else {
        const std::uint32_t id = irgendeine();
        const bool erwartet = m.hat(id);
        if (erwartet) m.aktiv = id;
        was = "aktivieren " + std::to_string(id);
        ASSERT_EQ(tab_aktivieren(l, id), erwartet) << was;
      }

      // Compared after each step, so the first difference stops the test and names its place; the
      // checks below test the rules without relying on the model.
      ASSERT_EQ(l.ids, m.ids) << "lauf " << lauf << " schritt " << schritt << ": " << was;
      ASSERT_EQ(l.aktiv, m.aktiv) << "lauf " << lauf << " schritt " << schritt << ": " << was;
      ASSERT_LE(l.ids.size(), MAX_TABS);
      // A set drops duplicates, so equal sizes mean unique ids.
      ASSERT_EQ(std::set<std::uint32_t>(l.ids.begin(), l.ids.end()).size(), l.ids.size());
      if (l.ids.empty()) {
        ASSERT_FALSE(l.aktiv.has_value());
      } else {
        ASSERT_TRUE(l.aktiv.has_value());
        ASSERT_NE(std::find(l.ids.begin(), l.ids.end(), *l.aktiv), l.ids.end());
      }
    }
  }
}

}  // namespace
}  // namespace quorva::tabs
