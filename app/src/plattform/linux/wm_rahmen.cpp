// The frame the window manager draws around a window, from the window's _NET_FRAME_EXTENTS.
//
// Checked under openbox: gtk_window_move places the frame's top-left corner at the point (the
// default north-west gravity), gtk_window_get_size gives the client area without the frame,
// and a decorated window's frame is 1, 1, 20, 5 (left, right, top, bottom): to centre a window
// by its outer size the frame must be known before it is shown. The property is there only
// once the window manager has framed the window; before that the window is realised (so that
// its decoration hints are set) and the window manager is asked for its estimate with the
// EWMH client message _NET_REQUEST_FRAME_EXTENTS, whose answer is awaited for a bounded time.

#include "plattform/linux/intern.hpp"

// After the shell's own headers: Xlib's macros (None, Success, Bool, ...) reach no other code.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace quorva::plattform {

namespace {

constexpr gulong WARTEN_US = 500'000;
constexpr gulong TAKT_US = 2'000;

std::optional<Rahmen> ausdehnung_lesen(Display* anzeige, Window fenster, Atom name) {
  Atom typ = None;
  int format = 0;
  unsigned long anzahl = 0, rest = 0;
  unsigned char* daten = nullptr;
  if (XGetWindowProperty(anzeige, fenster, name, 0, 4, False, XA_CARDINAL, &typ, &format, &anzahl, &rest, &daten) !=
      Success)
    return std::nullopt;
  std::optional<Rahmen> rahmen;
  if (typ == XA_CARDINAL && format == 32 && anzahl == 4 && daten) {
    // Xlib hands 32-bit items over as long.
    const auto* werte = reinterpret_cast<const long*>(daten);
    rahmen = Rahmen{static_cast<int>(werte[0]), static_cast<int>(werte[1]), static_cast<int>(werte[2]),
                    static_cast<int>(werte[3])};
  }
  if (daten) XFree(daten);
  return rahmen;
}

}  // namespace

std::optional<Rahmen> LinuxPlattform::fenster_rahmen(const std::string& label) {
  auto* f = fenster_suchen(label);
  if (!f) return std::nullopt;
  GdkDisplay* gdk_anzeige = gtk_widget_get_display(f->fenster);
  if (!GDK_IS_X11_DISPLAY(gdk_anzeige)) return std::nullopt;
  gtk_widget_realize(f->fenster);
  GdkWindow* gdk = gtk_widget_get_window(f->fenster);
  if (!gdk) return std::nullopt;
  Display* anzeige = GDK_DISPLAY_XDISPLAY(gdk_anzeige);
  const Window fenster = GDK_WINDOW_XID(gdk);
  const Atom ausdehnung = gdk_x11_get_xatom_by_name_for_display(gdk_anzeige, "_NET_FRAME_EXTENTS");
  if (auto rahmen = ausdehnung_lesen(anzeige, fenster, ausdehnung)) return rahmen;
  if (!gdk_x11_screen_supports_net_wm_hint(gtk_widget_get_screen(f->fenster),
                                           gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS")))
    return std::nullopt;
  XEvent anfrage{};
  anfrage.xclient.type = ClientMessage;
  anfrage.xclient.window = fenster;
  anfrage.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(gdk_anzeige, "_NET_REQUEST_FRAME_EXTENTS");
  anfrage.xclient.format = 32;
  XSendEvent(anzeige, GDK_WINDOW_XID(gdk_screen_get_root_window(gtk_widget_get_screen(f->fenster))), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &anfrage);
  XFlush(anzeige);
  for (gulong gewartet = 0; gewartet < WARTEN_US; gewartet += TAKT_US) {
    if (auto rahmen = ausdehnung_lesen(anzeige, fenster, ausdehnung)) return rahmen;
    g_usleep(TAKT_US);
  }
  return std::nullopt;
}

bool vom_server_gezeigt(GtkWidget* fenster) {
  GdkWindow* gdk = gtk_widget_get_window(fenster);
  if (!gdk || !GDK_IS_X11_WINDOW(gdk)) return true;
  XWindowAttributes attribute{};
  if (!XGetWindowAttributes(GDK_WINDOW_XDISPLAY(gdk), GDK_WINDOW_XID(gdk), &attribute)) return false;
  return attribute.map_state == IsViewable;
}

}  // namespace quorva::plattform
