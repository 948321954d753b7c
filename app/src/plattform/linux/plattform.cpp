// The start of the Linux backend: GTK on X11, the one web context with its data folders, the
// web-process extension, the local pages and extra URI schemes.
#include "plattform/linux/anzeige.hpp"
#include "plattform/linux/intern.hpp"
#include "plattform/schluessel.hpp"

namespace quorva::plattform {

// GTK must have a display before the constructor creates any WebKit object, and the call key is
// made before the platform exists. Either failure therefore returns an error with nothing
// half-built to undo.
PErgebnis<std::unique_ptr<LinuxPlattform>> LinuxPlattform::starten(Linuxoptionen optionen) {
  if (!gtk_anzeige_oeffnen()) return fehlschlag(Fehler{"gtk_init_check: keine X11-Anzeige"});
  anwendungsbild_anwenden();
  auto schluessel = aufrufschluessel();
  if (!schluessel) return fehlschlag(schluessel.fehler());
  return std::unique_ptr<LinuxPlattform>(new LinuxPlattform(std::move(optionen), std::move(schluessel.wert())));
}

// Runs on the thread that called starten, and that thread becomes the main thread that
// ist_hauptthread compares against.
LinuxPlattform::LinuxPlattform(Linuxoptionen optionen, std::string aufrufschluessel)
    : optionen_(std::move(optionen)),
      hauptthread_(std::this_thread::get_id()),
      postfach_(std::make_shared<Postfach>()),
      aufrufschluessel_(std::move(aufrufschluessel)),
      downloads_(std::make_shared<Downloadweiche>()),
      sitzungsende_(std::make_shared<Sitzungsende>()),
      pool_(optionen_.blockierende_threads) {
  postfach_->hauptthread = hauptthread_;
  downloads_->fach = postfach_;
  const auto webdaten = optionen_.datenordner / "webkit";
  WebKitWebsiteDataManager* daten =
      webkit_website_data_manager_new("base-data-directory", (webdaten / "daten").c_str(), "base-cache-directory",
                                      (webdaten / "cache").c_str(), nullptr);
  kontext_ = webkit_web_context_new_with_website_data_manager(daten);
  // Without this call WebKitGTK keeps cookies in memory only, and they would be gone at the next
  // start.
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(daten),
                                               (webdaten / "cookies.sqlite").c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  // A refused server certificate fails the load and is reported (load-failed-with-tls-errors);
  // the user is never asked.
  webkit_website_data_manager_set_tls_errors_policy(daten, WEBKIT_TLS_ERRORS_POLICY_FAIL);
  // The context holds its own reference to the data manager, so only the local one is dropped
  // here.
  g_object_unref(daten);
  webkit_web_context_set_web_extensions_directory(kontext_, optionen_.erweiterungsordner.c_str());
  // Handed over before any view exists, so that every web process started for this context gets
  // the key when its extension initialises.
  webkit_web_context_set_web_extensions_initialization_user_data(kontext_,
                                                                 g_variant_new_string(aufrufschluessel_.c_str()));
  // WebKit keeps the raw pointer to this platform, so the object must stay at one address while
  // requests can arrive.
  webkit_web_context_register_uri_scheme(kontext_, "quorva", &LinuxPlattform::lokal_beantworten, this, nullptr);
  WebKitSecurityManager* sicherheit = webkit_web_context_get_security_manager(kontext_);
  // Pages under the scheme count as a secure context, and https pages may load from it without
  // being blocked as mixed content.
  webkit_security_manager_register_uri_scheme_as_secure(sicherheit, "quorva");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(sicherheit, "quorva");
  downloads_verbinden(kontext_, downloads_);
  farbwahl_ = farbschema_folgen();
}

LinuxPlattform::~LinuxPlattform() {
  // Closed first: closures still waiting are dropped unrun, so none can run against a
  // half-destroyed platform. If laufen already closed the box, this finds it empty and does no
  // harm.
  postfach_->schliessen();
  downloads_->beendet = true;
  downloads_->handler = nullptr;
  // Destroying the windows reports their end while the handlers still stand; records of
  // widgets that WebKit still holds stay, marked dead, until those are disposed.
  std::vector<std::string> labels;
  // The labels are copied because closing a window may change fenster_, which would break a loop
  // running over the map itself.
  for (const auto& [label, f] : fenster_) labels.push_back(label);
  for (const auto& label : labels) fenster_schliessen(label);
  std::vector<Webview*> uebrig;
  for (const auto& [label, w] : webviews_) uebrig.push_back(w);
  for (auto* w : uebrig) gtk_widget_destroy(GTK_WIDGET(w->view));
  fensterhandler_ = nullptr;
  if (kontext_) g_object_unref(kontext_);
  // The loop is only created by laufen, so it is null on a platform that never ran.
  if (schleife_) g_main_loop_unref(schleife_);
}

namespace {

// Shared by the local pages and the registered schemes. The stream takes its own reference to the
// bytes, so the caller still releases its own afterwards.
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
  // The response takes ownership of the header list, which is why it is not released below like
  // the response and the stream.
  webkit_uri_scheme_response_set_http_headers(antwort, kopf);
  webkit_uri_scheme_request_finish_with_response(anfrage, antwort);
  g_object_unref(antwort);
  g_object_unref(strom);
}

// The load ends with an error instead of a response with a 404 status. WebKit copies the error, so
// it is freed here.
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
  // The bytes are wrapped without a copy, and WebKit may read them after this function returns, so
  // the page data must outlive the request.
  GBytes* bytes = g_bytes_new_static(antwort->daten.data(), antwort->daten.size());
  antwort_geben(anfrage, bytes, antwort->inhaltstyp, antwort->kopfzeilen);
  g_bytes_unref(bytes);
}

void LinuxPlattform::schema_registrieren(const std::string& schema, Schemahandler handler) {
  auto& eintrag = schemata_[schema];
  // The handler lives on the heap, so the pointer given to WebKit below stays valid when the map
  // grows or rehashes.
  eintrag = std::make_unique<Schemahandler>(std::move(handler));
  webkit_web_context_register_uri_scheme(
      kontext_, schema.c_str(),
      [](WebKitURISchemeRequest* anfrage, gpointer daten) {
        auto* h = static_cast<Schemahandler*>(daten);
        // The handler may answer after this callback has returned, so the request is kept alive
        // until then. The answer function must be called exactly once: without a call the load
        // stays open and the reference is never released, and a second call would use a reference
        // already given up.
        g_object_ref(anfrage);
        (*h)(webkit_uri_scheme_request_get_uri(anfrage), [anfrage](std::optional<Schemaantwort> a) {
          if (a) {
            // Copied, unlike the local pages: the answer is a parameter that dies when this
            // closure returns, while WebKit may still be reading the stream.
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

}  // namespace quorva::plattform
