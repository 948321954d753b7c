#pragma once
// Shared between tasten.cpp and tray.cpp: the state behind the keys, context menus, the
// notification item and the information boxes of the Linux backend.

#include <deque>
#include <map>
#include <memory>

#include "plattform/linux/intern.hpp"

namespace quorva::plattform {

struct LinuxPlattform::Bedienung {
  std::shared_ptr<Postfach> fach;
  Tastenhandler tastenhandler;
  Kontextmenuehandler menuehandler;
  Suchtexte suchtexte;  // the words of the find bars (suchleiste.cpp)
  // Keys down now, by hardware key code, with whether their press was handled; and the key of
  // the last press or release, for telling a held key's repeats from a new press.
  std::map<guint16, bool> gedrueckt;
  guint16 zuletzt = 0;
  // The key code and X time of the last presses handed to the page: the press WebKit hands back
  // carries both, and it may come after later presses (a modifier's comes back after the key
  // pressed with it). The oldest are forgotten beyond OFFEN_HOECHSTENS.
  std::deque<std::pair<guint16, guint32>> offen;
  static constexpr std::size_t OFFEN_HOECHSTENS = 32;
  // The notification item, its menu and the private folder that holds its picture; its id,
  // title and middle-click entry for making it anew (tray.cpp).
  GObject* tray = nullptr;
  GtkWidget* traymenue = nullptr;
  std::string bildordner;
  std::string tray_id;
  std::string tray_titel;
  GtkWidget* mittelklick = nullptr;
  std::function<void(const std::string&)> trayauswahl;
  // The watch over a new item's connection to the watcher: its timer, the seconds the item
  // has been without it and how often it was made anew.
  guint traywache = 0;
  int ohne_waechter = 0;
  int erneuert = 0;
  // The watch of the watcher's name on the session bus: the item is made when a watcher
  // appears, and made anew when one appears again (a panel that restarted).
  guint traywaechter = 0;
  // The information boxes open now.
  std::vector<GtkWidget*> hinweise;
  ~Bedienung();
};

}  // namespace quorva::plattform
