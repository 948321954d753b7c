#include "plattform/linux/gtk_speicherdialog.hpp"

#include <gtk/gtk.h>

#include <memory>

namespace quorva::plattform {

namespace {

struct Offen {
  std::function<void(download::Speicherausgang)> fertig;
};

void antwort(GtkNativeDialog* dialog, gint antwort_id, gpointer daten) {
  std::unique_ptr<Offen> offen(static_cast<Offen*>(daten));
  download::Speicherausgang ausgang = download::Abgebrochen{};
  if (antwort_id == GTK_RESPONSE_ACCEPT) {
    gchar* pfad = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (pfad) {
      ausgang = download::Gewaehlt{pfad};
      g_free(pfad);
    } else {
      ausgang = download::Dialogfehler{"gtk_file_chooser_get_filename: keine lokale Datei gewählt"};
    }
  }
  g_object_unref(dialog);
  offen->fertig(std::move(ausgang));
}

}  // namespace

void GtkSpeicherdialog::zeigen(const download::Dialoganfrage& anfrage,
                               std::function<void(download::Speicherausgang)> fertig) {
  GtkWindow* besitzer = anfrage.besitzer ? plattform_.gtk_fenster(*anfrage.besitzer) : nullptr;
  // Titled with the product's name (anwendung_vorstellen); without a title the toolkit's
  // dialog would show the program's name.
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(g_get_application_name(), besitzer,
                                                             GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  if (!dialog) {
    fertig(download::Dialogfehler{"gtk_file_chooser_native_new fehlgeschlagen"});
    return;
  }
  GtkFileChooser* waehler = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(waehler, TRUE);
  gtk_file_chooser_set_local_only(waehler, TRUE);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), besitzer != nullptr);
  // A folder that cannot be opened leaves the chooser's own start folder.
  if (anfrage.ordner) gtk_file_chooser_set_current_folder(waehler, anfrage.ordner->c_str());
  if (anfrage.dateiname) gtk_file_chooser_set_current_name(waehler, anfrage.dateiname->c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(antwort), new Offen{std::move(fertig)});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace quorva::plattform
