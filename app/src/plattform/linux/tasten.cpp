// Keys and context menus of the Linux backend's webviews, both taken before the page or the
// engine acts on them.
#include <algorithm>
#include <array>
#include <utility>

#include "plattform/enginetasten.hpp"
#include "plattform/linux/bedienung.hpp"
#include "plattform/linux/suchleiste.hpp"

namespace quorva::plattform {

namespace {

using Schwach = std::weak_ptr<LinuxPlattform::Bedienung>;

void schwach_freigeben(gpointer daten, GClosure*) { delete static_cast<Schwach*>(daten); }

// X11 key codes of the places of the digit row's 1 to 9 (<AE01> to <AE09>): the same in the
// evdev and the older xfree86 key-code sets, whatever the layout puts on those keys.
constexpr guint16 ZIFFER_1 = 10;
constexpr guint16 ZIFFER_9 = 18;
constexpr guint16 ZIFFER_0 = 19;

Tastendruck druck_lesen(WebKitWebView* view, const GdkEventKey* e, bool wiederholt) {
  Tastendruck d;
  d.webview = webview_label_von(view);
  const auto zustand = static_cast<GdkModifierType>(e->state);
  d.strg = zustand & GDK_CONTROL_MASK;
  d.umschalt = zustand & GDK_SHIFT_MASK;
  d.alt = zustand & GDK_MOD1_MASK;
  // AltGr is the third-level shift, which XKB puts on Mod5; Ctrl with Alt stays Mod1.
  d.altgr = zustand & GDK_MOD5_MASK;
  d.wiederholt = wiederholt;
  // What the key gives in the first layout group at its first level: Shift, Caps Lock and a
  // second layout active now change nothing.
  guint zeichen = 0;
  if (gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_display_get_default()), e->hardware_keycode,
                                          GdkModifierType(0), 0, &zeichen, nullptr, nullptr, nullptr)) {
    if (zeichen == GDK_KEY_Tab || zeichen == GDK_KEY_ISO_Left_Tab || zeichen == GDK_KEY_KP_Tab)
      d.zeichen = U'\t';
    else
      d.zeichen = gdk_keyval_to_unicode(gdk_keyval_to_lower(zeichen));
  }
  if (e->hardware_keycode >= ZIFFER_1 && e->hardware_keycode <= ZIFFER_9)
    d.ziffer = e->hardware_keycode - ZIFFER_1 + 1;
  else if (e->keyval >= GDK_KEY_KP_1 && e->keyval <= GDK_KEY_KP_9)
    d.ziffer = static_cast<int>(e->keyval - GDK_KEY_KP_1) + 1;
  if (zeichen == GDK_KEY_F5)
    d.sonder = Sondertaste::f5;
  else if (zeichen == GDK_KEY_Left || zeichen == GDK_KEY_KP_Left)
    d.sonder = Sondertaste::pfeil_links;
  else if (zeichen == GDK_KEY_Right || zeichen == GDK_KEY_KP_Right)
    d.sonder = Sondertaste::pfeil_rechts;
  else if (e->hardware_keycode == ZIFFER_0 || e->keyval == GDK_KEY_KP_0)
    d.sonder = Sondertaste::null;
  return d;
}

// Marks on the view: its keys reach the handlers, and the engine's shortcuts act on it.
constexpr const char* ABGEFANGEN = "quorva-tasten";
constexpr const char* MIT_ENGINETASTEN = "quorva-enginetasten";

gboolean drucken_zeigen(gpointer daten) {
  auto* view = static_cast<WebKitWebView*>(daten);
  WebKitPrintOperation* druck = webkit_print_operation_new(view);
  GtkWidget* oben = gtk_widget_get_toplevel(GTK_WIDGET(view));
  // The engine's own dialog, as window.print() opens it; it returns when the dialog closes.
  webkit_print_operation_run_dialog(druck, GTK_IS_WINDOW(oben) ? GTK_WINDOW(oben) : nullptr);
  g_object_unref(druck);
  return G_SOURCE_REMOVE;
}

void engineaktion_ausfuehren(WebKitWebView* view, Engineaktion aktion, const Suchtexte& suchtexte) {
  switch (aktion) {
    case Engineaktion::neu_laden: webkit_web_view_reload(view); return;
    case Engineaktion::zurueck:
      if (webkit_web_view_can_go_back(view)) webkit_web_view_go_back(view);
      return;
    case Engineaktion::vor:
      if (webkit_web_view_can_go_forward(view)) webkit_web_view_go_forward(view);
      return;
    case Engineaktion::groesser:
    case Engineaktion::kleiner:
    case Engineaktion::normalgroesse:
      webkit_web_view_set_zoom_level(view, zoomstufe(webkit_web_view_get_zoom_level(view), aktion));
      return;
    case Engineaktion::drucken:
      // After the key's handling: the dialog runs a loop of its own until it closes.
      g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, drucken_zeigen, g_object_ref(view), g_object_unref);
      return;
    case Engineaktion::suchen: suchleiste_oeffnen(view, suchtexte); return;
  }
}

// Checked in a GUI test: a handler connected to the view's key-press-event runs before the
// view's own handler hands the key to the web process, so TRUE keeps the key from the page
// (no keydown there) and from the engine's own shortcuts. GDK asks the X server for detectable
// auto-repeat, so a held key arrives as further presses without releases. Also checked: a key
// that is passed on and that the page does not take comes back through this handler once more
// (WebKit hands unused keys on to the window); it counts as a repeat. It comes with the X time of
// the press it repeats (logged in the GUI test of the keys: same key code, same time), and when
// the page's process is slow it comes after the key's release: then it is still a repeat, and
// the key stays released.
gboolean taste_gedrueckt(GtkWidget* widget, GdkEventKey* e, gpointer daten) {
  const auto b = static_cast<Schwach*>(daten)->lock();
  if (!b) return FALSE;
  const guint16 code = e->hardware_keycode;
  const bool zurueck = std::find(b->offen.begin(), b->offen.end(), std::pair{code, e->time}) != b->offen.end();
  const bool gehalten = b->gedrueckt.contains(code);
  const bool wiederholt = zurueck || (gehalten && b->zuletzt == code);
  b->zuletzt = code;
  Tastendruck druck = druck_lesen(WEBKIT_WEB_VIEW(widget), e, wiederholt);
  druck.zurueck = zurueck;
  const bool behandelt = b->tastenhandler && b->tastenhandler(druck);
  if (gehalten || !zurueck) b->gedrueckt[code] = behandelt || (wiederholt && b->gedrueckt[code]);
  if (!zurueck && !behandelt) {
    b->offen.emplace_back(code, e->time);
    if (b->offen.size() > LinuxPlattform::Bedienung::OFFEN_HOECHSTENS) b->offen.pop_front();
  }
  const auto aktion = g_object_get_data(G_OBJECT(widget), MIT_ENGINETASTEN) && !behandelt
                          ? enginetaste(druck)
                          : std::nullopt;
  if (!aktion) return behandelt ? TRUE : FALSE;
  // The engine's shortcuts act on the press that comes back: the page has seen it and left it,
  // as WebView2's own keys come after the page's. Checked in the GUI test of the engine's keys:
  // F5 that a page's keydown handler cancels reloads nothing, F5 it leaves reloads, and a
  // modifier's press may come back after the key pressed with it. The release then reaches the
  // page as its press did. Alt+Left and Alt+Right never come back (WebKit's own handling of the
  // arrows scrolls and keeps them), so they act on the press itself, which the page still gets.
  // The press that came back goes on to WebKit's own handler all the same: that handler clears
  // its mark of a press it handed back, and with the mark left standing it would pass the next
  // key of the view past the page (checked: a second F5 then never reached the page).
  const bool pfeil = *aktion == Engineaktion::zurueck || *aktion == Engineaktion::vor;
  if (pfeil == zurueck) return behandelt ? TRUE : FALSE;
  engineaktion_ausfuehren(WEBKIT_WEB_VIEW(widget), *aktion, b->suchtexte);
  return FALSE;
}

// The release of a handled key stays away from the page as its press did.
gboolean taste_losgelassen(GtkWidget*, GdkEventKey* e, gpointer daten) {
  const auto b = static_cast<Schwach*>(daten)->lock();
  if (!b) return FALSE;
  const auto it = b->gedrueckt.find(e->hardware_keycode);
  b->zuletzt = e->hardware_keycode;
  if (it == b->gedrueckt.end()) return FALSE;
  const bool behandelt = it->second;
  b->gedrueckt.erase(it);
  return behandelt ? TRUE : FALSE;
}

// Keys released while another program has the focus are never reported: the window losing the
// focus forgets them. A move of the focus inside the window keeps them, so a key held while its
// tab closes stays held in the next.
gboolean fokus_verloren(GtkWidget* widget, GdkEventFocus*, gpointer daten) {
  const auto b = static_cast<Schwach*>(daten)->lock();
  GtkWidget* oben = gtk_widget_get_toplevel(widget);
  if (b && GTK_IS_WINDOW(oben) && !gtk_window_is_active(GTK_WINDOW(oben))) {
    b->gedrueckt.clear();
    b->zuletzt = 0;
    b->offen.clear();
  }
  return FALSE;
}

// The names of the engine's entries, as the shell speaks of them.
constexpr std::array<std::pair<WebKitContextMenuAction, const char*>, 22> NAMEN{{
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, "openLink"},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, "openLinkInNewWindow"},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, "saveLinkAs"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, "copyLinkLocation"},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, "openImageInNewWindow"},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK, "saveImageAs"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, "copyImage"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD, "copyImageLocation"},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW, "openFrameInNewWindow"},
    {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, "back"},
    {WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, "forward"},
    {WEBKIT_CONTEXT_MENU_ACTION_STOP, "stop"},
    {WEBKIT_CONTEXT_MENU_ACTION_RELOAD, "reload"},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY, "copy"},
    {WEBKIT_CONTEXT_MENU_ACTION_CUT, "cut"},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE, "paste"},
    {WEBKIT_CONTEXT_MENU_ACTION_DELETE, "delete"},
    {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, "selectAll"},
    {WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT, "inspectElement"},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, "pasteAsPlainText"},
    {WEBKIT_CONTEXT_MENU_ACTION_CUSTOM, "custom"},
    {WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION, "separator"},
}};

std::string name_von(WebKitContextMenuItem* eintrag) {
  if (webkit_context_menu_item_is_separator(eintrag)) return "separator";
  const auto aktion = webkit_context_menu_item_get_stock_action(eintrag);
  for (const auto& [a, name] : NAMEN)
    if (a == aktion) return name;
  return "other";
}

// An own entry: a GAction whose activation runs the entry's closure on the main thread.
WebKitContextMenuItem* eigener_eintrag(const Menuepunkt& punkt, int nummer) {
  if (punkt.text.empty()) return webkit_context_menu_item_new_separator();
  const std::string name = "quorva-eintrag-" + std::to_string(nummer);
  GSimpleAction* aktion = g_simple_action_new(name.c_str(), nullptr);
  g_signal_connect_data(
      aktion, "activate",
      G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer daten) {
        if (auto& f = *static_cast<std::function<void()>*>(daten)) f();
      }),
      new std::function<void()>(punkt.auswahl),
      [](gpointer daten, GClosure*) { delete static_cast<std::function<void()>*>(daten); }, GConnectFlags(0));
  WebKitContextMenuItem* eintrag = webkit_context_menu_item_new_from_gaction(G_ACTION(aktion), punkt.text.c_str(),
                                                                             nullptr);
  g_object_unref(aktion);
  return eintrag;
}

gboolean menue_zeigen(WebKitWebView* view, WebKitContextMenu* menue, GdkEvent*, WebKitHitTestResult* treffer,
                      gpointer daten) {
  const auto b = static_cast<Schwach*>(daten)->lock();
  if (!b || !b->menuehandler) return FALSE;
  Kontextmenue m;
  m.webview = webview_label_von(view);
  if (treffer && webkit_hit_test_result_context_is_link(treffer))
    if (const char* link = webkit_hit_test_result_get_link_uri(treffer)) m.link = link;
  std::vector<WebKitContextMenuItem*> eintraege;
  for (GList* e = webkit_context_menu_get_items(menue); e; e = e->next) {
    eintraege.push_back(WEBKIT_CONTEXT_MENU_ITEM(e->data));
    m.eintraege.push_back(name_von(eintraege.back()));
  }
  const auto aenderung = b->menuehandler(m);
  for (std::size_t i = eintraege.size(); i-- > 0;)
    for (const auto& name : aenderung.entfernen)
      if (m.eintraege[i] == name) {
        webkit_context_menu_remove(menue, eintraege[i]);
        break;
      }
  static int nummer = 0;
  for (std::size_t i = 0; i < aenderung.vorne.size(); ++i)
    webkit_context_menu_insert(menue, eigener_eintrag(aenderung.vorne[i], ++nummer), static_cast<gint>(i));
  return FALSE;
}

template <class F>
void verbinden(WebKitWebView* view, const char* signal, F handler, const std::shared_ptr<LinuxPlattform::Bedienung>& b) {
  g_signal_connect_data(view, signal, G_CALLBACK(handler), new Schwach(b), schwach_freigeben, GConnectFlags(0));
}

}  // namespace

std::shared_ptr<LinuxPlattform::Bedienung> LinuxPlattform::bedienung() {
  if (!bedienung_) {
    bedienung_ = std::make_shared<Bedienung>();
    bedienung_->fach = postfach_;
  }
  return bedienung_;
}

void LinuxPlattform::tasten_abfangen(const std::string& label) {
  auto* w = webview_suchen(label);
  if (!w || g_object_get_data(G_OBJECT(w->view), ABGEFANGEN)) return;
  g_object_set_data(G_OBJECT(w->view), ABGEFANGEN, GINT_TO_POINTER(1));
  const auto b = bedienung();
  verbinden(w->view, "key-press-event", taste_gedrueckt, b);
  verbinden(w->view, "key-release-event", taste_losgelassen, b);
  verbinden(w->view, "focus-out-event", fokus_verloren, b);
}

void LinuxPlattform::enginetasten_geben(const std::string& label) {
  auto* w = webview_suchen(label);
  if (!w) return;
  tasten_abfangen(label);
  g_object_set_data(G_OBJECT(w->view), MIT_ENGINETASTEN, GINT_TO_POINTER(1));
}

void LinuxPlattform::suchtexte_setzen(Suchtexte texte) { bedienung()->suchtexte = std::move(texte); }

void LinuxPlattform::tastenhandler_setzen(Tastenhandler handler) { bedienung()->tastenhandler = std::move(handler); }

void LinuxPlattform::kontextmenue_abfangen(const std::string& label) {
  if (auto* w = webview_suchen(label)) verbinden(w->view, "context-menu", menue_zeigen, bedienung());
}

void LinuxPlattform::kontextmenue_setzen(Kontextmenuehandler handler) {
  bedienung()->menuehandler = std::move(handler);
}

}  // namespace quorva::plattform
