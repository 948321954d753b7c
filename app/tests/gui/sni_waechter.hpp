#pragma once
// A StatusNotifierWatcher of the test's own on the session bus, as a desktop's panel offers it,
// and what a panel does with the registered items: read their properties, read their menu and
// click its entries through com.canonical.dbusmenu, middle-click them. Driven by the main loop.

#include <gio/gio.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace probe {

class SniWaechter {
 public:
  // Owns the watcher's name on the session bus; false in `bereit()` when it could not.
  SniWaechter();
  ~SniWaechter();
  SniWaechter(const SniWaechter&) = delete;
  SniWaechter& operator=(const SniWaechter&) = delete;

  bool bereit() const { return bereit_; }
  // The items registered so far: (bus name, object path).
  const std::vector<std::pair<std::string, std::string>>& eintraege() const { return eintraege_; }
  // A property of the first item as text (strings and object paths), none when unreadable.
  std::optional<std::string> eigenschaft(const std::string& name);
  // The menu's entries of the first item: (id, label), separators with an empty label.
  std::vector<std::pair<int, std::string>> menue();
  // Clicks the entry with that label; false when there is none.
  bool klicken(const std::string& label);
  // The middle click on the item.
  bool mittelklick();

 private:
  static void methode(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* methode,
                      GVariant* parameter, GDBusMethodInvocation* aufruf, gpointer daten);
  static GVariant* lesen(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                         gpointer daten);
  GVariant* rufen(const std::string& ziel, const std::string& pfad, const std::string& schnittstelle,
                  const std::string& methode, GVariant* parameter, const GVariantType* antwort);

  GDBusConnection* bus_ = nullptr;
  guint name_ = 0;
  guint objekt_ = 0;
  bool bereit_ = false;
  bool verloren_ = false;
  std::vector<std::pair<std::string, std::string>> eintraege_;
};

}  // namespace probe
