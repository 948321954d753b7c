#pragma once
// The find bar of a tab's view (Ctrl+F): a small bar at the top right of the view, over its
// page, that finds the typed text in the page with the engine's find controller. Enter and
// Shift+Enter go to the next and the previous match, Escape and its close button close it and
// give the view the focus back. It goes with its view: hidden while the view is, closed when the
// view moves into another window or is destroyed.

#include <webkit2/webkit2.h>

#include "plattform/plattform.hpp"

namespace quorva::plattform {

// Opens the view's find bar with the focus in its field; an open one gets the focus again with
// its text selected.
void suchleiste_oeffnen(WebKitWebView* view, const Suchtexte& texte);

// The view's find bar when it is open (for tests).
GtkWidget* suchleiste_von(WebKitWebView* view);

}  // namespace quorva::plattform
