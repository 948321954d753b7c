// The webviews of the Linux backend: WebKitWebViews stacked in their window's overlay.
#include <algorithm>

#include "konfiguration/zugriff.hpp"
#include "plattform/absturzseite.hpp"
#include "plattform/linux/intern.hpp"
#include "plattform/sprachen.hpp"

namespace quorva::plattform {

namespace {

constexpr const char* LABEL_SCHLUESSEL = "quorva-label";

GdkRGBA gdk_farbe(const Farbe& f) { return {f.rot / 255.0, f.gruen / 255.0, f.blau / 255.0, f.alpha / 255.0}; }

// Each switch by its identifier in the engine's list of all features; unknown ones are skipped.
void schalter_anwenden(WebKitSettings* einstellungen, const std::vector<std::pair<std::string, bool>>& schalter) {
  if (schalter.empty()) return;
  WebKitFeatureList* liste = webkit_settings_get_all_features();
  for (gsize i = 0, n = webkit_feature_list_get_length(liste); i < n; ++i) {
    WebKitFeature* funktion = webkit_feature_list_get(liste, i);
    const char* kennung = webkit_feature_get_identifier(funktion);
    for (const auto& [name, an] : schalter)
      if (kennung && name == kennung) webkit_settings_set_feature_enabled(einstellungen, funktion, an);
  }
  webkit_feature_list_unref(liste);
}

bool ist_http(std::string_view adresse) { return hat_schema(adresse, "http:") || hat_schema(adresse, "https:"); }

// The schemes whose main-frame documents reach the response stage or the commit (about:); the
// javascript: scheme runs in the page and asks nothing.
bool selbst_geladen(std::string_view adresse) {
  for (std::string_view schema : {"http:", "https:", "blob:", "data:", "about:", "quorva:", "javascript:"})
    if (hat_schema(adresse, schema)) return true;
  return false;
}

void frist_beenden(LinuxPlattform::Webview* w) {
  if (w->frist) g_source_remove(w->frist);
  w->frist = 0;
}

gboolean frist_abgelaufen(gpointer daten) {
  auto* w = static_cast<LinuxPlattform::Webview*>(daten);
  w->frist = 0;
  if (!w->tot) {
    // Stopping it fails the load as cancelled; that failure is reported as the time-out.
    w->abgelaufen = true;
    webkit_web_view_stop_loading(w->view);
  }
  return G_SOURCE_REMOVE;
}

// `frist_ms`: the platform's load limit (Linuxoptionen::ladefrist_ms).
void frist_beginnen(LinuxPlattform::Webview* w, unsigned frist_ms) {
  frist_beenden(w);
  w->frist = g_timeout_add(frist_ms, frist_abgelaufen, w);
}

// Show before hide. Measured on WebKitGTK 2.50.6 under Xvfb (GUI test of the backend, the
// screen sampled as fast as the loop allows, a picture kept at each change): a view shown for
// the first time since its page loaded, and a view moved into sight from beyond the window's
// edge, left the window blank for a third of a second and more when the old view was hidden at
// once: their web process draws the first frame only once the view is in sight, and until then
// the view draws nothing, so the window's own background showed. What removed the blank frame:
// the views the shell hides or closes meanwhile stay in sight until the new view's page has run
// two animation frames (the first of them drawn and handed over) and the window has drawn three
// frames after that (with the page's frames alone, four tests in parallel still caught a blank
// frame now and then: the drawn frame comes to this process on its own way); with that, the
// samples went from the old page straight to the new one, 0.6 to 1 s later on the loaded test
// machine. The
// new view is also stacked below its siblings while it waits (not needed in that test, as an
// empty view is see-through, but a view that paints a background of its own first must not
// cover the old page). The wait is bounded, for a page whose process is stuck.
constexpr guint BILDFRIST_MS = 2500;
constexpr int BILDTAKTE = 3;
constexpr const char* BILDWELT = "quorva-bild";  // an isolated world: the page cannot see or stop it
constexpr const char* BILDSKRIPT =
    "return new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => r(true))));";

// Whether the view's rectangle lies (partly) in its window's visible area.
bool im_blick(const LinuxPlattform::Fenster& f, const std::optional<Rechteck>& platz) {
  if (!platz) return true;
  const std::int64_t breite = gtk_widget_get_allocated_width(f.ebene);
  const std::int64_t hoehe = gtk_widget_get_allocated_height(f.ebene);
  const std::int64_t x = platz->x, y = platz->y;
  return platz->breite > 0 && platz->hoehe > 0 && x < breite && y < hoehe && x + platz->breite > 0 &&
         y + platz->hoehe > 0;
}

int kinderzahl(WebKitWebView* view) {
  int n = 0;
  gtk_container_forall(GTK_CONTAINER(view), [](GtkWidget*, gpointer d) { ++*static_cast<int*>(d); }, &n);
  return n;
}

// Whether the engine's own script dialog (a leave prompt, an alert) is open in the view. Checked
// in a GUI test: WebKitGTK draws it as a child widget of the view, there from the script-dialog
// signal until the dialog is answered; while it is open the page's process is held, so the
// page draws no frame.
bool dialog_offen(LinuxPlattform::Webview* w) {
  if (!w->dialogkinder) return false;
  if (kinderzahl(w->view) > *w->dialogkinder) return true;
  w->dialogkinder.reset();
  return false;
}

}  // namespace

bool hat_schema(std::string_view adresse, std::string_view schema) {
  return adresse.size() >= schema.size() && g_ascii_strncasecmp(adresse.data(), schema.data(), schema.size()) == 0;
}

void Rueckrufe::bild_beenden(LinuxPlattform::Webview* w) {
  if (w->bildfrist) g_source_remove(w->bildfrist);
  w->bildfrist = 0;
  if (w->bildtakt) gtk_widget_remove_tick_callback(GTK_WIDGET(w->view), w->bildtakt);
  w->bildtakt = 0;
  if (w->bildabfrage) {
    g_cancellable_cancel(w->bildabfrage);
    g_object_unref(w->bildabfrage);
    w->bildabfrage = nullptr;
  }
  w->wartet = false;
}

void Rueckrufe::bild_abwarten(LinuxPlattform::Webview* w) {
  auto* f = w->plattform->fenster_suchen(w->fenster);
  // An unmapped window shows nothing, and its views draw nothing until it is mapped.
  if (!f || !gtk_widget_get_mapped(f->fenster)) return;
  // A page held by its open dialog draws nothing until the dialog is answered: the view, with
  // the dialog over it, is shown at once.
  if (dialog_offen(w)) return;
  bild_beenden(w);
  w->wartet = true;
  gtk_overlay_reorder_overlay(GTK_OVERLAY(f->ebene), GTK_WIDGET(w->view), 0);
  w->bildabfrage = g_cancellable_new();
  struct Abfrage {
    LinuxPlattform* plattform;
    std::string label;
    GCancellable* abfrage;
  };
  webkit_web_view_call_async_javascript_function(
      w->view, BILDSKRIPT, -1, nullptr, BILDWELT, nullptr, w->bildabfrage,
      [](GObject* quelle, GAsyncResult* ergebnis, gpointer roh) {
        std::unique_ptr<Abfrage> a(static_cast<Abfrage*>(roh));
        GError* fehler = nullptr;
        JSCValue* wert = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(quelle), ergebnis, &fehler);
        if (wert) g_object_unref(wert);
        const bool abgebrochen = fehler && g_error_matches(fehler, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (fehler) g_error_free(fehler);
        // Cancelled: the wait was ended or the view is gone (maybe the platform with it).
        if (abgebrochen || g_cancellable_is_cancelled(a->abfrage)) {
          g_object_unref(a->abfrage);
          return;
        }
        g_object_unref(a->abfrage);
        // A failed query (a page that could not run it) ends the wait as well.
        auto* v = a->plattform->webview_suchen(a->label);
        if (!v || !v->wartet || v->bildtakt) return;
        // The frame the page drew reaches this process on its own way: a few frames of the
        // window more before the views above it go.
        v->bildtakte = BILDTAKTE;
        v->bildtakt = gtk_widget_add_tick_callback(
            GTK_WIDGET(v->view),
            [](GtkWidget*, GdkFrameClock*, gpointer d) -> gboolean {
              auto* x = static_cast<LinuxPlattform::Webview*>(d);
              if (--x->bildtakte > 0) return G_SOURCE_CONTINUE;
              x->bildtakt = 0;  // removed by returning
              const std::string fenster = x->fenster;
              bild_beenden(x);
              aufdecken(*x->plattform, fenster);
              return G_SOURCE_REMOVE;
            },
            v, nullptr);
      },
      new Abfrage{w->plattform, w->label, G_CANCELLABLE(g_object_ref(w->bildabfrage))});
  w->bildfrist = g_timeout_add(BILDFRIST_MS, [](gpointer daten) -> gboolean {
    auto* v = static_cast<LinuxPlattform::Webview*>(daten);
    v->bildfrist = 0;
    const std::string fenster = v->fenster;
    bild_beenden(v);
    aufdecken(*v->plattform, fenster);
    return G_SOURCE_REMOVE;
  }, w);
}

// Once no view of the window waits for its first frame, the views kept in sight for it go.
void Rueckrufe::aufdecken(LinuxPlattform& p, const std::string& fenster) {
  auto* f = p.fenster_suchen(fenster);
  if (!f) return;
  for (const auto& [label, w] : p.webviews_)
    if (w->fenster == fenster && w->wartet) return;
  for (const auto& [label, w] : p.webviews_)
    if (w->fenster == fenster && std::exchange(w->spaeter_verbergen, false))
      gtk_widget_set_visible(GTK_WIDGET(w->view), FALSE);
  for (GtkWidget* widget : std::exchange(f->spaeter_schliessen, {})) {
    gtk_widget_destroy(widget);
    g_object_unref(widget);
  }
}

std::string webview_label_von(WebKitWebView* view) {
  const auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(view), LABEL_SCHLUESSEL));
  return label ? label : "";
}

void webview_label_setzen(WebKitWebView* view, const std::string& label) {
  g_object_set_data_full(G_OBJECT(view), LABEL_SCHLUESSEL, g_strdup(label.c_str()), g_free);
}

// The engine's own widgets inside a view. Measured on WebKitGTK 2.50.6 with GTK 3 (GUI test of
// the backend, a bare view): a new view holds one internal child, a GtkTextView that its key
// bindings are read from, which gtk_container_forall lists and gtk_container_foreach does not.
// The view never takes it out again: once the view is destroyed and finalised the child lives
// on, still parented, with the one reference the view took as its parent, and with it its
// input-method context, styles and signal handlers: about 11 KB of heap for every closed tab or
// window (heaptrack over 200 tab cycles of the shell), which the shell grew by for good.
// So the view's internal children are noted (with a reference of ours) when it is made, and
// taken out of it when it is destroyed; a child the engine has let go itself is only let go.
namespace {

std::vector<GtkWidget*> innere_merken(WebKitWebView* view) {
  std::vector<GtkWidget*> alle, sichtbar;
  const auto sammeln = [](GtkWidget* kind, gpointer liste) { static_cast<std::vector<GtkWidget*>*>(liste)->push_back(kind); };
  gtk_container_forall(GTK_CONTAINER(view), sammeln, &alle);
  gtk_container_foreach(GTK_CONTAINER(view), sammeln, &sichtbar);
  std::vector<GtkWidget*> innere;
  for (GtkWidget* kind : alle)
    if (std::find(sichtbar.begin(), sichtbar.end(), kind) == sichtbar.end())
      innere.push_back(GTK_WIDGET(g_object_ref(kind)));
  return innere;
}

void innere_freigeben(LinuxPlattform::Webview* w) {
  for (GtkWidget* kind : std::exchange(w->innere, {})) {
    if (gtk_widget_get_parent(kind) == GTK_WIDGET(w->view)) gtk_widget_unparent(kind);
    g_object_unref(kind);
  }
}

}  // namespace

// --- Signal handlers ----------------------------------------------------------------------

void Rueckrufe::webview_zerstoert(GtkWidget*, gpointer daten) {
  auto* w = static_cast<LinuxPlattform::Webview*>(daten);
  innere_freigeben(w);
  frist_beenden(w);
  const bool wartete = w->wartet;
  bild_beenden(w);
  if (w->tot) return;
  w->plattform->webview_entfernen(w);
  if (wartete) aufdecken(*w->plattform, w->fenster);
}

void Rueckrufe::webview_freigeben(gpointer daten, GObject*) { delete static_cast<LinuxPlattform::Webview*>(daten); }

// The stages at which a main-frame navigation can be judged, as measured on WebKitGTK 2.50.6
// (GUI test of the backend):
//  - The response of a main frame's main resource is the one stage that tells the main frame
//    apart; http(s), blob: and quorva: documents reach it. about:blank, about:blank?x and other
//    about: addresses get an action-stage decision only (the main frame's and an iframe's alike,
//    the srcdoc document's too), javascript: gets no decision at all (it runs in the page), and
//    WebKit does not load a top-level data: document itself.
//  - A server redirect gets an action-stage decision of its own, marked as a redirect, and no
//    response stage when its target is not http(s) (a redirect to quorva://lokal/ then fails in
//    WebKit with an empty error domain): redirects are judged at the action stage.
//  - A page's navigation to a file: address is refused by WebKit itself before any decision;
//    mailto:, tel: and unknown schemes get an action-stage decision only. The refused file:
//    navigation reaches no hook at all (GUI test of the backend): no decision of either stage,
//    no resource load begins (the extension's send-request comes only for one), no load event
//    and no load failure; the shell never hears of it and cannot log it.
//  - So an about: document is judged when the main frame commits it (load-changed reports the
//    main frame only); a refused one is left at once for the document before it.
//  - A form POST to another origin has sent its body when the response stage comes: the
//    web-process extension stops such a form in send-request, before anything is sent.
gboolean Rueckrufe::entscheiden(WebKitWebView* view, WebKitPolicyDecision* entscheidung, WebKitPolicyDecisionType art,
                                gpointer daten) {
  auto* w = static_cast<LinuxPlattform::Webview*>(daten);
  const auto& filter = w->plattform->filter_;
  if (art == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* aktion =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(entscheidung));
    const char* roh = webkit_uri_request_get_uri(webkit_navigation_action_get_request(aktion));
    const std::string ziel = roh ? roh : "";
    const bool umleitung = webkit_navigation_action_is_redirect(aktion);
    // The http(s) address of the one navigation asked since the last load event (of any
    // frame): a main-frame load that starts right after it as about:blank is the engine's
    // stand-in for a refused port (see laden). After more than one, none is known.
    if (!umleitung) w->angefragt = w->gefragt++ == 0 && ist_http(ziel) ? ziel : "";
    // An http(s) navigation, a server redirect's too, is judged now, before anything is sent:
    // one that the filter would not let go ahead is held by the web-process extension if it is
    // the main frame's (only the extension tells the frames apart). The message reaches the
    // page's process before this decision does (both go the same way, in order), and the
    // extension stops that frame's request in send-request and reports it back (bruecke.cpp).
    // Measured with the real program (GUI test of navigation): a link and a redirect to another
    // origin reach the user's default handler while that origin receives no request, also when
    // it never answers; an iframe of another origin still loads.
    if (filter && !w->tot && ist_http(ziel)) {
      Navigation vorab{w->label, ziel, umleitung ? w->nummer : w->nummer + 1, umleitung};
      vorab.vorab = true;
      if (!filter(vorab))
        webkit_web_view_send_message_to_page(
            view, webkit_user_message_new(NACHRICHT_ANHALTEN, g_variant_new("(s)", ziel.c_str())), nullptr, nullptr,
            nullptr);
    }
    // A scheme registered with the context (schema_registrieren) is loaded by the engine too
    // and reaches the response stage. Judged here, a frame's navigation to it would reach the
    // main frame's filter (this stage cannot tell the frames apart).
    const auto doppelpunkt = ziel.find(':');
    gchar* schema = doppelpunkt == std::string::npos ? nullptr : g_ascii_strdown(ziel.c_str(), static_cast<gssize>(doppelpunkt));
    const bool registriert = schema && w->plattform->schemata_.contains(schema);
    g_free(schema);
    // Addresses the engine cannot load itself (mailto:, tel:, file: from a page, the frame
    // script's action scheme, any unknown scheme) reach no later stage: judged now.
    if ((!umleitung && (selbst_geladen(ziel) || registriert)) || !filter) return FALSE;
    if (w->tot) {
      webkit_policy_decision_ignore(entscheidung);
      return TRUE;
    }
    if (filter(Navigation{w->label, ziel, umleitung ? w->nummer : w->nummer + 1, umleitung})) return FALSE;
    webkit_policy_decision_ignore(entscheidung);
    return TRUE;
  }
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
  // The server has begun its answer (its headers and the first bytes of the body are here); the
  // rest may follow much later. A response that commits nothing (a download) counts as well.
  frist_beenden(w);
  if (w->tot) {
    webkit_policy_decision_ignore(entscheidung);
    return TRUE;
  }
  if (!filter) return FALSE;
  const char* adresse = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(antwort));
  if (filter(Navigation{w->label, adresse ? adresse : "", w->nummer, false})) return FALSE;
  webkit_policy_decision_ignore(entscheidung);
  return TRUE;
}

namespace {

// A committed document that is refused: the view goes back to the document before it.
void zuruecknehmen(LinuxPlattform::Webview* w) {
  if (webkit_web_view_can_go_back(w->view)) {
    webkit_web_view_go_back(w->view);
  } else if (!w->zuletzt.empty()) {
    webkit_web_view_load_uri(w->view, w->zuletzt.c_str());
  }
}

}  // namespace

void Rueckrufe::laden(WebKitWebView* view, WebKitLoadEvent ereignis, gpointer daten) {
  auto* w = static_cast<LinuxPlattform::Webview*>(daten);
  if (w->tot) return;
  auto& p = *w->plattform;
  const char* uri = webkit_web_view_get_uri(view);
  const std::string adresse = uri ? uri : "";
  Ladeereignis e;
    e.webview = w->label;
    e.art = Ladeereignisart::gestartet;
    e.adresse = adresse;
  switch (ereignis) {
    case WEBKIT_LOAD_STARTED:
      ++w->nummer;
      // The navigation this load is for, when it was the one asked since the last load event
      // (see entscheiden; the view's address names the old document here).
      w->erwartet = ist_http(w->angefragt) ? w->angefragt : "";
      w->angefragt.clear();
      w->gefragt = 0;
      w->gescheitert = false;
      w->abgelaufen = false;
      frist_beginnen(w, p.optionen_.ladefrist_ms);
      break;
    case WEBKIT_LOAD_REDIRECTED:
      // A server redirect is an answer; the limit starts again for the server it names.
      frist_beginnen(w, p.optionen_.ladefrist_ms);
      return;
    case WEBKIT_LOAD_COMMITTED:
      frist_beenden(w);
      e.art = Ladeereignisart::uebernommen;
      // The empty document the engine commits in place of a request the extension stopped
      // (measured: about:blank) is left at once, and nobody hears of it.
      if (std::exchange(w->angehalten, false) && adresse.starts_with("about:")) {
        zuruecknehmen(w);
        return;
      }
      // A main-frame load of a port the engine refuses (127.0.0.1:9, the discard port) reports
      // no failure. Measured on WebKitGTK 2.50.6 (GUI test of load errors): the action stage
      // names the http address, the load starts (the view still naming about:blank, as for any
      // first load after about:blank) and commits and finishes as about:blank. It is reported
      // as the failure the engine names for it elsewhere, for the address asked, and the blank
      // document is not judged.
      if (adresse.starts_with("about:") && ist_http(w->erwartet)) {
        w->gescheitert = true;
        Ladeereignis f = e;
        f.art = Ladeereignisart::fehlgeschlagen;
        f.adresse = std::exchange(w->erwartet, "");
        f.nummer = w->nummer;
        f.erfolg = false;
        f.fehlerbereich = g_quark_to_string(WEBKIT_POLICY_ERROR);
        f.fehlercode = WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT;
        if (p.ladehandler_) p.ladehandler_(f);
        return;
      }
      w->erwartet.clear();
      // An about: document reaches no response stage: it is judged now, and a refused one is
      // left for the document before it.
      if (adresse.starts_with("about:") && p.filter_ &&
          !p.filter_(Navigation{w->label, adresse, w->nummer, false})) {
        zuruecknehmen(w);
        return;
      }
      w->zuletzt = adresse;
      break;
    case WEBKIT_LOAD_FINISHED:
      frist_beenden(w);
      w->angehalten = false;
      w->erwartet.clear();
      w->angefragt.clear();
      w->gefragt = 0;
      e.art = Ladeereignisart::abgeschlossen;
      e.erfolg = !w->gescheitert;
      if (WebKitWebResource* haupt = webkit_web_view_get_main_resource(view))
        if (WebKitURIResponse* r = webkit_web_resource_get_response(haupt))
          e.http_status = static_cast<int>(webkit_uri_response_get_status_code(r));
      break;
    default: return;
  }
  e.nummer = w->nummer;
  if (p.ladehandler_) p.ladehandler_(e);
}

// Measured on WebKitGTK 2.50.6: a load started from here while WebKit goes on to show its own
// error page (the handler answering FALSE) is lost, the view then shows WebKit's page; with
// TRUE WebKit shows nothing of its own and a load started now or later proceeds. So the
// engine's error page is never shown: the shell shows its own.
gboolean Rueckrufe::laden_fehlgeschlagen(WebKitWebView*, WebKitLoadEvent, gchar* adresse, GError* fehler,
                                         gpointer daten) {
  auto* w = static_cast<LinuxPlattform::Webview*>(daten);
  if (w->tot) return TRUE;
  w->gescheitert = true;
  w->angehalten = false;
  frist_beenden(w);
  const bool abgelaufen = std::exchange(w->abgelaufen, false);
  if (!w->plattform->ladehandler_) return TRUE;
  Ladeereignis e;
    e.webview = w->label;
    e.art = Ladeereignisart::fehlgeschlagen;
    e.adresse = adresse ? adresse : "";
  e.nummer = w->nummer;
  e.erfolg = false;
  if (abgelaufen) {
    e.fehlerbereich = g_quark_to_string(G_IO_ERROR);
    e.fehlercode = G_IO_ERROR_TIMED_OUT;
  } else if (fehler) {
    const char* bereich = g_quark_to_string(fehler->domain);
    e.fehlerbereich = bereich ? bereich : "";
    e.fehlercode = fehler->code;
  }
  w->plattform->ladehandler_(e);
  return TRUE;
}

// Reported once the data manager's TLS policy is "fail" (set for the context); the failure of
// the load itself follows with the TLS error domain.
gboolean Rueckrufe::tls_fehler(WebKitWebView*, gchar* adresse, GTlsCertificate*, GTlsCertificateFlags flaggen,
                               gpointer daten) {
  auto* w = static_cast<LinuxPlattform::Webview*>(daten);
  if (w->tot || !w->plattform->ladehandler_) return FALSE;
  Ladeereignis e;
    e.webview = w->label;
    e.art = Ladeereignisart::zertifikat;
    e.adresse = adresse ? adresse : "";
  e.nummer = w->nummer;
  e.erfolg = false;
  e.tls_flaggen = static_cast<std::uint32_t>(flaggen);
  w->plattform->ladehandler_(e);
  return FALSE;
}

void Rueckrufe::titel(GObject* view, GParamSpec*, gpointer daten) {
  auto* w = static_cast<LinuxPlattform::Webview*>(daten);
  if (w->tot || !w->plattform->titelhandler_) return;
  const char* titel = webkit_web_view_get_title(WEBKIT_WEB_VIEW(view));
  w->plattform->titelhandler_({w->label, titel ? titel : ""});
}

// Measured on WebKitGTK 2.50.6: window.open of any address, also of a scheme nobody registered,
// reaches `create`; webkit_navigation_action_is_user_gesture is true for a trusted click and a
// key press, false for a timer, and true for script run by webkit_web_view_evaluate_javascript.
// A view related to the opener runs the opener's user scripts in its documents even when it was
// built with an empty content manager and settings of its own (GUI test of the backend): the
// new window's view is therefore not related; it loads the requested address itself, and the
// page's window.open returns null.
// The page's request for a window (or an action address), handed to the shell's handler.
void Rueckrufe::fenster_anfragen(LinuxPlattform::Webview* w, const std::string& adresse, bool geste, bool hauptrahmen) {
  if (w->tot || !w->plattform->fensteranfragen_) return;
  auto& p = *w->plattform;
  bool geoeffnet = false;
  Fensteranfrage anfrage{w->label, adresse, geste, hauptrahmen, {}};
  anfrage.oeffnen = [&](const Fensteroptionen& fo, const Webviewoptionen& wo) -> PErgebnis<void> {
    if (geoeffnet) return fehlschlag(Fehler{"webkit_web_view_new: schon geöffnet"});
    if (auto f = p.fenster_erstellen(fo); !f) return f;
    Webviewoptionen o = wo;
    o.fenster = fo.label;
    o.adresse = anfrage.adresse;
    if (auto erstellt = p.webview_erstellen(o); !erstellt) {
      p.fenster_schliessen(fo.label);
      return erstellt;
    }
    geoeffnet = true;
    return p.fenster_zeigen(fo.label);
  };
  p.fensteranfragen_(anfrage);
}

GtkWidget* Rueckrufe::erstellen(WebKitWebView*, WebKitNavigationAction* aktion, gpointer daten) {
  auto* w = static_cast<LinuxPlattform::Webview*>(daten);
  if (w->tot || !w->plattform->fensteranfragen_) return nullptr;
  const char* roh = webkit_uri_request_get_uri(webkit_navigation_action_get_request(aktion));
  const std::string ziel = roh ? roh : "";
  // The main frame's window.open marks an action address just before it opens it (the
  // extension's message comes before this request, the same way and in order); any other
  // frame's comes unmarked. A mark is good for the one request that follows it.
  const bool hauptrahmen = !hat_schema(ziel, "quorva-fenster:") || (!w->marke.empty() && w->marke == ziel);
  w->marke.clear();
  fenster_anfragen(w, ziel, webkit_navigation_action_is_user_gesture(aktion) != FALSE, hauptrahmen);
  return nullptr;
}

// The page's process ended. Measured on WebKitGTK 2.50.6 (GUI test of the real program, the
// process killed with SIGKILL): the view keeps its last picture and the engine shows nothing of
// its own; a new load starts a new process. So the shell is told, and the view shows a page of
// the engine's kind for it under the page's address, whose button loads that address again (a
// reload of such a page loads about:blank, which the navigation filter refuses).
void Rueckrufe::prozess_beendet(WebKitWebView* view, WebKitWebProcessTerminationReason grund, gpointer daten) {
  auto* w = static_cast<LinuxPlattform::Webview*>(daten);
  if (w->tot) return;
  frist_beenden(w);
  w->abgelaufen = false;
  if (w->wartet) {
    // It draws nothing more: the views kept in sight for it go.
    const std::string fenster = w->fenster;
    bild_beenden(w);
    aufdecken(*w->plattform, fenster);
  }
  const char* uri = webkit_web_view_get_uri(view);
  const std::string adresse = uri && *uri ? uri : w->zuletzt;
  const char* name = grund == WEBKIT_WEB_PROCESS_CRASHED                 ? "WEBKIT_WEB_PROCESS_CRASHED"
                     : grund == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT"
                                                                          : "WEBKIT_WEB_PROCESS_TERMINATED_BY_API";
  if (w->plattform->ladehandler_) {
    Ladeereignis e;
    e.webview = w->label;
    e.art = Ladeereignisart::prozess_beendet;
    e.adresse = adresse;
    e.nummer = w->nummer;
    e.erfolg = false;
    e.fehlerbereich = name;
    w->plattform->ladehandler_(e);
    if (w->tot) return;  // closed by the handler
  }
  const auto seite = absturzseite(ui_sprachen(), name);
  const char* unter = adresse.empty() ? "about:blank" : adresse.c_str();
  webkit_web_view_load_alternate_html(view, seite.c_str(), unter, unter);
}

// --- Records ------------------------------------------------------------------------------

LinuxPlattform::Webview* LinuxPlattform::webview_suchen(const std::string& label) const {
  auto it = webviews_.find(label);
  return it == webviews_.end() ? nullptr : it->second;
}

void LinuxPlattform::webview_entfernen(Webview* w) {
  w->tot = true;
  // Its waiting bridge calls end now: a command's late answer is dropped.
  offene_antworten_beenden(*w);
  if (auto it = webviews_.find(w->label); it != webviews_.end() && it->second == w) webviews_.erase(it);
}

// --- Webviews -----------------------------------------------------------------------------

PErgebnis<WebKitWebView*> LinuxPlattform::view_bauen(const Webviewoptionen& o) {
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
  schalter_anwenden(einstellungen, o.schalter);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", kontext_, "user-content-manager",
                                            inhalte, "settings", einstellungen, nullptr));
  g_object_unref(inhalte);
  g_object_unref(einstellungen);
  if (!view) return fehlschlag(Fehler{"webkit_web_view_new fehlgeschlagen"});
  if (o.hintergrund) {
    const GdkRGBA farbe = gdk_farbe(*o.hintergrund);
    webkit_web_view_set_background_color(view, &farbe);
  }
  webview_label_setzen(view, o.label);

  auto* w = new Webview();
  w->plattform = this;
  w->label = o.label;
  w->fenster = o.fenster;
  w->view = view;
  w->innere = innere_merken(view);
  w->platz = o.platz;
  GtkWidget* widget = GTK_WIDGET(view);
  gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_POINTER_MOTION_MASK);
  g_signal_connect(view, "button-press-event", G_CALLBACK(Rueckrufe::webview_druck), w);
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(Rueckrufe::webview_bewegung), w);
  g_signal_connect(view, "button-release-event", G_CALLBACK(Rueckrufe::webview_los), w);
  g_signal_connect(view, "decide-policy", G_CALLBACK(Rueckrufe::entscheiden), w);
  g_signal_connect(view, "load-changed", G_CALLBACK(Rueckrufe::laden), w);
  g_signal_connect(view, "load-failed", G_CALLBACK(Rueckrufe::laden_fehlgeschlagen), w);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(Rueckrufe::tls_fehler), w);
  g_signal_connect(view, "create", G_CALLBACK(Rueckrufe::erstellen), w);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(Rueckrufe::prozess_beendet), w);
  g_signal_connect(view, "notify::title", G_CALLBACK(Rueckrufe::titel), w);
  g_signal_connect(view, "user-message-received", G_CALLBACK(Rueckrufe::nachricht), w);
  g_signal_connect(view, "destroy", G_CALLBACK(Rueckrufe::webview_zerstoert), w);
  // A page that asks (a leave prompt, an alert) while the view waits for its first frame has its
  // process held until it is answered: the view is shown at once, so the prompt can be answered.
  g_signal_connect(view, "script-dialog",
                   G_CALLBACK(+[](WebKitWebView* fragende, WebKitScriptDialog*, gpointer daten) -> gboolean {
                     auto* v = static_cast<LinuxPlattform::Webview*>(daten);
                     if (!v->tot) v->dialogkinder = kinderzahl(fragende);
                     if (!v->tot && v->wartet) {
                       const std::string fenster = v->fenster;
                       Rueckrufe::bild_beenden(v);
                       Rueckrufe::aufdecken(*v->plattform, fenster);
                     }
                     if (!v->tot) Rueckrufe::abfrage_zeigen(v, *v->dialogkinder);
                     return FALSE;
                   }),
                   w);
  // TRUE from "context-menu" shows no menu.
  if (!o.kontextmenue)
    g_signal_connect(view, "context-menu",
                     G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer)
                                    -> gboolean { return TRUE; }),
                     nullptr);
  g_object_weak_ref(G_OBJECT(view), Rueckrufe::webview_freigeben, w);
  gtk_overlay_add_overlay(GTK_OVERLAY(f->ebene), widget);
  gtk_widget_show(widget);
  webviews_[o.label] = w;
  if (o.fokussiert) gtk_widget_grab_focus(widget);
  return view;
}

PErgebnis<void> LinuxPlattform::webview_erstellen(const Webviewoptionen& o) {
  auto view = view_bauen(o);
  if (!view) return fehlschlag(view.fehler());
  webkit_web_view_load_uri(view.wert(), o.adresse.empty() ? "about:blank" : o.adresse.c_str());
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

std::optional<std::string> LinuxPlattform::webview_dokument(const std::string& label) const {
  auto* w = webview_suchen(label);
  if (!w) return std::nullopt;
  return w->zuletzt;
}

std::optional<std::string> LinuxPlattform::fenster_der_webview(const std::string& label) const {
  auto* w = webview_suchen(label);
  if (!w) return std::nullopt;
  return w->fenster;
}

void LinuxPlattform::webview_platz_setzen(const std::string& label, const std::optional<Rechteck>& platz) {
  auto* w = webview_suchen(label);
  if (!w) return;
  auto* f = fenster_suchen(w->fenster);
  const bool sichtbar = gtk_widget_get_visible(GTK_WIDGET(w->view)) && !w->spaeter_verbergen;
  const bool kommt = f && sichtbar && !im_blick(*f, w->platz) && im_blick(*f, platz);
  w->platz = platz;
  gtk_widget_queue_resize(GTK_WIDGET(w->view));
  if (kommt) Rueckrufe::bild_abwarten(w);
}

void LinuxPlattform::webview_sichtbar(const std::string& label, bool sichtbar) {
  auto* w = webview_suchen(label);
  if (!w) return;
  GtkWidget* widget = GTK_WIDGET(w->view);
  auto* f = fenster_suchen(w->fenster);
  if (sichtbar) {
    const bool kommt = !gtk_widget_get_visible(widget) && f && im_blick(*f, w->platz);
    w->spaeter_verbergen = false;
    gtk_widget_set_visible(widget, TRUE);
    if (kommt) Rueckrufe::bild_abwarten(w);
    return;
  }
  if (w->spaeter_verbergen || !gtk_widget_get_visible(widget)) return;
  const bool wartete = w->wartet;
  Rueckrufe::bild_beenden(w);
  const bool verdeckt_wartende = std::any_of(webviews_.begin(), webviews_.end(), [&](const auto& e) {
    return e.second != w && e.second->fenster == w->fenster && e.second->wartet;
  });
  if (verdeckt_wartende) {
    w->spaeter_verbergen = true;  // above the waiting views: they were stacked below it
    return;
  }
  gtk_widget_set_visible(widget, FALSE);
  if (wartete) Rueckrufe::aufdecken(*this, w->fenster);
}

void LinuxPlattform::webview_fokussieren(const std::string& label) {
  auto* w = webview_suchen(label);
  if (w && !Rueckrufe::fokus_aufschieben(w)) gtk_widget_grab_focus(GTK_WIDGET(w->view));
}

void LinuxPlattform::webview_schliessen(const std::string& label) {
  auto* w = webview_suchen(label);
  if (!w) return;
  GtkWidget* widget = GTK_WIDGET(w->view);
  auto* f = fenster_suchen(w->fenster);
  const bool verdeckt_wartende = f && gtk_widget_get_visible(widget) &&
                                 std::any_of(webviews_.begin(), webviews_.end(), [&](const auto& e) {
                                   return e.second != w && e.second->fenster == w->fenster && e.second->wartet;
                                 });
  if (verdeckt_wartende) {
    // Closed for the shell at once (label free, no more events), but still in sight above the
    // views that replace it until they have drawn.
    frist_beenden(w);
    Rueckrufe::bild_beenden(w);
    webview_entfernen(w);
    webkit_web_view_stop_loading(w->view);
    f->spaeter_schliessen.push_back(GTK_WIDGET(g_object_ref(widget)));
    return;
  }
  // The destroy handler takes the record out of the map.
  gtk_widget_destroy(widget);
}

PErgebnis<void> LinuxPlattform::webview_verlegen(const std::string& label, const std::string& fenster,
                                                 const std::optional<Rechteck>& platz) {
  auto* w = webview_suchen(label);
  if (!w) return fehlschlag(Fehler{"gtk_container_remove: keine Webview " + label});
  auto* ziel = fenster_suchen(fenster);
  if (!ziel) return fehlschlag(Fehler{"gtk_container_add: kein Fenster " + fenster});
  GtkWidget* widget = GTK_WIDGET(w->view);
  if (w->fenster == fenster) {
    webview_platz_setzen(label, platz);
    return {};
  }
  w->platz = platz;
  // Its old window no longer waits for it or keeps it in sight.
  const std::string alt = w->fenster;
  Rueckrufe::bild_beenden(w);
  if (std::exchange(w->spaeter_verbergen, false)) gtk_widget_set_visible(widget, FALSE);
  Rueckrufe::aufdecken(*this, alt);
  // Checked in a GUI test: a live view moved this way keeps its page, its timers, typed input
  // and its bridge, and paints in the new window.
  g_object_ref(widget);
  if (GtkWidget* eltern = gtk_widget_get_parent(widget)) gtk_container_remove(GTK_CONTAINER(eltern), widget);
  w->fenster = fenster;
  gtk_overlay_add_overlay(GTK_OVERLAY(ziel->ebene), widget);
  g_object_unref(widget);
  // Drawn anew in the new window. Seen in a GUI test: a view that kept its size there stayed
  // white (its page drew nothing new), one whose size changed drew its page; so a view that
  // keeps its bounds is first laid out one pixel lower and gets them back from an idle.
  if (platz && platz->hoehe > 1 && gtk_widget_get_mapped(ziel->fenster)) {
    struct Zurueck {
      LinuxPlattform* plattform;
      std::string label;
      Rechteck platz;
    };
    w->platz = Rechteck{platz->x, platz->y, platz->breite, platz->hoehe - 1};
    g_idle_add(
        [](gpointer roh) -> gboolean {
          std::unique_ptr<Zurueck> z(static_cast<Zurueck*>(roh));
          auto* v = z->plattform->webview_suchen(z->label);
          // Not when the layout has placed the view meanwhile.
          if (v && v->platz == Rechteck{z->platz.x, z->platz.y, z->platz.breite, z->platz.hoehe - 1}) {
            v->platz = z->platz;
            gtk_widget_queue_resize(GTK_WIDGET(v->view));
          }
          return G_SOURCE_REMOVE;
        },
        new Zurueck{this, label, *platz});
  }
  if (gtk_widget_get_visible(widget) && im_blick(*ziel, platz)) Rueckrufe::bild_abwarten(w);
  return {};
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

void LinuxPlattform::titelereignisse_setzen(std::function<void(const Titelereignis&)> handler) {
  titelhandler_ = std::move(handler);
}

void LinuxPlattform::navigationsfilter_setzen(Navigationsfilter filter) { filter_ = std::move(filter); }

void LinuxPlattform::neue_fenster_setzen(std::function<void(Fensteranfrage&)> handler) {
  fensteranfragen_ = std::move(handler);
}

}  // namespace quorva::plattform
