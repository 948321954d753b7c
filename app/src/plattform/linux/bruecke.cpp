// The IPC bridge of the Linux backend: user messages from the web-process extension, checked
// against the invoke key and the access table, answered once.
#include <atomic>

#include "dateien/dateien.hpp"
#include "plattform/linux/intern.hpp"

namespace quorva::plattform {

namespace {

void antwort_senden(WebKitUserMessage* nachricht, bool ok, const std::string& json) {
  webkit_user_message_send_reply(nachricht,
                                 webkit_user_message_new(NACHRICHT_ANTWORT, g_variant_new("(bs)", ok, json.c_str())));
}

// The answer of one call: sent once, on the main thread. It holds the post box, not the
// platform, so that an answer after the platform is gone is only dropped.
struct Antwortzustand {
  std::shared_ptr<LinuxPlattform::Postfach> fach;
  std::shared_ptr<OffeneAntwort> offen = std::make_shared<OffeneAntwort>();
  std::atomic<bool> beantwortet{false};
  ~Antwortzustand() {
    if (beantwortet.load()) return;
    // Dropped without an answer: the page's call still ends.
    posten_an(fach, [offen = offen] {
      if (WebKitUserMessage* n = offen->nehmen()) {
        antwort_senden(n, false, dateien::json_text("keine Antwort"));
        g_object_unref(n);
      }
    });
  }
};

}  // namespace

bool gleich_in_fester_zeit(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char unterschied = 0;
  for (std::size_t i = 0; i < a.size(); ++i) unterschied |= static_cast<unsigned char>(a[i] ^ b[i]);
  return unterschied == 0;
}

namespace {

// The address of a live view's "(ss)" message (the invoke key, then the address), or none when
// the view is closed, the message is of another shape or its key is not `aufrufschluessel`.
const char* adresse_unter_schluessel(const LinuxPlattform::Webview& w, GVariant* parameter,
                                     std::string_view aufrufschluessel) {
  if (w.tot || !parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE("(ss)"))) return nullptr;
  const char *schluessel = nullptr, *adresse = nullptr;
  g_variant_get(parameter, "(&s&s)", &schluessel, &adresse);
  return gleich_in_fester_zeit(schluessel, aufrufschluessel) ? adresse : nullptr;
}

}  // namespace

gboolean Rueckrufe::nachricht(WebKitWebView*, WebKitUserMessage* nachricht, gpointer daten) {
  auto* w = static_cast<LinuxPlattform::Webview*>(daten);
  const char* name = webkit_user_message_get_name(nachricht);
  GVariant* parameter = webkit_user_message_get_parameters(nachricht);
  if (g_strcmp0(name, NACHRICHT_ZIEHEN) == 0) {
    if (w->tot || !parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE("(sb)"))) return TRUE;
    LinuxPlattform& p = *w->plattform;
    const char* schluessel = nullptr;
    gboolean doppelt = FALSE;
    g_variant_get(parameter, "(&sb)", &schluessel, &doppelt);
    if (!gleich_in_fester_zeit(schluessel, p.aufrufschluessel_)) return TRUE;
    if (doppelt) {
      auto ergebnis = p.fenster_maximieren(w->fenster, !p.fenster_maximiert(w->fenster));
      (void)ergebnis;
    } else {
      p.fenster_ziehen_beginnen(w->fenster);
    }
    return TRUE;
  }
  if (g_strcmp0(name, NACHRICHT_DOKUMENT) == 0) {
    // The extension reports that the main frame's document is ready.
    if (w->tot || !parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE("(s)"))) return TRUE;
    LinuxPlattform& p = *w->plattform;
    const char* schluessel = nullptr;
    g_variant_get(parameter, "(&s)", &schluessel);
    if (!gleich_in_fester_zeit(schluessel, p.aufrufschluessel_) || !p.ladehandler_) return TRUE;
    const char* adresse = webkit_web_view_get_uri(w->view);
    Ladeereignis e;
    e.webview = w->label;
    e.art = Ladeereignisart::dokument;
    e.adresse = adresse ? adresse : "";
    e.nummer = w->nummer;
    p.ladehandler_(e);
    return TRUE;
  }
  if (g_strcmp0(name, NACHRICHT_MARKE) == 0) {
    if (const char* adresse = adresse_unter_schluessel(*w, parameter, w->plattform->aufrufschluessel_)) w->marke = adresse;
    return TRUE;
  }
  if (g_strcmp0(name, NACHRICHT_FENSTERAKTION) == 0) {
    // An action address the main frame opened without a user action (see the extension's
    // melden_fenster): a new-window request of the main frame, with no user action.
    const char* adresse = adresse_unter_schluessel(*w, parameter, w->plattform->aufrufschluessel_);
    if (adresse && hat_schema(adresse, "quorva-fenster:")) fenster_anfragen(w, adresse, false, true);
    return TRUE;
  }
  if (g_strcmp0(name, NACHRICHT_ANGEHALTEN) == 0) {
    // The extension stopped a main-frame request before anything of it was sent (a form that
    // posts into another origin, or a navigation held at the shell's request); the filter judges
    // its address as that of any navigation (and may hand it to the user's default handler). Its
    // answer changes nothing here.
    if (w->tot || !parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE("(ss)"))) return TRUE;
    LinuxPlattform& p = *w->plattform;
    const char *schluessel = nullptr, *adresse = nullptr;
    g_variant_get(parameter, "(&s&s)", &schluessel, &adresse);
    if (!gleich_in_fester_zeit(schluessel, p.aufrufschluessel_) || !p.filter_) return TRUE;
    w->angehalten = true;
    (void)p.filter_(Navigation{w->label, adresse, w->nummer, false});
    return TRUE;
  }
  if (g_strcmp0(name, NACHRICHT_AUFRUF) != 0) return FALSE;

  if (w->tot || !parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE("(ssays)"))) {
    antwort_senden(nachricht, false, dateien::json_text(NICHT_ERLAUBT));
    return TRUE;
  }
  LinuxPlattform& p = *w->plattform;
  const char *schluessel = nullptr, *befehl = nullptr, *adresse = nullptr;
  GVariant* bytes = nullptr;
  g_variant_get(parameter, "(&s&s@ay&s)", &schluessel, &befehl, &bytes, &adresse);
  // The bytes stay as long as a reference to their value does.
  const std::shared_ptr<const void> halter(bytes, [](const void* v) { g_variant_unref(static_cast<GVariant*>(const_cast<void*>(v))); });
  gsize laenge = 0;
  const auto* argumente = static_cast<const char*>(g_variant_get_fixed_array(bytes, &laenge, 1));
  // The calling webview is this view; its window is the one that holds it now; the page's
  // address is the calling document's own.
  if (!gleich_in_fester_zeit(schluessel, p.aufrufschluessel_) || !p.optionen_.zugriff ||
      !p.optionen_.zugriff->zulassen(befehl, w->label, w->fenster, adresse) || !p.befehle_) {
    antwort_senden(nachricht, false, dateien::json_text(verweigert_text(befehl)));
    return TRUE;
  }
  auto zustand = std::make_shared<Antwortzustand>();
  zustand->fach = p.postfach_;
  zustand->offen->nachricht = WEBKIT_USER_MESSAGE(g_object_ref(nachricht));
  std::erase_if(w->offene_antworten, [](const auto& o) { return o.expired(); });
  w->offene_antworten.push_back(zustand->offen);
  // The argument text is read where the message holds it: the extension sends it as the bytes
  // of its JSON text in UTF-8, not checked there (the commands read it with the strict JSON
  // reader, which refuses anything but well-formed UTF-8).
  Argumenttext text(std::string_view(argumente ? argumente : "", laenge), halter);
  Aufruf aufruf{befehl, std::move(text), w->label, w->fenster, adresse, [zustand](bool ok, std::string json) {
                  if (zustand->beantwortet.exchange(true)) return;
                  posten_an(zustand->fach, [offen = zustand->offen, ok, json = std::move(json)] {
                    if (WebKitUserMessage* n = offen->nehmen()) {
                      antwort_senden(n, ok, json);
                      g_object_unref(n);
                    }
                  });
                }};
  // Handed on, not copied: a print request's text runs to tens of megabytes.
  auto antworten = aufruf.antworten;
  if (!p.befehle_(std::move(aufruf))) antworten(false, dateien::json_text("unbekannter Befehl"));
  return TRUE;
}

void offene_antworten_beenden(LinuxPlattform::Webview& w) {
  for (const auto& schwach : std::exchange(w.offene_antworten, {}))
    if (const auto offen = schwach.lock())
      if (WebKitUserMessage* n = offen->nehmen()) {
        antwort_senden(n, false, dateien::json_text("Webview geschlossen"));
        g_object_unref(n);
      }
}

void LinuxPlattform::befehle_setzen(Befehlshandler handler) { befehle_ = std::move(handler); }

PErgebnis<void> LinuxPlattform::faehigkeit_hinzufuegen(const konfiguration::Faehigkeit& faehigkeit) {
  if (!optionen_.zugriff) return fehlschlag(Fehler{"keine Zugriffstabelle"});
  // The table has a lock of its own: callable from any thread.
  auto ergebnis = optionen_.zugriff->faehigkeit_hinzufuegen(faehigkeit);
  if (!ergebnis) return fehlschlag(Fehler{ergebnis.fehler()});
  return {};
}

}  // namespace quorva::plattform
