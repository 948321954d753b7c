// The shell's web-process extension. In every main frame it defines the invoke function that
// the pages call commands with, and watches the page's drag areas. Each call goes to the shell
// as a user message with the invoke key of this run and the calling document's own address;
// the shell knows the calling webview from the view that receives the message. Frames other
// than the main frame get nothing.

#include <webkit2/webkit-web-extension.h>

#include <string>

namespace {

WebKitWebExtension* erweiterung = nullptr;
std::string schluessel;

constexpr const char* NACHRICHT_AUFRUF = "quorva-aufruf";
constexpr const char* NACHRICHT_ZIEHEN = "quorva-ziehen";
constexpr const char* NACHRICHT_DOKUMENT = "quorva-dokument";

// Runs before any script of the page: binds the native senders into closures that the page
// cannot reach, and defines `window.quorvaAufruf(befehl, argumente)` -> Promise. Each call
// carries the address of the document that runs in this window at call time (while a
// navigation is pending, the frame already names its target). The getters are taken now, so
// that the page cannot replace them.
constexpr const char* EINRICHTEN = R"JS(
(function (senden, ziehen) {
  'use strict';
  const Versprechen = Promise;
  const anwenden = Reflect.apply;
  const dokument = Object.getOwnPropertyDescriptor(window, 'document').get;
  const adresse = Object.getOwnPropertyDescriptor(Document.prototype, 'URL').get;
  const fenster = window;
  const aufruf = function quorvaAufruf(befehl, argumente) {
    const url = anwenden(adresse, anwenden(dokument, fenster, []), []);
    return new Versprechen(function (ok, fehler) {
      senden(String(befehl), argumente === undefined ? null : argumente, ok, fehler, url);
    });
  };
  Object.defineProperty(window, 'quorvaAufruf', { value: aufruf, writable: false, configurable: false });

  // Drag areas: a primary press inside an element marked data-quorva-ziehen moves the window
  // only once the pointer has gone SCHWELLE pixels with the button held, so a click there still
  // reaches the page; a second press of a double click maximises or restores. A press on an
  // operable element inside the area never does either: the elements below, editable content,
  // and what the page's styles keep out of the drag region with `--quorva-ziehen: nein` (the
  // frame script's sheet sets it beside `app-region: no-drag`, which this engine drops).
  const SCHWELLE = 4;
  const BEDIENBAR = 'a,button,input,select,textarea,label,summary,details,iframe,frame,object,embed,' +
    '[role],[tabindex],[contenteditable]';
  const stil = window.getComputedStyle;
  let start = null;
  function ziehbar(ziel) {
    if (!(ziel instanceof Element) || ziel.isContentEditable) return false;
    const bereich = ziel.closest('[data-quorva-ziehen]');
    if (!bereich) return false;
    for (let e = ziel; e && e !== bereich; e = e.parentElement) if (e.matches(BEDIENBAR)) return false;
    return anwenden(stil, fenster, [ziel]).getPropertyValue('--quorva-ziehen').trim() !== 'nein';
  }
  window.addEventListener('mousedown', function (e) {
    start = null;
    if (!e.isTrusted || e.button !== 0 || !ziehbar(e.target)) return;
    if (e.detail === 2) ziehen(true);
    else start = { x: e.screenX, y: e.screenY };
  }, true);
  window.addEventListener('mousemove', function (e) {
    if (!start || !e.isTrusted) return;
    if ((e.buttons & 1) === 0) {
      start = null;
      return;
    }
    if (Math.abs(e.screenX - start.x) < SCHWELLE && Math.abs(e.screenY - start.y) < SCHWELLE) return;
    start = null;
    ziehen(false);
  }, true);
  window.addEventListener('mouseup', function (e) { if (e.button === 0) start = null; }, true);
  window.addEventListener('blur', function () { start = null; }, true);
})
)JS";

// What a native function of one main frame's window remembers: its page.
struct Seite {
  guint64 id;
};

struct Ausstehend {
  JSCValue* ok;
  JSCValue* fehler;
};

WebKitWebPage* seite_von(gpointer daten) {
  return webkit_web_extension_get_page(erweiterung, static_cast<Seite*>(daten)->id);
}

void ablehnen(JSCValue* fehler, const char* text) {
  JSCValue* wert = jsc_value_new_string(jsc_value_get_context(fehler), text);
  g_object_unref(jsc_value_function_call(fehler, JSC_TYPE_VALUE, wert, G_TYPE_NONE));
  g_object_unref(wert);
}

void beantwortet(GObject* quelle, GAsyncResult* ergebnis, gpointer daten) {
  auto* a = static_cast<Ausstehend*>(daten);
  GError* fehler = nullptr;
  WebKitUserMessage* antwort =
      webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(quelle), ergebnis, &fehler);
  GVariant* parameter = antwort ? webkit_user_message_get_parameters(antwort) : nullptr;
  if (parameter && g_variant_is_of_type(parameter, G_VARIANT_TYPE("(bs)"))) {
    gboolean ok = FALSE;
    const char* json = nullptr;
    g_variant_get(parameter, "(b&s)", &ok, &json);
    JSCValue* ziel = ok ? a->ok : a->fehler;
    JSCValue* wert = jsc_value_new_from_json(jsc_value_get_context(ziel), json);
    if (!wert) wert = jsc_value_new_null(jsc_value_get_context(ziel));
    g_object_unref(jsc_value_function_call(ziel, JSC_TYPE_VALUE, wert, G_TYPE_NONE));
    g_object_unref(wert);
  } else {
    ablehnen(a->fehler, fehler ? fehler->message : "keine Antwort");
  }
  if (fehler) g_error_free(fehler);
  if (antwort) g_object_unref(antwort);
  g_object_unref(a->ok);
  g_object_unref(a->fehler);
  delete a;
}

void senden(JSCValue* befehl, JSCValue* argumente, JSCValue* ok, JSCValue* fehler, const char* adresse,
            gpointer daten) {
  WebKitWebPage* seite = seite_von(daten);
  if (!seite) {
    ablehnen(fehler, "nicht erlaubt");
    return;
  }
  gchar* name = jsc_value_to_string(befehl);
  gchar* json = jsc_value_to_json(argumente, 0);
  JSCContext* kontext = jsc_value_get_context(argumente);
  if (!json || jsc_context_get_exception(kontext)) {
    jsc_context_clear_exception(kontext);
    g_free(name);
    g_free(json);
    ablehnen(fehler, "ungültige Argumente");
    return;
  }
  WebKitUserMessage* nachricht = webkit_user_message_new(
      NACHRICHT_AUFRUF, g_variant_new("(ssss)", schluessel.c_str(), name ? name : "", json, adresse ? adresse : ""));
  g_free(name);
  g_free(json);
  auto* a = new Ausstehend{JSC_VALUE(g_object_ref(ok)), JSC_VALUE(g_object_ref(fehler))};
  webkit_web_page_send_message_to_view(seite, nachricht, nullptr, beantwortet, a);
}

void ziehen(gboolean doppelt, gpointer daten) {
  WebKitWebPage* seite = seite_von(daten);
  if (!seite) return;
  WebKitUserMessage* nachricht =
      webkit_user_message_new(NACHRICHT_ZIEHEN, g_variant_new("(sb)", schluessel.c_str(), doppelt));
  webkit_web_page_send_message_to_view(seite, nachricht, nullptr, nullptr, nullptr);
}

void fenster_geleert(WebKitScriptWorld* welt, WebKitWebPage* seite, WebKitFrame* rahmen, gpointer) {
  if (!webkit_frame_is_main_frame(rahmen)) return;
  JSCContext* kontext = webkit_frame_get_js_context_for_script_world(rahmen, welt);
  const guint64 id = webkit_web_page_get_id(seite);
  JSCValue* sender = jsc_value_new_function(kontext, nullptr, G_CALLBACK(senden), new Seite{id},
                                            [](gpointer d) { delete static_cast<Seite*>(d); }, G_TYPE_NONE, 5,
                                            JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE,
                                            G_TYPE_STRING);
  JSCValue* zieher = jsc_value_new_function(kontext, nullptr, G_CALLBACK(ziehen), new Seite{id},
                                            [](gpointer d) { delete static_cast<Seite*>(d); }, G_TYPE_NONE, 1,
                                            G_TYPE_BOOLEAN);
  JSCValue* einrichten = jsc_context_evaluate(kontext, EINRICHTEN, -1);
  JSCValue* ergebnis = jsc_value_function_call(einrichten, JSC_TYPE_VALUE, sender, JSC_TYPE_VALUE, zieher, G_TYPE_NONE);
  if (ergebnis) g_object_unref(ergebnis);
  g_object_unref(einrichten);
  g_object_unref(zieher);
  g_object_unref(sender);
  g_object_unref(kontext);
}

// The main frame's document is ready (document-loaded is the page's, so its main frame's only):
// the shell hears it with the invoke key of this run.
void dokument_geladen(WebKitWebPage* seite, gpointer) {
  WebKitUserMessage* nachricht = webkit_user_message_new(NACHRICHT_DOKUMENT, g_variant_new("(s)", schluessel.c_str()));
  webkit_web_page_send_message_to_view(seite, nachricht, nullptr, nullptr, nullptr);
}

void seite_erstellt(WebKitWebExtension*, WebKitWebPage* seite, gpointer) {
  g_signal_connect(seite, "document-loaded", G_CALLBACK(dokument_geladen), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* ext,
                                                                               GVariant* daten) {
  erweiterung = ext;
  if (daten && g_variant_is_of_type(daten, G_VARIANT_TYPE_STRING)) schluessel = g_variant_get_string(daten, nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(fenster_geleert), nullptr);
  g_signal_connect(ext, "page-created", G_CALLBACK(seite_erstellt), nullptr);
}
