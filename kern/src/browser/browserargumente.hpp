#pragma once
// The browser arguments every webview of the shell is created with, and how each of them is
// carried out by WebKitGTK, which takes no command-line arguments of its own.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace quorva::browser {

// The arguments the webview shell itself passes to a webview created without arguments.
inline constexpr std::string_view STARTARGUMENTE =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";

inline constexpr std::string_view FEATURES_AUS = "--disable-features=";

// The feature added to the disabled ones: no rubber-band bounce at the ends of a page.
inline constexpr std::string_view OHNE_UEBERSCHWINGEN = "ElasticOverscroll";

// The argument text every webview builder passes: STARTARGUMENTE with ElasticOverscroll added.
std::string browser_argumente();

// The same rules applied to any starting text: the non-feature arguments in their order, then a
// single --disable-features= argument with every disabled feature once, in first-seen order,
// ElasticOverscroll included.
std::string browser_argumente_aus(std::string_view start);

// Splits an argument text into the disabled features (from every --disable-features= argument,
// each feature trimmed, empty ones dropped) and the other arguments, both in their order.
struct Argumentliste {
  std::vector<std::string> features;
  std::vector<std::string> andere;
};
Argumentliste argumente_zerlegen(std::string_view text);

// How an argument is carried out on this platform.
enum class Umsetzung {
  webkit_funktion,  // a WebKitGTK feature (webkit_settings_set_feature_enabled) set to `aktiviert`
  ohne_wirkung,     // the argument has no counterpart and nothing to do here
};

struct ArgumentUmsetzung {
  std::string_view feature;  // the name in --disable-features=
  Umsetzung umsetzung;
  std::string_view webkit_funktion;  // WebKitFeature identifier; empty without effect
  bool aktiviert;
};

// Every disabled feature of browser_argumente() with its WebKitGTK counterpart. A feature or
// argument not listed here has no effect on this platform.
//  - msWebOOUI, msPdfOOUI: Edge's own dialog and PDF-viewer chrome; WebKit has neither.
//  - msSmartScreenProtection: the reputation check of visited pages; WebKit's counterpart is
//    its Safe Browsing feature, switched off the same way.
//  - ElasticOverscroll: WebKitGTK has no switch for the bounce at a page's ends; the injected
//    window-frame styles set `overscroll-behavior: none`, which WebKit honours (its
//    OverscrollBehavior feature is on by default).
inline constexpr std::array<ArgumentUmsetzung, 4> ARGUMENT_UMSETZUNGEN{{
    {"msWebOOUI", Umsetzung::ohne_wirkung, "", false},
    {"msPdfOOUI", Umsetzung::ohne_wirkung, "", false},
    {"msSmartScreenProtection", Umsetzung::webkit_funktion, "SafeBrowsing", false},
    {"ElasticOverscroll", Umsetzung::ohne_wirkung, "", false},
}};

// One WebKitGTK feature to set on every webview's settings.
struct WebkitSchalter {
  std::string_view funktion;
  bool aktiviert;
  bool operator==(const WebkitSchalter&) const = default;
};

// The feature switches that carry out an argument text, in the order of its features; features
// without effect and other arguments give none.
std::vector<WebkitSchalter> webkit_schalter(std::string_view argumente);

}  // namespace quorva::browser
