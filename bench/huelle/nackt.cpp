// The bare window of the start benchmark: one GTK window holding one WebKitGTK view that loads
// the address given, with the engine's defaults and nothing of the shell.
//   huelle_nackt <address>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <address>\n", argv[0]);
    return 2;
  }
  // The shell runs on X11 as well.
  gdk_set_allowed_backends("x11");
  gtk_init(&argc, &argv);
  GtkWidget* fenster = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The size of the shell's main window on its first start.
  gtk_window_set_default_size(GTK_WINDOW(fenster), 1280, 800);
  GtkWidget* ansicht = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(fenster), ansicht);
  g_signal_connect(fenster, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(ansicht), argv[1]);
  gtk_widget_show_all(fenster);
  gtk_main();
  return 0;
}
