// The webviews of the Linux backend: WebKitWebViews stacked in their window's overlay.
#include "konfiguration/zugriff.hpp"
#include "plattform/linux/intern.hpp"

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

}  // namespace

std::string webview_label_von(WebKitWebView* view) {
  const auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(view), LABEL_SCHLUESSEL));
  return label ? label : "";
}

void webview_label_setzen(WebKitWebView* view, const std::string& label) {
  g_object_set_data_full(G_OBJECT(view), LABEL_SCHLUESSEL, g_strdup(label.c_str()), g_free);
}

// --- Signal handlers ----------------------------------------------------------------------

void Rueckrufe::webview_zerstoert(GtkWidget*, gpointer daten) {
  auto* w = static_cast<LinuxPlattform::Webview*>(daten);
  if (!w->tot) w->plattform->webview_entfernen(w);
}

void Rueckrufe::webview_freigeben(gpointer daten, GObject*) { delete static_cast<LinuxPlattform::Webview*>(daten); }

gboolean Rueckrufe::entscheiden(WebKitWebView*, WebKitPolicyDecision* entscheidung, WebKitPolicyDecisionType art,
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
  if (w->tot) {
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

void Rueckrufe::laden(WebKitWebView* view, WebKitLoadEvent ereignis, gpointer daten) {
  auto* w = static_cast<LinuxPlattform::Webview*>(daten);
  if (w->tot || !w->plattform->ladehandler_) return;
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

gboolean Rueckrufe::laden_fehlgeschlagen(WebKitWebView*, WebKitLoadEvent, gchar* adresse, GError*, gpointer daten) {
  auto* w = static_cast<LinuxPlattform::Webview*>(daten);
  if (!w->tot && w->plattform->ladehandler_)
    w->plattform->ladehandler_({w->label, Ladeereignisart::fehlgeschlagen, adresse ? adresse : ""});
  return FALSE;
}

void Rueckrufe::titel(GObject* view, GParamSpec*, gpointer daten) {
  auto* w = static_cast<LinuxPlattform::Webview*>(daten);
  if (w->tot || !w->plattform->titelhandler_) return;
  const char* titel = webkit_web_view_get_title(WEBKIT_WEB_VIEW(view));
  w->plattform->titelhandler_({w->label, titel ? titel : ""});
}

// --- Records ------------------------------------------------------------------------------

LinuxPlattform::Webview* LinuxPlattform::webview_suchen(const std::string& label) const {
  auto it = webviews_.find(label);
  return it == webviews_.end() ? nullptr : it->second;
}

void LinuxPlattform::webview_entfernen(Webview* w) {
  w->tot = true;
  if (auto it = webviews_.find(w->label); it != webviews_.end() && it->second == w) webviews_.erase(it);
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
  w->platz = o.platz;
  GtkWidget* widget = GTK_WIDGET(view);
  gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_POINTER_MOTION_MASK);
  g_signal_connect(view, "button-press-event", G_CALLBACK(Rueckrufe::webview_druck), w);
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(Rueckrufe::webview_bewegung), w);
  g_signal_connect(view, "decide-policy", G_CALLBACK(Rueckrufe::entscheiden), w);
  g_signal_connect(view, "load-changed", G_CALLBACK(Rueckrufe::laden), w);
  g_signal_connect(view, "load-failed", G_CALLBACK(Rueckrufe::laden_fehlgeschlagen), w);
  g_signal_connect(view, "notify::title", G_CALLBACK(Rueckrufe::titel), w);
  g_signal_connect(view, "user-message-received", G_CALLBACK(Rueckrufe::nachricht), w);
  g_signal_connect(view, "destroy", G_CALLBACK(Rueckrufe::webview_zerstoert), w);
  g_object_weak_ref(G_OBJECT(view), Rueckrufe::webview_freigeben, w);
  gtk_overlay_add_overlay(GTK_OVERLAY(f->ebene), widget);
  gtk_widget_show(widget);
  webviews_[o.label] = w;
  if (o.fokussiert) gtk_widget_grab_focus(widget);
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
  // The destroy handler takes the record out of the map.
  if (auto* w = webview_suchen(label)) gtk_widget_destroy(GTK_WIDGET(w->view));
}

PErgebnis<void> LinuxPlattform::webview_verlegen(const std::string& label, const std::string& fenster,
                                                 const std::optional<Rechteck>& platz) {
  auto* w = webview_suchen(label);
  if (!w) return fehlschlag(Fehler{"gtk_container_remove: keine Webview " + label});
  auto* ziel = fenster_suchen(fenster);
  if (!ziel) return fehlschlag(Fehler{"gtk_container_add: kein Fenster " + fenster});
  GtkWidget* widget = GTK_WIDGET(w->view);
  w->platz = platz;
  if (w->fenster == fenster) {
    gtk_widget_queue_resize(widget);
    return {};
  }
  // Checked in a GUI test: a live view moved this way keeps its page, its timers, typed input
  // and its bridge, and paints in the new window.
  g_object_ref(widget);
  if (GtkWidget* eltern = gtk_widget_get_parent(widget)) gtk_container_remove(GTK_CONTAINER(eltern), widget);
  w->fenster = fenster;
  gtk_overlay_add_overlay(GTK_OVERLAY(ziel->ebene), widget);
  g_object_unref(widget);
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

}  // namespace quorva::plattform
