#include "plattform/linux/linux_plattform.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <sys/random.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <mutex>
#include <set>

#include "dateien/dateien.hpp"
#include "konfiguration/zugriff.hpp"
#include "plattform/meldung.hpp"
#include "plattform/rahmen.hpp"

namespace quorva::plattform {

// Names of the messages between the web-process extension and the shell.
namespace {
constexpr const char* NACHRICHT_AUFRUF = "quorva-aufruf";
constexpr const char* NACHRICHT_ZIEHEN = "quorva-ziehen";
constexpr const char* NACHRICHT_ANTWORT = "quorva-antwort";
}  // namespace

struct LinuxPlattform::Fenster {
  LinuxPlattform* plattform = nullptr;
  std::string label;
  GtkWidget* fenster = nullptr;
  GtkWidget* ebene = nullptr;  // GtkOverlay that stacks the webviews
  // The last primary press inside the window, for a move started by the page.
  guint taste = 0;
  int x_root = 0, y_root = 0;
  guint32 zeit = 0;
  bool zeiger_gesetzt = false;
};

struct LinuxPlattform::Webview {
  LinuxPlattform* plattform = nullptr;
  std::string label;
  std::string fenster;
  WebKitWebView* view = nullptr;
  std::optional<Rechteck> platz;
};

// The closures posted to the main loop that have not run yet. Once the loop has ended they
// are dropped unrun and released at once, so that what they hold (a waiting question, a
// pending answer) lets go instead of waiting for a loop that never runs again.
struct LinuxPlattform::Postfach {
  std::mutex sperre;
  bool beendet = false;
  std::set<std::function<void()>*> offen;
};

namespace {

using Postfach = LinuxPlattform::Postfach;

struct Postauftrag {
  std::function<void()> aufgabe;
  std::shared_ptr<Postfach> fach;
};

gboolean postauftrag_ausfuehren(gpointer daten) {
  auto* p = static_cast<Postauftrag*>(daten);
  std::function<void()> aufgabe;
  {
    std::lock_guard lock(p->fach->sperre);
    if (!p->fach->beendet) aufgabe = std::move(p->aufgabe);
    p->fach->offen.erase(&p->aufgabe);
  }
  if (aufgabe) aufgabe();
  return G_SOURCE_REMOVE;
}

void postauftrag_loeschen(gpointer daten) {
  auto* p = static_cast<Postauftrag*>(daten);
  {
    std::lock_guard lock(p->fach->sperre);
    p->fach->offen.erase(&p->aufgabe);
  }
  delete p;
}

// From any thread: runs the closure on the main loop, or drops it once the loop has ended.
void posten_an(const std::shared_ptr<Postfach>& fach, std::function<void()> aufgabe) {
  auto* auftrag = new Postauftrag{std::move(aufgabe), fach};
  {
    std::lock_guard lock(fach->sperre);
    if (fach->beendet) {
      auftrag->fach = nullptr;
    } else {
      fach->offen.insert(&auftrag->aufgabe);
    }
  }
  if (!auftrag->fach) {
    delete auftrag;  // dropped unrun, released outside the lock
    return;
  }
  GSource* quelle = g_idle_source_new();
  g_source_set_priority(quelle, G_PRIORITY_DEFAULT);
  g_source_set_callback(quelle, postauftrag_ausfuehren, auftrag, postauftrag_loeschen);
  g_source_attach(quelle, nullptr);
  g_source_unref(quelle);
}

// The loop has ended: what waits is dropped unrun and released now.
void postfach_schliessen(Postfach& fach) {
  std::vector<std::function<void()>> verworfen;
  {
    std::lock_guard lock(fach.sperre);
    fach.beendet = true;
    for (auto* aufgabe : fach.offen) verworfen.push_back(std::move(*aufgabe));
    fach.offen.clear();
  }
  // Destroyed outside the lock: a dropped closure may post again, which is then dropped too.
}

struct Posten {
  std::function<void()> aufgabe;
  std::shared_ptr<std::atomic<bool>> beendet;
};

gboolean posten_ausfuehren(gpointer daten) {
  auto* p = static_cast<Posten*>(daten);
  if (!p->beendet->load()) p->aufgabe();
  return G_SOURCE_REMOVE;
}

void posten_loeschen(gpointer daten) { delete static_cast<Posten*>(daten); }

std::string zufallsschluessel() {
  unsigned char bytes[32];
  std::size_t gelesen = 0;
  while (gelesen < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + gelesen, sizeof bytes - gelesen, 0);
    if (n > 0) gelesen += static_cast<std::size_t>(n);
  }
  static constexpr char HEX[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : bytes) {
    text += HEX[b >> 4];
    text += HEX[b & 15];
  }
  return text;
}

bool gleich_in_fester_zeit(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char unterschied = 0;
  for (std::size_t i = 0; i < a.size(); ++i) unterschied |= static_cast<unsigned char>(a[i] ^ b[i]);
  return unterschied == 0;
}

GdkWindowEdge gdk_kante(Kante k) {
  switch (k) {
    case Kante::oben: return GDK_WINDOW_EDGE_NORTH;
    case Kante::unten: return GDK_WINDOW_EDGE_SOUTH;
    case Kante::links: return GDK_WINDOW_EDGE_WEST;
    case Kante::rechts: return GDK_WINDOW_EDGE_EAST;
    case Kante::oben_links: return GDK_WINDOW_EDGE_NORTH_WEST;
    case Kante::oben_rechts: return GDK_WINDOW_EDGE_NORTH_EAST;
    case Kante::unten_links: return GDK_WINDOW_EDGE_SOUTH_WEST;
    case Kante::unten_rechts: return GDK_WINDOW_EDGE_SOUTH_EAST;
  }
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

const char* zeigername(Kante k) {
  switch (k) {
    case Kante::oben: return "n-resize";
    case Kante::unten: return "s-resize";
    case Kante::links: return "w-resize";
    case Kante::rechts: return "e-resize";
    case Kante::oben_links: return "nw-resize";
    case Kante::oben_rechts: return "ne-resize";
    case Kante::unten_links: return "sw-resize";
    case Kante::unten_rechts: return "se-resize";
  }
  return "default";
}

void antwort_senden(WebKitUserMessage* nachricht, bool ok, const std::string& json) {
  webkit_user_message_send_reply(nachricht,
                                 webkit_user_message_new(NACHRICHT_ANTWORT, g_variant_new("(bs)", ok, json.c_str())));
}

// The answer of one call: sent once, on the main thread.
// It holds the post box, not the platform, so that an answer after the platform is gone is
// only dropped.
struct Antwortzustand {
  std::shared_ptr<Postfach> fach;
  WebKitUserMessage* nachricht;
  std::atomic<bool> beantwortet{false};
  ~Antwortzustand() {
    if (beantwortet.load()) return;
    // Dropped without an answer: the page's call still ends.
    WebKitUserMessage* n = nachricht;
    posten_an(fach, [n] {
      antwort_senden(n, false, dateien::json_text("keine Antwort"));
      g_object_unref(n);
    });
  }
};

// The pending answer of one download; the download is held until it is answered. It does not
// point at the platform, so that an answer given after the platform is gone only lets go.
struct Downloadzustand {
  WebKitDownload* download = nullptr;
  std::thread::id hauptthread;
  std::shared_ptr<std::atomic<bool>> beendet;
  std::atomic<bool> beantwortet{false};

  // On the main thread: the answer reaches WebKit and the download is let go.
  static void anwenden(WebKitDownload* download, const Downloadantwort& antwort, bool beendet) {
    const auto* ziel = std::get_if<Downloadziel>(&antwort);
    gchar* uri = nullptr;
    if (ziel && ziel->pfad.is_absolute()) uri = g_filename_to_uri(ziel->pfad.c_str(), nullptr, nullptr);
    if (uri && !beendet) {
      webkit_download_set_allow_overwrite(download, ziel->ueberschreiben);
      webkit_download_set_destination(download, uri);
    } else if (!beendet) {
      webkit_download_cancel(download);
    }
    g_free(uri);
    g_object_unref(download);
  }

  void beantworten(Downloadantwort antwort) {
    if (beantwortet.exchange(true)) return;
    if (std::this_thread::get_id() == hauptthread) {
      anwenden(download, antwort, beendet->load());
      return;
    }
    // As posten(): dropped unrun once the loop has ended (the reference then stays).
    WebKitDownload* d = download;
    auto flag = beendet;
    GSource* quelle = g_idle_source_new();
    g_source_set_priority(quelle, G_PRIORITY_DEFAULT);
    g_source_set_callback(quelle, posten_ausfuehren,
                          new Posten{[d, flag, antwort = std::move(antwort)] { anwenden(d, antwort, flag->load()); },
                                     beendet},
                          posten_loeschen);
    g_source_attach(quelle, nullptr);
    g_source_unref(quelle);
  }

  ~Downloadzustand() { beantworten(DownloadAbbrechen{}); }
};

}  // namespace

// Signal handlers of GTK and WebKit, with access to the platform's records.
struct Rueckrufe {
  static gboolean fenster_loeschen(GtkWidget*, GdkEvent*, gpointer daten) {
    auto* f = static_cast<LinuxPlattform::Fenster*>(daten);
    if (!f->plattform->fensterhandler_) return FALSE;
    f->plattform->fensterhandler_({f->label, Fensterereignisart::schliessen_angefragt});
    return TRUE;
  }

  static void fenster_zerstoert(GtkWidget*, gpointer daten) {
    auto* f = static_cast<LinuxPlattform::Fenster*>(daten);
    f->plattform->fenster_entfernen(f->label);
  }

  static gboolean fenster_fokus(GtkWidget*, GdkEvent*, gpointer daten) {
    auto* f = static_cast<LinuxPlattform::Fenster*>(daten);
    if (f->plattform->fensterhandler_) f->plattform->fensterhandler_({f->label, Fensterereignisart::fokus});
    return FALSE;
  }

  static gboolean fenster_konfiguriert(GtkWidget*, GdkEventConfigure*, gpointer daten) {
    auto* f = static_cast<LinuxPlattform::Fenster*>(daten);
    if (f->plattform->fensterhandler_) f->plattform->fensterhandler_({f->label, Fensterereignisart::verschoben});
    return FALSE;
  }

  static gboolean kind_platz(GtkOverlay* ebene, GtkWidget* kind, GdkRectangle* platz, gpointer daten) {
    auto* f = static_cast<LinuxPlattform::Fenster*>(daten);
    for (const auto& [label, w] : f->plattform->webviews_) {
      if (GTK_WIDGET(w->view) != kind) continue;
      if (w->platz) {
        *platz = {w->platz->x, w->platz->y, w->platz->breite, w->platz->hoehe};
      } else {
        *platz = {0, 0, gtk_widget_get_allocated_width(GTK_WIDGET(ebene)),
                  gtk_widget_get_allocated_height(GTK_WIDGET(ebene))};
      }
      return TRUE;
    }
    return FALSE;
  }

  // The position of an event in the window, and the edge under it when the window can be
  // resized from there.
  static std::optional<Kante> kante_unter(LinuxPlattform::Fenster* f, double x_root, double y_root) {
    GtkWindow* fenster = GTK_WINDOW(f->fenster);
    if (gtk_window_is_maximized(fenster) || !gtk_window_get_resizable(fenster)) return std::nullopt;
    GdkWindow* gdk = gtk_widget_get_window(f->fenster);
    if (!gdk) return std::nullopt;
    int ox = 0, oy = 0;
    gdk_window_get_origin(gdk, &ox, &oy);
    const Punkt p{static_cast<int>(x_root) - ox, static_cast<int>(y_root) - oy};
    return kante_an(p, gtk_widget_get_allocated_width(f->fenster), gtk_widget_get_allocated_height(f->fenster));
  }

  static gboolean webview_druck(GtkWidget*, GdkEventButton* e, gpointer daten) {
    auto* w = static_cast<LinuxPlattform::Webview*>(daten);
    auto* f = w->plattform->fenster_suchen(w->fenster);
    if (!f || e->type != GDK_BUTTON_PRESS) return FALSE;
    f->taste = e->button;
    f->x_root = static_cast<int>(e->x_root);
    f->y_root = static_cast<int>(e->y_root);
    f->zeit = e->time;
    if (e->button != GDK_BUTTON_PRIMARY) return FALSE;
    if (auto kante = kante_unter(f, e->x_root, e->y_root)) {
      gtk_window_begin_resize_drag(GTK_WINDOW(f->fenster), gdk_kante(*kante), static_cast<gint>(e->button),
                                   f->x_root, f->y_root, e->time);
      return TRUE;  // the page does not see a press on the border
    }
    return FALSE;
  }

  static gboolean webview_bewegung(GtkWidget* widget, GdkEventMotion* e, gpointer daten) {
    auto* w = static_cast<LinuxPlattform::Webview*>(daten);
    auto* f = w->plattform->fenster_suchen(w->fenster);
    if (!f) return FALSE;
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (auto kante = kante_unter(f, e->x_root, e->y_root)) {
      GdkCursor* zeiger = gdk_cursor_new_from_name(gtk_widget_get_display(widget), zeigername(*kante));
      gdk_window_set_cursor(gdk, zeiger);
      if (zeiger) g_object_unref(zeiger);
      f->zeiger_gesetzt = true;
      return TRUE;
    }
    if (f->zeiger_gesetzt) {
      gdk_window_set_cursor(gdk, nullptr);
      f->zeiger_gesetzt = false;
    }
    return FALSE;
  }

  static gboolean entscheiden(WebKitWebView*, WebKitPolicyDecision* entscheidung, WebKitPolicyDecisionType art,
                              gpointer daten) {
    auto* w = static_cast<LinuxPlattform::Webview*>(daten);
    // Only the response of a main frame's main resource tells the frame apart; subframes load
    // within the page's own rules and never reach the filter. A local page is never framed:
    // WebKit does not apply frame-ancestors to custom-scheme responses, so it is stopped here.
    if (art != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* antwort = WEBKIT_RESPONSE_POLICY_DECISION(entscheidung);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(antwort)) {
      const char* ziel = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(antwort));
      if (!konfiguration::ist_lokal(ziel ? ziel : "")) return FALSE;
      webkit_policy_decision_ignore(entscheidung);
      return TRUE;
    }
    const auto& filter = w->plattform->filter_;
    if (!filter) return FALSE;
    const char* adresse = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(antwort));
    if (filter(Navigation{w->label, adresse ? adresse : ""})) return FALSE;
    webkit_policy_decision_ignore(entscheidung);
    return TRUE;
  }

  static void laden(WebKitWebView* view, WebKitLoadEvent ereignis, gpointer daten) {
    auto* w = static_cast<LinuxPlattform::Webview*>(daten);
    if (!w->plattform->ladehandler_) return;
    Ladeereignisart art;
    switch (ereignis) {
      case WEBKIT_LOAD_STARTED: art = Ladeereignisart::gestartet; break;
      case WEBKIT_LOAD_COMMITTED: art = Ladeereignisart::uebernommen; break;
      case WEBKIT_LOAD_FINISHED: art = Ladeereignisart::abgeschlossen; break;
      default: return;
    }
    const char* adresse = webkit_web_view_get_uri(view);
    w->plattform->ladehandler_({w->label, art, adresse ? adresse : ""});
  }

  static gboolean laden_fehlgeschlagen(WebKitWebView*, WebKitLoadEvent, gchar* adresse, GError*, gpointer daten) {
    auto* w = static_cast<LinuxPlattform::Webview*>(daten);
    if (w->plattform->ladehandler_)
      w->plattform->ladehandler_({w->label, Ladeereignisart::fehlgeschlagen, adresse ? adresse : ""});
    return FALSE;
  }

  static void download_gestartet(WebKitWebContext*, WebKitDownload* download, gpointer daten) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(Rueckrufe::download_ziel), daten);
  }

  // Holds the download back (TRUE) until the handler answers; WebKit writes nothing before.
  static gboolean download_ziel(WebKitDownload* download, gchar* vorgeschlagen, gpointer daten) {
    auto* p = static_cast<LinuxPlattform*>(daten);
    if (!p->downloadhandler_) return FALSE;
    std::string label;
    if (WebKitWebView* view = webkit_download_get_web_view(download)) {
      for (const auto& [l, w] : p->webviews_)
        if (w->view == view) label = l;
    }
    auto zustand = std::make_shared<Downloadzustand>();
    zustand->hauptthread = p->hauptthread_;
    zustand->beendet = p->beendet_;
    zustand->download = WEBKIT_DOWNLOAD(g_object_ref(download));
    p->downloadhandler_(Download{label, vorgeschlagen ? vorgeschlagen : "",
                                 [zustand](Downloadantwort a) { zustand->beantworten(std::move(a)); }});
    return TRUE;
  }

  static gboolean nachricht(WebKitWebView*, WebKitUserMessage* nachricht, gpointer daten) {
    auto* w = static_cast<LinuxPlattform::Webview*>(daten);
    LinuxPlattform& p = *w->plattform;
    const char* name = webkit_user_message_get_name(nachricht);
    GVariant* parameter = webkit_user_message_get_parameters(nachricht);
    if (g_strcmp0(name, NACHRICHT_ZIEHEN) == 0) {
      if (!parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE("(sb)"))) return TRUE;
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
    if (g_strcmp0(name, NACHRICHT_AUFRUF) != 0) return FALSE;

    const std::string verweigert = dateien::json_text(NICHT_ERLAUBT);
    if (!parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE("(ssss)"))) {
      antwort_senden(nachricht, false, verweigert);
      return TRUE;
    }
    const char *schluessel = nullptr, *befehl = nullptr, *argumente = nullptr, *adresse = nullptr;
    g_variant_get(parameter, "(&s&s&s&s)", &schluessel, &befehl, &argumente, &adresse);
    // The calling webview is this view; the page's address is the calling document's own.
    if (!gleich_in_fester_zeit(schluessel, p.aufrufschluessel_) || !p.optionen_.zugriff ||
        !p.optionen_.zugriff->zulassen(befehl, w->label, w->fenster, adresse) || !p.befehle_) {
      antwort_senden(nachricht, false, verweigert);
      return TRUE;
    }
    auto zustand = std::make_shared<Antwortzustand>();
    zustand->fach = p.postfach_;
    zustand->nachricht = WEBKIT_USER_MESSAGE(g_object_ref(nachricht));
    Aufruf aufruf{befehl, argumente, w->label, w->fenster, adresse,
                  [zustand](bool ok, std::string json) {
                    if (zustand->beantwortet.exchange(true)) return;
                    WebKitUserMessage* n = zustand->nachricht;
                    posten_an(zustand->fach, [n, ok, json = std::move(json)] {
                      antwort_senden(n, ok, json);
                      g_object_unref(n);
                    });
                  }};
    if (!p.befehle_(aufruf)) aufruf.antworten(false, dateien::json_text("unbekannter Befehl"));
    return TRUE;
  }
};

PErgebnis<std::unique_ptr<LinuxPlattform>> LinuxPlattform::starten(Linuxoptionen optionen) {
  // Global positions, the global pointer and the window under it exist on X11 only.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) return fehlschlag(Fehler{"gtk_init_check: keine X11-Anzeige"});
  return std::unique_ptr<LinuxPlattform>(new LinuxPlattform(std::move(optionen)));
}

LinuxPlattform::LinuxPlattform(Linuxoptionen optionen)
    : optionen_(std::move(optionen)),
      hauptthread_(std::this_thread::get_id()),
      beendet_(std::make_shared<std::atomic<bool>>(false)),
      postfach_(std::make_shared<Postfach>()),
      aufrufschluessel_(zufallsschluessel()),
      pool_(optionen_.blockierende_threads) {
  const auto webdaten = optionen_.datenordner / "webkit";
  WebKitWebsiteDataManager* daten =
      webkit_website_data_manager_new("base-data-directory", (webdaten / "daten").c_str(), "base-cache-directory",
                                      (webdaten / "cache").c_str(), nullptr);
  kontext_ = webkit_web_context_new_with_website_data_manager(daten);
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(daten),
                                               (webdaten / "cookies.sqlite").c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  g_object_unref(daten);
  webkit_web_context_set_web_extensions_directory(kontext_, optionen_.erweiterungsordner.c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(kontext_,
                                                                 g_variant_new_string(aufrufschluessel_.c_str()));
  webkit_web_context_register_uri_scheme(kontext_, "quorva", &LinuxPlattform::lokal_beantworten, this, nullptr);
  WebKitSecurityManager* sicherheit = webkit_web_context_get_security_manager(kontext_);
  webkit_security_manager_register_uri_scheme_as_secure(sicherheit, "quorva");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sicherheit, "quorva");
  g_signal_connect(kontext_, "download-started", G_CALLBACK(Rueckrufe::download_gestartet), this);
}

LinuxPlattform::~LinuxPlattform() {
  beendet_->store(true);
  postfach_schliessen(*postfach_);
  std::vector<std::string> labels;
  for (const auto& [label, f] : fenster_) labels.push_back(label);
  for (const auto& label : labels) fenster_schliessen(label);
  if (kontext_) g_object_unref(kontext_);
  if (schleife_) g_main_loop_unref(schleife_);
}

namespace {

void antwort_geben(WebKitURISchemeRequest* anfrage, GBytes* bytes, const std::string& typ,
                   const konfiguration::Kopfzeilen& kopfzeilen) {
  GInputStream* strom = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* antwort =
      webkit_uri_scheme_response_new(strom, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(antwort, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(antwort, typ.c_str());
  // The header list replaces the response's own headers: the content type stands in it too,
  // or a script under nosniff would be refused.
  SoupMessageHeaders* kopf = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(kopf, "Content-Type", typ.c_str());
  for (const auto& [name, wert] : kopfzeilen) soup_message_headers_append(kopf, name.c_str(), wert.c_str());
  webkit_uri_scheme_response_set_http_headers(antwort, kopf);
  webkit_uri_scheme_request_finish_with_response(anfrage, antwort);
  g_object_unref(antwort);
  g_object_unref(strom);
}

void nicht_gefunden(WebKitURISchemeRequest* anfrage) {
  GError* fehler = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "nicht gefunden");
  webkit_uri_scheme_request_finish_error(anfrage, fehler);
  g_error_free(fehler);
}

}  // namespace

void LinuxPlattform::lokal_beantworten(WebKitURISchemeRequest* anfrage, void* daten) {
  auto* p = static_cast<LinuxPlattform*>(daten);
  const char* adresse = webkit_uri_scheme_request_get_uri(anfrage);
  const auto antwort = konfiguration::seite_beantworten(adresse ? adresse : "", p->optionen_.seiten);
  if (!antwort) {
    nicht_gefunden(anfrage);
    return;
  }
  GBytes* bytes = g_bytes_new_static(antwort->daten.data(), antwort->daten.size());
  antwort_geben(anfrage, bytes, antwort->inhaltstyp, antwort->kopfzeilen);
  g_bytes_unref(bytes);
}

void LinuxPlattform::schema_registrieren(const std::string& schema, Schemahandler handler) {
  auto& eintrag = schemata_[schema];
  eintrag = std::make_unique<Schemahandler>(std::move(handler));
  webkit_web_context_register_uri_scheme(
      kontext_, schema.c_str(),
      [](WebKitURISchemeRequest* anfrage, gpointer daten) {
        auto* h = static_cast<Schemahandler*>(daten);
        g_object_ref(anfrage);
        (*h)(webkit_uri_scheme_request_get_uri(anfrage), [anfrage](std::optional<Schemaantwort> a) {
          if (a) {
            GBytes* bytes = g_bytes_new(a->daten.data(), a->daten.size());
            antwort_geben(anfrage, bytes, a->inhaltstyp, a->kopfzeilen);
            g_bytes_unref(bytes);
          } else {
            nicht_gefunden(anfrage);
          }
          g_object_unref(anfrage);
        });
      },
      eintrag.get(), nullptr);
  WebKitSecurityManager* sicherheit = webkit_web_context_get_security_manager(kontext_);
  webkit_security_manager_register_uri_scheme_as_secure(sicherheit, schema.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sicherheit, schema.c_str());
}

void LinuxPlattform::instanz_beobachten(Einzelinstanz& instanz, std::function<void(const Zweitstart&)> handler) {
  struct Beobachter {
    Einzelinstanz* instanz;
    std::function<void(const Zweitstart&)> handler;
  };
  g_unix_fd_add_full(
      G_PRIORITY_DEFAULT, instanz.lauscher(), G_IO_IN,
      [](gint, GIOCondition, gpointer daten) -> gboolean {
        auto* b = static_cast<Beobachter*>(daten);
        if (auto start = b->instanz->annehmen()) b->handler(*start);
        return G_SOURCE_CONTINUE;
      },
      new Beobachter{&instanz, std::move(handler)}, [](gpointer daten) { delete static_cast<Beobachter*>(daten); });
}

// --- Event loop ---------------------------------------------------------------------------

void LinuxPlattform::posten(std::function<void()> aufgabe) { posten_an(postfach_, std::move(aufgabe)); }

bool LinuxPlattform::ist_hauptthread() const { return std::this_thread::get_id() == hauptthread_; }

void LinuxPlattform::laufen(std::function<void(Laufereignis)> ereignis) {
  if (!schleife_) schleife_ = g_main_loop_new(nullptr, FALSE);
  if (ereignis) posten([ereignis] { ereignis(Laufereignis::bereit); });
  g_main_loop_run(schleife_);
  beendet_->store(true);
  postfach_schliessen(*postfach_);
  if (ereignis) ereignis(Laufereignis::ende);
}

void LinuxPlattform::beenden() {
  if (schleife_) g_main_loop_quit(schleife_);
}

// --- Windows ------------------------------------------------------------------------------

LinuxPlattform::Fenster* LinuxPlattform::fenster_suchen(const std::string& label) const {
  auto it = fenster_.find(label);
  return it == fenster_.end() ? nullptr : it->second.get();
}

LinuxPlattform::Webview* LinuxPlattform::webview_suchen(const std::string& label) const {
  auto it = webviews_.find(label);
  return it == webviews_.end() ? nullptr : it->second.get();
}

PErgebnis<void> LinuxPlattform::fenster_erstellen(const Fensteroptionen& o) {
  if (fenster_.contains(o.label)) return fehlschlag(Fehler{"gtk_window_new: Fenster " + o.label + " existiert"});
  auto f = std::make_unique<Fenster>();
  f->plattform = this;
  f->label = o.label;
  f->fenster = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (!f->fenster) return fehlschlag(Fehler{"gtk_window_new fehlgeschlagen"});
  GtkWindow* fenster = GTK_WINDOW(f->fenster);
  gtk_window_set_decorated(fenster, FALSE);
  gtk_window_set_title(fenster, o.titel.c_str());
  if (o.platz) {
    gtk_window_set_default_size(fenster, o.platz->breite, o.platz->hoehe);
    gtk_window_move(fenster, o.platz->x, o.platz->y);
  } else {
    gtk_window_set_default_size(fenster, 1200, 800);
  }
  if (o.min_breite > 0 || o.min_hoehe > 0) {
    GdkGeometry geometrie{};
    geometrie.min_width = o.min_breite;
    geometrie.min_height = o.min_hoehe;
    gtk_window_set_geometry_hints(fenster, nullptr, &geometrie, GDK_HINT_MIN_SIZE);
  }
  f->ebene = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(f->ebene), gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_container_add(GTK_CONTAINER(f->fenster), f->ebene);
  g_signal_connect(f->ebene, "get-child-position", G_CALLBACK(Rueckrufe::kind_platz), f.get());
  g_signal_connect(f->fenster, "delete-event", G_CALLBACK(Rueckrufe::fenster_loeschen), f.get());
  g_signal_connect(f->fenster, "destroy", G_CALLBACK(Rueckrufe::fenster_zerstoert), f.get());
  g_signal_connect(f->fenster, "focus-in-event", G_CALLBACK(Rueckrufe::fenster_fokus), f.get());
  g_signal_connect(f->fenster, "configure-event", G_CALLBACK(Rueckrufe::fenster_konfiguriert), f.get());
  gtk_widget_show_all(f->ebene);
  fenster_[o.label] = std::move(f);
  return {};
}

void LinuxPlattform::fenster_entfernen(const std::string& label) {
  std::erase_if(webviews_, [&](const auto& p) { return p.second->fenster == label; });
  fenster_.erase(label);
}

PErgebnis<void> LinuxPlattform::fenster_zeigen(const std::string& label) {
  auto* f = fenster_suchen(label);
  if (!f) return fehlschlag(Fehler{"gtk_widget_show: kein Fenster " + label});
  gtk_widget_show(f->fenster);
  return {};
}

void LinuxPlattform::fenster_verbergen(const std::string& label) {
  if (auto* f = fenster_suchen(label)) gtk_widget_hide(f->fenster);
}

void LinuxPlattform::fenster_schliessen(const std::string& label) {
  // The destroy handler removes the records of the window and its webviews.
  if (auto* f = fenster_suchen(label)) gtk_widget_destroy(f->fenster);
}

PErgebnis<void> LinuxPlattform::fenster_maximieren(const std::string& label, bool maximiert) {
  auto* f = fenster_suchen(label);
  if (!f) return fehlschlag(Fehler{"gtk_window_maximize: kein Fenster " + label});
  if (maximiert)
    gtk_window_maximize(GTK_WINDOW(f->fenster));
  else
    gtk_window_unmaximize(GTK_WINDOW(f->fenster));
  return {};
}

void LinuxPlattform::fenster_minimieren(const std::string& label) {
  if (auto* f = fenster_suchen(label)) gtk_window_iconify(GTK_WINDOW(f->fenster));
}

bool LinuxPlattform::fenster_maximiert(const std::string& label) const {
  auto* f = fenster_suchen(label);
  return f && gtk_window_is_maximized(GTK_WINDOW(f->fenster));
}

void LinuxPlattform::fenster_nach_vorn(const std::string& label, const std::string& token) {
  auto* f = fenster_suchen(label);
  if (!f) return;
  GtkWindow* fenster = GTK_WINDOW(f->fenster);
  gtk_window_deiconify(fenster);
  if (!token.empty()) gtk_window_set_startup_id(fenster, token.c_str());
  gtk_window_present_with_time(fenster, GDK_CURRENT_TIME);
  if (GdkWindow* gdk = gtk_widget_get_window(f->fenster)) {
    gdk_window_raise(gdk);
    gdk_window_focus(gdk, GDK_CURRENT_TIME);
  }
}

void LinuxPlattform::fenster_fokussieren(const std::string& label) {
  if (auto* f = fenster_suchen(label)) gtk_window_present(GTK_WINDOW(f->fenster));
}

std::optional<Rechteck> LinuxPlattform::fenster_platz(const std::string& label) const {
  auto* f = fenster_suchen(label);
  if (!f) return std::nullopt;
  Rechteck r;
  gtk_window_get_position(GTK_WINDOW(f->fenster), &r.x, &r.y);
  gtk_window_get_size(GTK_WINDOW(f->fenster), &r.breite, &r.hoehe);
  return r;
}

void LinuxPlattform::fenster_platz_setzen(const std::string& label, const Rechteck& platz) {
  auto* f = fenster_suchen(label);
  if (!f) return;
  gtk_window_move(GTK_WINDOW(f->fenster), platz.x, platz.y);
  gtk_window_resize(GTK_WINDOW(f->fenster), platz.breite, platz.hoehe);
}

void LinuxPlattform::fenster_titel_setzen(const std::string& label, const std::string& titel) {
  if (auto* f = fenster_suchen(label)) gtk_window_set_title(GTK_WINDOW(f->fenster), titel.c_str());
}

bool LinuxPlattform::fenster_existiert(const std::string& label) const { return fenster_suchen(label) != nullptr; }

void LinuxPlattform::fenster_ziehen_beginnen(const std::string& label) {
  auto* f = fenster_suchen(label);
  if (!f) return;
  if (f->taste == 0) {
    auto z = zeiger();
    if (!z) return;
    gtk_window_begin_move_drag(GTK_WINDOW(f->fenster), GDK_BUTTON_PRIMARY, z->x, z->y, GDK_CURRENT_TIME);
    return;
  }
  gtk_window_begin_move_drag(GTK_WINDOW(f->fenster), static_cast<gint>(f->taste), f->x_root, f->y_root, f->zeit);
}

void LinuxPlattform::fenster_groesse_beginnen(const std::string& label, Kante kante) {
  auto* f = fenster_suchen(label);
  if (!f) return;
  auto z = zeiger();
  if (!z) return;
  gtk_window_begin_resize_drag(GTK_WINDOW(f->fenster), gdk_kante(kante),
                               f->taste ? static_cast<gint>(f->taste) : GDK_BUTTON_PRIMARY, z->x, z->y,
                               f->taste ? f->zeit : GDK_CURRENT_TIME);
}

std::vector<Monitor> LinuxPlattform::monitore() const {
  std::vector<Monitor> liste;
  GdkDisplay* anzeige = gdk_display_get_default();
  if (!anzeige) return liste;
  for (int i = 0, n = gdk_display_get_n_monitors(anzeige); i < n; ++i) {
    GdkMonitor* m = gdk_display_get_monitor(anzeige, i);
    GdkRectangle flaeche, arbeit;
    gdk_monitor_get_geometry(m, &flaeche);
    gdk_monitor_get_workarea(m, &arbeit);
    liste.push_back({{flaeche.x, flaeche.y, flaeche.width, flaeche.height},
                     {arbeit.x, arbeit.y, arbeit.width, arbeit.height},
                     gdk_monitor_get_scale_factor(m),
                     gdk_monitor_is_primary(m) != FALSE});
  }
  return liste;
}

std::optional<Punkt> LinuxPlattform::zeiger() const {
  GdkDisplay* anzeige = gdk_display_get_default();
  if (!anzeige) return std::nullopt;
  GdkDevice* geraet = gdk_seat_get_pointer(gdk_display_get_default_seat(anzeige));
  if (!geraet) return std::nullopt;
  Punkt p;
  gdk_device_get_position(geraet, nullptr, &p.x, &p.y);
  return p;
}

std::optional<std::string> LinuxPlattform::fenster_unter_zeiger() const {
  GdkDisplay* anzeige = gdk_display_get_default();
  if (!anzeige) return std::nullopt;
  GdkDevice* geraet = gdk_seat_get_pointer(gdk_display_get_default_seat(anzeige));
  GdkWindow* unter = geraet ? gdk_device_get_window_at_position(geraet, nullptr, nullptr) : nullptr;
  if (!unter) return std::nullopt;
  GdkWindow* oben = gdk_window_get_toplevel(unter);
  for (const auto& [label, f] : fenster_)
    if (gtk_widget_get_window(f->fenster) == oben) return label;
  return std::nullopt;
}

void LinuxPlattform::fensterereignisse_setzen(std::function<void(const Fensterereignis&)> handler) {
  fensterhandler_ = std::move(handler);
}

// --- Webviews -----------------------------------------------------------------------------

PErgebnis<void> LinuxPlattform::webview_erstellen(const Webviewoptionen& o) {
  auto* f = fenster_suchen(o.fenster);
  if (!f) return fehlschlag(Fehler{"webkit_web_view_new: kein Fenster " + o.fenster});
  if (webviews_.contains(o.label)) return fehlschlag(Fehler{"webkit_web_view_new: Webview " + o.label + " existiert"});
  WebKitUserContentManager* inhalte = webkit_user_content_manager_new();
  for (const auto& skript : o.init_skripte) {
    WebKitUserScript* s = webkit_user_script_new(skript.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(inhalte, s);
    webkit_user_script_unref(s);
  }
  WebKitSettings* einstellungen = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(einstellungen, o.devtools);
  webkit_settings_set_javascript_can_open_windows_automatically(einstellungen, o.fenster_oeffnen);
  if (o.user_agent) webkit_settings_set_user_agent(einstellungen, o.user_agent->c_str());
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", kontext_, "user-content-manager",
                                            inhalte, "settings", einstellungen, nullptr));
  g_object_unref(inhalte);
  g_object_unref(einstellungen);
  if (!view) return fehlschlag(Fehler{"webkit_web_view_new fehlgeschlagen"});

  auto w = std::make_unique<Webview>();
  w->plattform = this;
  w->label = o.label;
  w->fenster = o.fenster;
  w->view = view;
  w->platz = o.platz;
  GtkWidget* widget = GTK_WIDGET(view);
  gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_POINTER_MOTION_MASK);
  g_signal_connect(view, "button-press-event", G_CALLBACK(Rueckrufe::webview_druck), w.get());
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(Rueckrufe::webview_bewegung), w.get());
  g_signal_connect(view, "decide-policy", G_CALLBACK(Rueckrufe::entscheiden), w.get());
  g_signal_connect(view, "load-changed", G_CALLBACK(Rueckrufe::laden), w.get());
  g_signal_connect(view, "load-failed", G_CALLBACK(Rueckrufe::laden_fehlgeschlagen), w.get());
  g_signal_connect(view, "user-message-received", G_CALLBACK(Rueckrufe::nachricht), w.get());
  gtk_overlay_add_overlay(GTK_OVERLAY(f->ebene), widget);
  gtk_widget_show(widget);
  webviews_[o.label] = std::move(w);
  webkit_web_view_load_uri(view, o.adresse.empty() ? "about:blank" : o.adresse.c_str());
  return {};
}

void LinuxPlattform::webview_laden(const std::string& label, const std::string& adresse) {
  if (auto* w = webview_suchen(label)) webkit_web_view_load_uri(w->view, adresse.c_str());
}

std::optional<std::string> LinuxPlattform::webview_adresse(const std::string& label) const {
  auto* w = webview_suchen(label);
  if (!w) return std::nullopt;
  const char* adresse = webkit_web_view_get_uri(w->view);
  return std::string(adresse ? adresse : "");
}

std::optional<std::string> LinuxPlattform::fenster_der_webview(const std::string& label) const {
  auto* w = webview_suchen(label);
  if (!w) return std::nullopt;
  return w->fenster;
}

void LinuxPlattform::webview_platz_setzen(const std::string& label, const std::optional<Rechteck>& platz) {
  auto* w = webview_suchen(label);
  if (!w) return;
  w->platz = platz;
  gtk_widget_queue_resize(GTK_WIDGET(w->view));
}

void LinuxPlattform::webview_sichtbar(const std::string& label, bool sichtbar) {
  if (auto* w = webview_suchen(label)) gtk_widget_set_visible(GTK_WIDGET(w->view), sichtbar);
}

void LinuxPlattform::webview_fokussieren(const std::string& label) {
  if (auto* w = webview_suchen(label)) gtk_widget_grab_focus(GTK_WIDGET(w->view));
}

void LinuxPlattform::webview_schliessen(const std::string& label) {
  auto* w = webview_suchen(label);
  if (!w) return;
  GtkWidget* widget = GTK_WIDGET(w->view);
  webviews_.erase(label);
  gtk_widget_destroy(widget);
}

void LinuxPlattform::skript_ausfuehren(const std::string& label, const std::string& skript,
                                       std::function<void(PErgebnis<std::string>)> fertig) {
  auto* w = webview_suchen(label);
  if (!w) {
    if (fertig) fertig(fehlschlag(Fehler{"webkit_web_view_evaluate_javascript: keine Webview " + label}));
    return;
  }
  using Fertig = std::function<void(PErgebnis<std::string>)>;
  webkit_web_view_evaluate_javascript(
      w->view, skript.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* quelle, GAsyncResult* ergebnis, gpointer daten) {
        std::unique_ptr<Fertig> fertig_fn(static_cast<Fertig*>(daten));
        GError* fehler = nullptr;
        JSCValue* wert = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(quelle), ergebnis, &fehler);
        if (!wert) {
          std::string text = std::string("webkit_web_view_evaluate_javascript: ") + (fehler ? fehler->message : "?");
          if (fehler) g_error_free(fehler);
          if (*fertig_fn) (*fertig_fn)(fehlschlag(Fehler{text}));
          return;
        }
        gchar* json = jsc_value_is_undefined(wert) ? nullptr : jsc_value_to_json(wert, 0);
        std::string text = json ? json : "null";
        g_free(json);
        g_object_unref(wert);
        if (*fertig_fn) (*fertig_fn)(std::move(text));
      },
      new Fertig(std::move(fertig)));
}

void LinuxPlattform::schnappschuss(const std::string& label, const std::filesystem::path& ziel,
                                   std::function<void(PErgebnis<void>)> fertig) {
  auto* w = webview_suchen(label);
  if (!w) {
    fertig(fehlschlag(Fehler{"webkit_web_view_get_snapshot: keine Webview " + label}));
    return;
  }
  struct Daten {
    std::filesystem::path ziel;
    std::function<void(PErgebnis<void>)> fertig;
  };
  webkit_web_view_get_snapshot(
      w->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      [](GObject* quelle, GAsyncResult* ergebnis, gpointer roh) {
        std::unique_ptr<Daten> d(static_cast<Daten*>(roh));
        GError* fehler = nullptr;
        cairo_surface_t* bild = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(quelle), ergebnis, &fehler);
        if (!bild) {
          std::string text = std::string("webkit_web_view_get_snapshot: ") + (fehler ? fehler->message : "?");
          if (fehler) g_error_free(fehler);
          d->fertig(fehlschlag(Fehler{text}));
          return;
        }
        const auto status = cairo_surface_write_to_png(bild, d->ziel.c_str());
        cairo_surface_destroy(bild);
        if (status != CAIRO_STATUS_SUCCESS)
          d->fertig(fehlschlag(Fehler{std::string("cairo_surface_write_to_png: ") + cairo_status_to_string(status)}));
        else
          d->fertig({});
      },
      new Daten{ziel, std::move(fertig)});
}

void LinuxPlattform::ladeereignisse_setzen(std::function<void(const Ladeereignis&)> handler) {
  ladehandler_ = std::move(handler);
}

void LinuxPlattform::navigationsfilter_setzen(Navigationsfilter filter) { filter_ = std::move(filter); }

void LinuxPlattform::downloads_setzen(std::function<void(Download)> handler) {
  downloadhandler_ = std::move(handler);
}

std::optional<std::filesystem::path> LinuxPlattform::download_ordner() const {
  const char* ordner = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (!ordner || *ordner != '/') ordner = g_get_home_dir();
  if (!ordner || *ordner != '/') return std::nullopt;
  return std::filesystem::path(ordner);
}

GtkWindow* LinuxPlattform::gtk_fenster(const std::string& label) const {
  auto* f = fenster_suchen(label);
  return f ? GTK_WINDOW(f->fenster) : nullptr;
}

void LinuxPlattform::befehle_setzen(Befehlshandler handler) { befehle_ = std::move(handler); }

void LinuxPlattform::blockierend(std::function<void()> arbeit) {
  if (!pool_.einreihen(std::move(arbeit))) return;
}

// --- Message boxes ------------------------------------------------------------------------

namespace {

void dialog_zeigen(GtkWindow* besitzer, const std::string& titel, const std::string& text, bool fehler) {
  GtkWidget* dialog = gtk_message_dialog_new(besitzer, GTK_DIALOG_MODAL, fehler ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO,
                                             GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), titel.c_str());
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_present(GTK_WINDOW(dialog));
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

}  // namespace

void LinuxPlattform::meldung_zeigen(const std::optional<std::string>& besitzer, const std::string& titel,
                                    const std::string& text, bool fehler) {
  auto zeigen = [this, besitzer, titel, text, fehler] {
    Fenster* f = besitzer ? fenster_suchen(*besitzer) : nullptr;
    dialog_zeigen(f ? GTK_WINDOW(f->fenster) : nullptr, titel, text, fehler);
    return true;
  };
  if (ist_hauptthread()) {
    zeigen();
    return;
  }
  // From another thread: the main thread shows it; once the loop has ended, a process of its own.
  if (!fragen(*this, zeigen)) meldung_in_eigenem_prozess(titel, text, fehler);
}

std::optional<int> meldungsprozess(int argc, char** argv) {
  if (argc < 5 || std::string_view(argv[1]) != MELDUNG_ARGUMENT) return std::nullopt;
  const bool fehler = std::string_view(argv[2]) == "fehler";
  const std::string titel = argv[3], text = argv[4];
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) {
    const std::string aus = meldung_als_text(titel, text);
    if (::write(STDERR_FILENO, aus.data(), aus.size()) < 0) return 1;
    return 0;
  }
  dialog_zeigen(nullptr, titel, text, fehler);
  return 0;
}

}  // namespace quorva::plattform
