// The shell's web-process extension. In every main frame it defines the invoke function that
// the pages call commands with, marks the action addresses the frame opens, and watches the
// page's drag areas; it holds main-frame requests the shell must decide before they are sent.
// Each call goes to the shell as a user message with the invoke key of this run and the calling
// document's own address;
// the shell knows the calling webview from the view that receives the message. Frames other
// than the main frame get nothing.

#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "druck/auftragsgrenzen.hpp"

namespace {

WebKitWebExtension* erweiterung = nullptr;
std::string schluessel;

constexpr const char* NACHRICHT_AUFRUF = "quorva-aufruf";
constexpr const char* NACHRICHT_ZIEHEN = "quorva-ziehen";
constexpr const char* NACHRICHT_DOKUMENT = "quorva-dokument";
constexpr const char* NACHRICHT_ANGEHALTEN = "quorva-angehalten";
constexpr const char* NACHRICHT_ANHALTEN = "quorva-anhalten";
constexpr const char* NACHRICHT_MARKE = "quorva-marke";
constexpr const char* NACHRICHT_FENSTERAKTION = "quorva-fensteraktion";

// The addresses the shell asked to hold, by page id: a main-frame request to one of them is
// stopped before it is sent. At most HALTEN_HOECHSTENS per page (the oldest go first).
std::map<guint64, std::vector<std::string>> zu_halten;
constexpr std::size_t HALTEN_HOECHSTENS = 16;

// Runs before any script of the page: binds the native senders into closures that the page
// cannot reach, and defines `window.quorvaAufruf(befehl, argumente)` -> Promise. Each call
// carries the address of the document that runs in this window at call time (while a
// navigation is pending, the frame already names its target). The getters are taken now, so
// that the page cannot replace them.
// The arguments are a value, or its JSON text in UTF-8 as a Uint8Array: the print bridge hands
// a request so, built without a string of its tens of megabytes. They go to `senden` as that
// text's bytes, a value's made here by the engine's JSON.stringify and TextEncoder (see senden);
// a text longer than `hoechstens` code units (so more bytes) is never encoded, only its length
// is handed on; a value that JSON cannot write hands on null.
constexpr const char* EINRICHTEN = R"JS(
(function (senden, ziehen, markieren, melden, hoechstens) {
  'use strict';
  const Versprechen = Promise;
  const anwenden = Reflect.apply;
  const Json = JSON;
  const schreiben = JSON.stringify;
  const kodierer = new TextEncoder();
  const kodieren = TextEncoder.prototype.encode;
  const istSicht = ArrayBuffer.isView;
  const json_utf8 = function (argumente) {
    try {
      if (anwenden(istSicht, ArrayBuffer, [argumente])) return argumente;
      const text = anwenden(schreiben, Json, [argumente === undefined ? null : argumente]);
      if (typeof text !== 'string') return null;
      return text.length > hoechstens ? text.length : anwenden(kodieren, kodierer, [text]);
    } catch (e) {
      return null;
    }
  };
  const dokument = Object.getOwnPropertyDescriptor(window, 'document').get;
  const adresse = Object.getOwnPropertyDescriptor(Document.prototype, 'URL').get;
  const basis = Object.getOwnPropertyDescriptor(Node.prototype, 'baseURI').get;
  const Adresse = URL;
  const href = Object.getOwnPropertyDescriptor(URL.prototype, 'href').get;
  const fenster = window;
  const aktivierung = window.navigator && window.navigator.userActivation;
  const aktivGetter = aktivierung
    ? Object.getOwnPropertyDescriptor(Object.getPrototypeOf(aktivierung), 'isActive')
    : undefined;

  // window.open of this main frame marks an action address (quorva-fenster:) for the shell just
  // before it opens it: the shell carries out only marked ones, so no other frame can act. An
  // action address opened with no user activation in the page goes to the shell as a message
  // instead (which the shell takes as one without a user action), and window.open returns null:
  // window.open asks the shell synchronously, and such a request left the page process's
  // connection behind in the shell after the page closed (see melden_fenster).
  const oeffnen = window.open;
  const open = function open(ziel) {
    try {
      const url = anwenden(href, new Adresse(String(ziel), anwenden(basis, anwenden(dokument, fenster, []), [])), []);
      if (url.startsWith('quorva-fenster:')) {
        const aktiv = aktivGetter && aktivGetter.get ? anwenden(aktivGetter.get, aktivierung, []) : true;
        if (!aktiv) {
          melden(url);
          return null;
        }
        markieren(url);
      }
    } catch (e) {
      // not an address: window.open itself decides
    }
    return anwenden(oeffnen, this, arguments);
  };
  Object.defineProperty(window, 'open', { value: open, writable: true, configurable: true, enumerable: true });
  const aufruf = function quorvaAufruf(befehl, argumente) {
    const url = anwenden(adresse, anwenden(dokument, fenster, []), []);
    return new Versprechen(function (ok, fehler) {
      senden(String(befehl), json_utf8(argumente), ok, fehler, url);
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

// The call's arguments arrive as their JSON text in UTF-8 (a Uint8Array, see EINRICHTEN) and go
// to the shell as bytes ("ay"), not as a string. Measured on WebKitGTK 2.50.6 with a print
// request's 70 MB argument text (bench/bruecke): turning the JSC string into UTF-8 costs about
// 0.4-0.6 s however it is done (jsc_value_to_json, jsc_value_to_string, TextEncoder.encode or
// encodeInto; JSON.stringify alone about 0.1 s), and a message's "s" another 0.12-0.14 s,
// which GLib checks as UTF-8. So the print bridge writes the text's bytes itself, and
// jsc_value_typed_array_get_data gives them to read where they lie, from the view's offset on
// (backend test: WebviewTest.AufrufTextKommtAlsUtf8Bytes). The shell reads the text as
// strictly as before.
void senden(JSCValue* befehl, JSCValue* text, JSCValue* ok, JSCValue* fehler, const char* adresse, gpointer daten) {
  WebKitWebPage* seite = seite_von(daten);
  if (!seite) {
    ablehnen(fehler, "nicht erlaubt");
    return;
  }
  // A call larger than any the shell can accept never leaves this process: neither copied into
  // a message nor read by the shell. The page hands on only the length of a text whose code
  // units alone are too many.
  if (jsc_value_is_number(text)) {
    ablehnen(fehler, "Aufruf zu groß");
    return;
  }
  if (!jsc_value_is_typed_array(text) || jsc_value_typed_array_get_type(text) != JSC_TYPED_ARRAY_UINT8) {
    ablehnen(fehler, "ungültige Argumente");
    return;
  }
  gsize laenge = 0;
  const void* bytes = jsc_value_typed_array_get_data(text, &laenge);
  gchar* name = jsc_value_to_string(befehl);
  if (std::strlen(name ? name : "") + laenge > quorva::druck::MAX_AUFRUF) {
    g_free(name);
    ablehnen(fehler, "Aufruf zu groß");
    return;
  }
  // The bytes are copied once here: the array's data belongs to the page's heap.
  GVariant* json = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, laenge ? bytes : "", laenge, 1);
  WebKitUserMessage* nachricht = webkit_user_message_new(
      NACHRICHT_AUFRUF, g_variant_new("(ss@ays)", schluessel.c_str(), name ? name : "", json, adresse ? adresse : ""));
  g_free(name);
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

// The origin of an http(s) address as "scheme://host:port" (the port always written), or ""
// for any other address: its documents share an origin with none.
std::string ursprung_von(const char* adresse) {
  if (!adresse) return "";
  GUri* uri = g_uri_parse(adresse, G_URI_FLAGS_NONE, nullptr);
  if (!uri) return "";
  std::string ergebnis;
  const char* schema = g_uri_get_scheme(uri);
  const char* rechner = g_uri_get_host(uri);
  const bool sicher = schema && g_ascii_strcasecmp(schema, "https") == 0;
  if (rechner && *rechner && schema && (sicher || g_ascii_strcasecmp(schema, "http") == 0)) {
    const int port = g_uri_get_port(uri) > 0 ? g_uri_get_port(uri) : (sicher ? 443 : 80);
    gchar* klein = g_ascii_strdown(rechner, -1);
    ergebnis = std::string(sicher ? "https" : "http") + "://" + klein + ":" + std::to_string(port);
    g_free(klein);
  }
  g_uri_unref(uri);
  return ergebnis;
}

// An address of the page's main frame for the view, under the invoke key.
void adresse_senden(const char* name, const char* adresse, gpointer daten) {
  WebKitWebPage* seite = seite_von(daten);
  if (!seite || !adresse) return;
  WebKitUserMessage* nachricht = webkit_user_message_new(name, g_variant_new("(ss)", schluessel.c_str(), adresse));
  webkit_web_page_send_message_to_view(seite, nachricht, nullptr, nullptr, nullptr);
}

void markieren(const char* adresse, gpointer daten) { adresse_senden(NACHRICHT_MARKE, adresse, daten); }

// Measured on WebKitGTK 2.50.6 with a bare WebKitGTK program (a page's timer reading
// window.outerWidth or calling window.open every 30 ms, its view closed after each load by a key
// press, 60 times): a synchronous request of the page to the shell's process (window.open's
// new-window request, the window's outer size) now and then leaves the connection to the page's
// process behind once the view is gone and the process has ended: one receive thread and one
// eventfd in the shell each time, for good (35 of 60 closed views). A user message to the view
// (webkit_web_page_send_message_to_view) leaves nothing. So the action addresses the main frame
// opens without a user action go to the shell as a message.
void melden_fenster(const char* adresse, gpointer daten) { adresse_senden(NACHRICHT_FENSTERAKTION, adresse, daten); }

// A page function that hands one address of the page (its string argument) to `senden`.
JSCValue* adressfunktion(JSCContext* kontext, GCallback senden, guint64 id) {
  return jsc_value_new_function(kontext, nullptr, senden, new Seite{id}, [](gpointer d) { delete static_cast<Seite*>(d); },
                                G_TYPE_NONE, 1, G_TYPE_STRING);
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
  JSCValue* markierer = adressfunktion(kontext, G_CALLBACK(markieren), id);
  JSCValue* melder = adressfunktion(kontext, G_CALLBACK(melden_fenster), id);
  JSCValue* einrichten = jsc_context_evaluate(kontext, EINRICHTEN, -1);
  JSCValue* ergebnis = jsc_value_function_call(einrichten, JSC_TYPE_VALUE, sender, JSC_TYPE_VALUE, zieher,
                                               JSC_TYPE_VALUE, markierer, JSC_TYPE_VALUE, melder, G_TYPE_DOUBLE,
                                               static_cast<double>(quorva::druck::MAX_AUFRUF), G_TYPE_NONE);
  g_object_unref(melder);
  g_object_unref(markierer);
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

// Stops the request: the shell hears its address and judges it as any navigation.
gboolean anhalten(WebKitWebPage* seite, const char* ziel) {
  WebKitUserMessage* nachricht =
      webkit_user_message_new(NACHRICHT_ANGEHALTEN, g_variant_new("(ss)", schluessel.c_str(), ziel));
  webkit_web_page_send_message_to_view(seite, nachricht, nullptr, nullptr, nullptr);
  return TRUE;
}

// Takes the address out of the page's held ones; true when it was there.
bool gehalten_nehmen(WebKitWebPage* seite, const char* ziel) {
  const auto it = zu_halten.find(webkit_web_page_get_id(seite));
  if (it == zu_halten.end()) return false;
  for (auto a = it->second.begin(); a != it->second.end(); ++a)
    if (*a == ziel) {
      it->second.erase(a);
      return true;
    }
  return false;
}

// send-request comes for every request of the page, before anything of it is sent; returning
// TRUE stops it. The main frame's own request is the one whose address the page names already:
// its first request's, or, for a server redirect, the redirected response's. Measured on
// WebKitGTK 2.50.6 with the real program against the fake ERP server (GUI test of navigation):
//  - For a main-frame navigation (a link, a script's location, a form POST from
//    http://127.0.0.1:<port> to http://localhost:<port>) send-request comes in the page's own
//    web process, and the page's address already names the target; a redirect comes again
//    with the first response, whose address is the page's.
//  - Stopped there, the server receives no request at all. The engine then commits an empty
//    about:blank document, which the shell leaves for the document before it (its timers run
//    on). Stopped at a redirect, only the first request reached the own server, and no
//    about:blank follows.
//  - A 307 redirect of a same-origin POST comes again as a POST to the new address with the
//    Origin "null"; a 307 redirect within the same origin keeps its Origin and goes on.
// Held here: a main-frame request whose address the shell asked to hold (a navigation its
// filter would not let go ahead, judged before the request by the shell), and a form of the
// main frame that posts into another origin (it never sends its data). Any other request (the
// page's subresources and frames, whose address is not the page's) goes on: subresources stay
// under the page's own rules.
gboolean anfrage_senden(WebKitWebPage* seite, WebKitURIRequest* anfrage, WebKitURIResponse* umgeleitet, gpointer) {
  const char* methode = webkit_uri_request_get_http_method(anfrage);
  const char* ziel = webkit_uri_request_get_uri(anfrage);
  const char* seitenadresse = webkit_web_page_get_uri(seite);
  const char* vorher = umgeleitet ? webkit_uri_response_get_uri(umgeleitet) : ziel;
  if (!ziel) return FALSE;
  const bool gehalten = gehalten_nehmen(seite, ziel);
  if (!seitenadresse || !vorher || g_strcmp0(vorher, seitenadresse) != 0) return FALSE;
  if (gehalten) return anhalten(seite, ziel);
  if (!methode || g_ascii_strcasecmp(methode, "POST") != 0) return FALSE;
  SoupMessageHeaders* kopf = webkit_uri_request_get_http_headers(anfrage);
  const char* herkunft = kopf ? soup_message_headers_get_one(kopf, "Origin") : nullptr;
  // No Origin, or "null": the form's origin cannot be told, and nothing is sent.
  const std::string eigen = ursprung_von(herkunft);
  if (!eigen.empty() && eigen == ursprung_von(ziel)) return FALSE;
  return anhalten(seite, ziel);
}

// The shell asks to hold the main frame's request to an address, should the page's next
// navigation there be the main frame's.
gboolean nachricht_erhalten(WebKitWebPage* seite, WebKitUserMessage* nachricht, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(nachricht), NACHRICHT_ANHALTEN) != 0) return FALSE;
  GVariant* parameter = webkit_user_message_get_parameters(nachricht);
  if (!parameter || !g_variant_is_of_type(parameter, G_VARIANT_TYPE("(s)"))) return TRUE;
  const char* ziel = nullptr;
  g_variant_get(parameter, "(&s)", &ziel);
  auto& liste = zu_halten[webkit_web_page_get_id(seite)];
  if (liste.size() >= HALTEN_HOECHSTENS) liste.erase(liste.begin());
  liste.emplace_back(ziel);
  return TRUE;
}

void seite_erstellt(WebKitWebExtension*, WebKitWebPage* seite, gpointer) {
  g_signal_connect(seite, "document-loaded", G_CALLBACK(dokument_geladen), nullptr);
  g_signal_connect(seite, "send-request", G_CALLBACK(anfrage_senden), nullptr);
  g_signal_connect(seite, "user-message-received", G_CALLBACK(nachricht_erhalten), nullptr);
  // The page's held addresses go with it.
  g_object_weak_ref(
      G_OBJECT(seite), [](gpointer id, GObject*) { zu_halten.erase(GPOINTER_TO_SIZE(id)); },
      GSIZE_TO_POINTER(webkit_web_page_get_id(seite)));
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* ext,
                                                                               GVariant* daten) {
  erweiterung = ext;
  if (daten && g_variant_is_of_type(daten, G_VARIANT_TYPE_STRING)) schluessel = g_variant_get_string(daten, nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(fenster_geleert), nullptr);
  g_signal_connect(ext, "page-created", G_CALLBACK(seite_erstellt), nullptr);
}
