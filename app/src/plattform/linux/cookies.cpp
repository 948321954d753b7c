// The cookies of the one web context, through its data manager's cookie manager: no webview is
// needed. Checked in a GUI test: a cookie read this way and deleted is gone from cookies.sqlite
// once the deletion has completed, also when the process exits right in that completion.
#include <memory>

#include "plattform/linux/intern.hpp"

namespace quorva::plattform {

namespace {

WebKitCookieManager* cookie_manager(WebKitWebContext* kontext) {
  return webkit_website_data_manager_get_cookie_manager(webkit_web_context_get_website_data_manager(kontext));
}

// A completion must not reach a platform that is gone: it goes through the post box, which
// drops it once the loop has ended.
template <class T>
struct Auftrag {
  std::shared_ptr<LinuxPlattform::Postfach> fach;
  std::function<void(PErgebnis<T>)> fertig;

  void melden(PErgebnis<T> ergebnis) {
    posten_an(fach, [f = std::move(fertig), e = std::move(ergebnis)]() mutable { f(std::move(e)); });
  }
};

std::string fehlertext(const char* aufruf, GError* fehler) {
  std::string text = std::string(aufruf) + ": " + (fehler ? fehler->message : "?");
  if (fehler) g_error_free(fehler);
  return text;
}

}  // namespace

void LinuxPlattform::cookies_lesen(const std::string& adresse,
                                   std::function<void(PErgebnis<std::vector<Cookie>>)> fertig) {
  auto* auftrag = new Auftrag<std::vector<Cookie>>{postfach_, std::move(fertig)};
  webkit_cookie_manager_get_cookies(
      cookie_manager(kontext_), adresse.c_str(), nullptr,
      [](GObject* quelle, GAsyncResult* ergebnis, gpointer daten) {
        std::unique_ptr<Auftrag<std::vector<Cookie>>> a(static_cast<Auftrag<std::vector<Cookie>>*>(daten));
        GError* fehler = nullptr;
        GList* liste = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(quelle), ergebnis, &fehler);
        if (fehler) {
          a->melden(fehlschlag(Fehler{fehlertext("webkit_cookie_manager_get_cookies", fehler)}));
          return;
        }
        std::vector<Cookie> cookies;
        for (GList* e = liste; e; e = e->next) {
          auto* c = static_cast<SoupCookie*>(e->data);
          const char* name = soup_cookie_get_name(c);
          const char* wert = soup_cookie_get_value(c);
          const char* domain = soup_cookie_get_domain(c);
          const char* pfad = soup_cookie_get_path(c);
          cookies.push_back(Cookie{name ? name : "", wert ? wert : "", domain ? domain : "", pfad ? pfad : "",
                                   soup_cookie_get_expires(c) == nullptr});
        }
        g_list_free_full(liste, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
        a->melden(std::move(cookies));
      },
      auftrag);
}

void LinuxPlattform::cookie_loeschen(const Cookie& cookie, std::function<void(PErgebnis<void>)> fertig) {
  // The store finds the cookie by name, value and path within its domain.
  SoupCookie* c = soup_cookie_new(cookie.name.c_str(), cookie.wert.c_str(), cookie.domain.c_str(),
                                  cookie.pfad.empty() ? "/" : cookie.pfad.c_str(), -1);
  auto* auftrag = new Auftrag<void>{postfach_, std::move(fertig)};
  webkit_cookie_manager_delete_cookie(
      cookie_manager(kontext_), c, nullptr,
      [](GObject* quelle, GAsyncResult* ergebnis, gpointer daten) {
        std::unique_ptr<Auftrag<void>> a(static_cast<Auftrag<void>*>(daten));
        GError* fehler = nullptr;
        if (!webkit_cookie_manager_delete_cookie_finish(WEBKIT_COOKIE_MANAGER(quelle), ergebnis, &fehler)) {
          a->melden(fehlschlag(Fehler{fehlertext("webkit_cookie_manager_delete_cookie", fehler)}));
          return;
        }
        a->melden({});
      },
      auftrag);
  soup_cookie_free(c);
}

}  // namespace quorva::plattform
