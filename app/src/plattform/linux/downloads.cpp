// Downloads of the Linux backend: WebKit's decide-destination held until the shell answers, for
// the webviews that intercept their downloads. The others keep the engine's own handler of the
// signal (checked in the GUI test of downloads: it writes the suggested name into the user's
// download folder, asking nobody).
#include <atomic>

#include "plattform/linux/intern.hpp"

namespace quorva::plattform {

namespace {

using Weiche = LinuxPlattform::Downloadweiche;

// Set on the views whose downloads go to the handler.
constexpr const char* ABFANGEN_SCHLUESSEL = "quorva-downloads";

// The pending answer of one download; the download is held until it is answered.
struct Downloadzustand {
  WebKitDownload* download = nullptr;
  std::shared_ptr<Weiche> weiche;
  std::atomic<bool> beantwortet{false};

  // On the main thread: the answer reaches WebKit and the download is let go. Once the
  // platform is gone the download is only let go.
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
    if (weiche->fach->ist_hauptthread()) {
      anwenden(download, antwort, weiche->beendet);
      return;
    }
    // Dropped unrun once the loop has ended (the reference then stays).
    WebKitDownload* d = download;
    posten_an(weiche->fach, [d, w = weiche, antwort = std::move(antwort)] { anwenden(d, antwort, w->beendet); });
  }

  ~Downloadzustand() { beantworten(DownloadAbbrechen{}); }
};

// Holds the download back (TRUE) until the handler answers; WebKit writes nothing before.
gboolean download_ziel(WebKitDownload* download, gchar* vorgeschlagen, gpointer daten) {
  const auto& weiche = *static_cast<std::shared_ptr<Weiche>*>(daten);
  WebKitWebView* view = webkit_download_get_web_view(download);
  if (weiche->beendet || !weiche->handler || !view || !g_object_get_data(G_OBJECT(view), ABFANGEN_SCHLUESSEL))
    return FALSE;
  const std::string label = webview_label_von(view);
  auto zustand = std::make_shared<Downloadzustand>();
  zustand->weiche = weiche;
  zustand->download = WEBKIT_DOWNLOAD(g_object_ref(download));
  auto handler = weiche->handler;  // the handler may replace itself
  handler(Download{label, vorgeschlagen ? vorgeschlagen : "",
                   [zustand](Downloadantwort a) { zustand->beantworten(std::move(a)); }});
  return TRUE;
}

void weiche_loeschen(gpointer daten, GClosure*) { delete static_cast<std::shared_ptr<Weiche>*>(daten); }

void download_gestartet(WebKitWebContext*, WebKitDownload* download, gpointer daten) {
  const auto& weiche = *static_cast<std::shared_ptr<Weiche>*>(daten);
  g_signal_connect_data(download, "decide-destination", G_CALLBACK(download_ziel),
                        new std::shared_ptr<Weiche>(weiche), weiche_loeschen, GConnectFlags(0));
}

}  // namespace

void downloads_verbinden(WebKitWebContext* kontext, const std::shared_ptr<Weiche>& weiche) {
  g_signal_connect_data(kontext, "download-started", G_CALLBACK(download_gestartet),
                        new std::shared_ptr<Weiche>(weiche), weiche_loeschen, GConnectFlags(0));
}

void LinuxPlattform::downloads_setzen(std::function<void(Download)> handler) {
  downloads_->handler = std::move(handler);
}

void LinuxPlattform::downloads_abfangen(const std::string& label) {
  if (auto* w = webview_suchen(label)) g_object_set_data(G_OBJECT(w->view), ABFANGEN_SCHLUESSEL, GINT_TO_POINTER(1));
}

}  // namespace quorva::plattform
