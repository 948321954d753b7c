// The close coordination on the real platform with the real shell state and window code, against
// ERP pages that ask before they are left: the leave prompt of the shown tab holds the request,
// a background tab with a prompt is brought forward once that prompt is closed, "stay" calls the
// request off and sends the tabs that had left back to their pages, "leave" closes.

#include "beenden/beenden.hpp"
#include "fenster/anordnung.hpp"
#include "huelle/uhr.hpp"
#include "programmtest.hpp"
#include "schalentest.hpp"
#include "schliessen/ablauf.hpp"
#include "schliessen/koordination.hpp"

namespace probe {
namespace {

using namespace quorva;

constexpr std::string_view BLEIBEN = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Entwurf</title></head>
<body style="margin:0;background:#fff3e0;font:28px sans-serif;height:100vh">
<p style="margin:40px">Ungespeicherter Entwurf</p>
<script>
window.addEventListener('beforeunload', (e) => { e.preventDefault(); e.returnValue = 'x'; });
</script>
</body></html>
)";


class SchliessenTest : public Schalentest {
 protected:
  void SetUp() override {
    Schalentest::SetUp();
    if (HasFatalFailure()) return;
    beenden::begonnen = false;
    server->datei_schreiben("bleiben.html", BLEIBEN);
    auto schritte = std::make_shared<fenster::Schritte>();
    // The shell's own layout: the tab to be shown comes before the one to be hidden.
    schritte->anordnen = [this](const std::string& f, bool fokus) { fenster::fenster_anordnen(app, f, fokus); };
    schritte->schliessen_ausfuehren = [this](schliessen::Aktionen a) {
      schliessen::schliessen_ausfuehren(app, std::move(a));
    };
    schritte->beenden = [this] { ++beendet; };
    app.schritte = schritte;
    // What the shell's load handlers tell the close protocol.
    p->ladeereignisse_setzen([this](const plattform::Ladeereignis& e) {
      ladeereignisse.push_back(e);
      const auto z = huelle::zuordnung_lesen(*app.huelle, e.webview);
      const auto* tab = z ? std::get_if<huelle::TabZuordnung>(&*z) : nullptr;
      if (!tab || e.adresse != "about:blank") return;
      schliessen::Aktionen aktionen;
      {
        auto r = app.huelle->schliessen_sperren();
        if (e.art == plattform::Ladeereignisart::gestartet) schliessen::navigation_vermerken(*r, tab->id, huelle::ms_uhr());
        if (e.art == plattform::Ladeereignisart::abgeschlossen || e.art == plattform::Ladeereignisart::fehlgeschlagen)
          aktionen = schliessen::seite_verlassen(*r, tab->id, e.art == plattform::Ladeereignisart::abgeschlossen);
      }
      if (!aktionen.empty()) schliessen::schliessen_ausfuehren(app, std::move(aktionen));
    });
  }
  void TearDown() override {
    {
      auto r = app.huelle->schliessen_sperren();
      *r = {};
    }
    p->ladeereignisse_setzen({});
    Schalentest::TearDown();
  }

  bool zeigt(const std::string& webview, const std::string& adresse) {
    return skript(webview, "location.href") == "\"" + adresse + "\"";
  }
  std::optional<std::uint32_t> aktiv(const std::string& fenster) {
    auto z = app.huelle->zustand_sperren();
    return z->fenster.at(fenster).tabliste.aktiv;
  }
  // A real click on the shown page: only then may it ask before it is left.
  void klicken() { xdotool({{"mousemove", "400", "100"}, {"click", "1"}}); }
  // The buttons of the engine's prompt, drawn in the middle of the 800 × 600 view at 0, 0 (a
  // prompt that came up while its view was hidden does not take the keys once it is shown).
  void bleiben() { xdotool({{"mousemove", "310", "357"}, {"click", "1"}}); }
  void verlassen() { xdotool({{"mousemove", "488", "357"}, {"click", "1"}}); }
  // The labels of the webviews the window keeps in sight, in stacking order.
  std::vector<std::string> sichtbar(const std::string& fenster) {
    std::vector<std::string> labels;
    std::function<void(GtkWidget*)> suchen = [&](GtkWidget* w) {
      if (WEBKIT_IS_WEB_VIEW(w)) {
        const auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(w), "quorva-label"));
        if (gtk_widget_get_visible(w)) labels.emplace_back(label ? label : "?");
        return;
      }
      if (!GTK_IS_CONTAINER(w)) return;
      GList* kinder = gtk_container_get_children(GTK_CONTAINER(w));
      for (GList* l = kinder; l; l = l->next) suchen(GTK_WIDGET(l->data));
      g_list_free(kinder);
    };
    suchen(GTK_WIDGET(p->gtk_fenster(fenster)));
    return labels;
  }
};

TEST_F(SchliessenTest, AbfragenImVorderUndHintergrundBleibenUndVerlassen) {
  const std::string eins = server->http("/bleiben.html?1"), zwei = server->http("/bleiben.html?2");
  erp_fenster("erp-2", "about:blank", {900, 0, 800, 600});
  erp_fenster("main", eins, {0, 0, 800, 600});
  ASSERT_TRUE(warte_bis([&] { return zeigt("tab-2", eins); }));
  klicken();
  fenster::tab_oeffnen(app, "main", url::parsen(zwei), true, false);
  ASSERT_TRUE(warte_bis([&] { return zeigt("tab-3", zwei); }));
  klicken();
  fenster::tab_aktivieren(app, "main", 2);

  // The shown tab's prompt holds the request; the background tab waits behind it.
  schliessen::schliessen_koordinieren(app, schliessen::FensterAnfrage{"main"});
  pumpen(1.8);
  EXPECT_EQ(aktiv("main"), 2u);
  bildschirm("schliessen-abfrage-vorn.png");
  // Leave: the first tab reaches about:blank; now the background tab is brought forward.
  verlassen();
  ASSERT_TRUE(warte_bis([&] { return aktiv("main") == 3u; }));
  // Its prompt shows at once: its page, held by the prompt, draws no first frame, so nothing is
  // kept in sight until it has drawn one.
  EXPECT_EQ(sichtbar("main"), std::vector<std::string>{"tab-3"});
  pumpen(0.5);
  bildschirm("schliessen-abfrage-hinten.png");
  EXPECT_TRUE(p->fenster_existiert("main"));
  // Stay: the request is called off and the tab that had left gets its page back.
  bleiben();
  ASSERT_TRUE(warte_bis([&] { return zeigt("tab-2", eins); }));
  EXPECT_TRUE(zeigt("tab-3", zwei));
  EXPECT_TRUE(p->fenster_existiert("main"));
  EXPECT_EQ(eintrag("main").tabliste.ids, (std::vector<std::uint32_t>{2, 3}));

  // Leave closes: after another click (the engine asks once per user activation), the tab that
  // stayed asks again and goes this time.
  klicken();
  schliessen::schliessen_anfordern(app, "main", 3);
  pumpen(1.0);
  bildschirm("schliessen-abfrage-tab.png");
  EXPECT_TRUE(p->webview_adresse("tab-3"));
  verlassen();
  ASSERT_TRUE(warte_bis([&] { return !p->webview_adresse("tab-3"); }));
  EXPECT_EQ(eintrag("main").tabliste.ids, (std::vector<std::uint32_t>{2}));

  // A window whose server page has no leave prompt closes once the page has reached
  // about:blank.
  erp_fenster("erp-3", server->http("/"), {0, 0, 800, 600});
  ASSERT_TRUE(warte_bis([&] { return zeigt("tab-4", server->http("/")); }));
  klicken();
  schliessen::schliessen_koordinieren(app, schliessen::FensterAnfrage{"erp-3"});
  ASSERT_TRUE(warte_bis([&] { return !p->fenster_existiert("erp-3"); }));
  EXPECT_TRUE(p->fenster_existiert("main"));
  EXPECT_EQ(beendet, 0);
}

}  // namespace
}  // namespace probe
