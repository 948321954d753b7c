#pragma once
// Names and classes of web-error status values, and the mapping of WebKitGTK's load errors onto
// them. The status values keep the numbering of the shell's error texts and log lines (0 to 18);
// the webview layer turns every failed load into one of them through the tables here.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorva::browser {

enum class Fehlerstatus : std::int32_t {
  UNKNOWN = 0,
  CERTIFICATE_COMMON_NAME_IS_INCORRECT = 1,
  CERTIFICATE_EXPIRED = 2,
  CLIENT_CERTIFICATE_CONTAINS_ERRORS = 3,
  CERTIFICATE_REVOKED = 4,
  CERTIFICATE_IS_INVALID = 5,
  SERVER_UNREACHABLE = 6,
  TIMEOUT = 7,
  ERROR_HTTP_INVALID_SERVER_RESPONSE = 8,
  CONNECTION_ABORTED = 9,
  CONNECTION_RESET = 10,
  DISCONNECTED = 11,
  CANNOT_CONNECT = 12,
  HOST_NAME_NOT_RESOLVED = 13,
  OPERATION_CANCELED = 14,
  REDIRECT_FAILED = 15,
  UNEXPECTED_ERROR = 16,
  VALID_AUTHENTICATION_CREDENTIALS_REQUIRED = 17,
  VALID_PROXY_AUTHENTICATION_REQUIRED = 18,
};

// The status names, indexed by value.
inline constexpr std::array<std::string_view, 19> FEHLERSTATUS{
    "UNKNOWN",
    "CERTIFICATE_COMMON_NAME_IS_INCORRECT",
    "CERTIFICATE_EXPIRED",
    "CLIENT_CERTIFICATE_CONTAINS_ERRORS",
    "CERTIFICATE_REVOKED",
    "CERTIFICATE_IS_INVALID",
    "SERVER_UNREACHABLE",
    "TIMEOUT",
    "ERROR_HTTP_INVALID_SERVER_RESPONSE",
    "CONNECTION_ABORTED",
    "CONNECTION_RESET",
    "DISCONNECTED",
    "CANNOT_CONNECT",
    "HOST_NAME_NOT_RESOLVED",
    "OPERATION_CANCELED",
    "REDIRECT_FAILED",
    "UNEXPECTED_ERROR",
    "VALID_AUTHENTICATION_CREDENTIALS_REQUIRED",
    "VALID_PROXY_AUTHENTICATION_REQUIRED",
};

enum class Ladefehlerart { network, tls, other };

// "network", "tls" or "other", as the error page's `kind` carries it.
std::string_view ladefehlerart_text(Ladefehlerart art);

// The name of a status value, or the value in decimal outside 0 to 18.
std::string fehlerstatus_name(std::int32_t status);

// The class of a status value, decided on its name.
Ladefehlerart fehlerstatus_art(std::int32_t status);

// ---- WebKitGTK load errors -------------------------------------------------------------------

// The GError domains a failed load of a WebKitGTK webview can carry. `quark` is the domain's
// registered name (g_quark_to_string of the domain).
enum class Fehlerbereich {
  webkit_netz,        // WEBKIT_NETWORK_ERROR
  webkit_richtlinie,  // WEBKIT_POLICY_ERROR
  webkit_plugin,      // WEBKIT_PLUGIN_ERROR
  gio,                // G_IO_ERROR
  namensaufloesung,   // G_RESOLVER_ERROR
  tls,                // G_TLS_ERROR
  soup_sitzung,       // SOUP_SESSION_ERROR (libsoup 3)
};

struct Bereichsname {
  Fehlerbereich bereich;
  std::string_view quark;
};

inline constexpr std::array<Bereichsname, 7> FEHLERBEREICHE{{
    {Fehlerbereich::webkit_netz, "WebKitNetworkError"},
    {Fehlerbereich::webkit_richtlinie, "WebKitPolicyError"},
    {Fehlerbereich::webkit_plugin, "WebKitPluginError"},
    {Fehlerbereich::gio, "g-io-error-quark"},
    {Fehlerbereich::namensaufloesung, "g-resolver-error-quark"},
    {Fehlerbereich::tls, "g-tls-error-quark"},
    {Fehlerbereich::soup_sitzung, "soup-session-error-quark"},
}};

std::optional<Fehlerbereich> fehlerbereich_aus_quark(std::string_view quark);

struct Ladefehlerzuordnung {
  Fehlerbereich bereich;
  std::int32_t code;      // the GError code in that domain
  std::string_view name;  // the code's C name, for reading the table
  Fehlerstatus status;
};

// Every load error with a status of its own. A navigation that the shell or the user stopped
// (a cancelled load, a navigation refused by the policy decision or turned into a download, a
// media load handed over to a new load) becomes OPERATION_CANCELED, which is of class `other`
// and is never reported as a load error. Codes checked against the installed WebKitGTK 4.1
// (2.50), GLib/GIO and libsoup 3 headers.
inline constexpr std::array<Ladefehlerzuordnung, 36> LADEFEHLER{{
    // WebKitError.h
    {Fehlerbereich::webkit_netz, 399, "WEBKIT_NETWORK_ERROR_FAILED", Fehlerstatus::UNEXPECTED_ERROR},
    {Fehlerbereich::webkit_netz, 300, "WEBKIT_NETWORK_ERROR_TRANSPORT", Fehlerstatus::CANNOT_CONNECT},
    {Fehlerbereich::webkit_netz, 301, "WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL", Fehlerstatus::UNEXPECTED_ERROR},
    {Fehlerbereich::webkit_netz, 302, "WEBKIT_NETWORK_ERROR_CANCELLED", Fehlerstatus::OPERATION_CANCELED},
    {Fehlerbereich::webkit_netz, 303, "WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST", Fehlerstatus::UNEXPECTED_ERROR},
    {Fehlerbereich::webkit_richtlinie, 199, "WEBKIT_POLICY_ERROR_FAILED", Fehlerstatus::OPERATION_CANCELED},
    {Fehlerbereich::webkit_richtlinie, 100, "WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE", Fehlerstatus::UNEXPECTED_ERROR},
    {Fehlerbereich::webkit_richtlinie, 101, "WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI", Fehlerstatus::UNEXPECTED_ERROR},
    {Fehlerbereich::webkit_richtlinie, 102, "WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE", Fehlerstatus::OPERATION_CANCELED},
    {Fehlerbereich::webkit_richtlinie, 103, "WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT", Fehlerstatus::UNEXPECTED_ERROR},
    {Fehlerbereich::webkit_plugin, 204, "WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD", Fehlerstatus::OPERATION_CANCELED},
    // gio/gioenums.h (GIOErrorEnum)
    {Fehlerbereich::gio, 19, "G_IO_ERROR_CANCELLED", Fehlerstatus::OPERATION_CANCELED},
    {Fehlerbereich::gio, 24, "G_IO_ERROR_TIMED_OUT", Fehlerstatus::TIMEOUT},
    {Fehlerbereich::gio, 28, "G_IO_ERROR_HOST_NOT_FOUND", Fehlerstatus::HOST_NAME_NOT_RESOLVED},
    {Fehlerbereich::gio, 34, "G_IO_ERROR_PARTIAL_INPUT", Fehlerstatus::CONNECTION_RESET},
    {Fehlerbereich::gio, 35, "G_IO_ERROR_INVALID_DATA", Fehlerstatus::ERROR_HTTP_INVALID_SERVER_RESPONSE},
    {Fehlerbereich::gio, 37, "G_IO_ERROR_HOST_UNREACHABLE", Fehlerstatus::SERVER_UNREACHABLE},
    {Fehlerbereich::gio, 38, "G_IO_ERROR_NETWORK_UNREACHABLE", Fehlerstatus::DISCONNECTED},
    {Fehlerbereich::gio, 39, "G_IO_ERROR_CONNECTION_REFUSED", Fehlerstatus::CANNOT_CONNECT},
    {Fehlerbereich::gio, 40, "G_IO_ERROR_PROXY_FAILED", Fehlerstatus::CANNOT_CONNECT},
    {Fehlerbereich::gio, 41, "G_IO_ERROR_PROXY_AUTH_FAILED", Fehlerstatus::VALID_PROXY_AUTHENTICATION_REQUIRED},
    {Fehlerbereich::gio, 42, "G_IO_ERROR_PROXY_NEED_AUTH", Fehlerstatus::VALID_PROXY_AUTHENTICATION_REQUIRED},
    {Fehlerbereich::gio, 44, "G_IO_ERROR_CONNECTION_CLOSED", Fehlerstatus::CONNECTION_RESET},
    {Fehlerbereich::gio, 45, "G_IO_ERROR_NOT_CONNECTED", Fehlerstatus::DISCONNECTED},
    // gio/gioenums.h (GResolverError)
    {Fehlerbereich::namensaufloesung, 0, "G_RESOLVER_ERROR_NOT_FOUND", Fehlerstatus::HOST_NAME_NOT_RESOLVED},
    {Fehlerbereich::namensaufloesung, 1, "G_RESOLVER_ERROR_TEMPORARY_FAILURE", Fehlerstatus::HOST_NAME_NOT_RESOLVED},
    {Fehlerbereich::namensaufloesung, 2, "G_RESOLVER_ERROR_INTERNAL", Fehlerstatus::HOST_NAME_NOT_RESOLVED},
    // gio/gioenums.h (GTlsError); a refused server certificate arrives as BAD_CERTIFICATE
    {Fehlerbereich::tls, 2, "G_TLS_ERROR_BAD_CERTIFICATE", Fehlerstatus::CERTIFICATE_IS_INVALID},
    {Fehlerbereich::tls, 5, "G_TLS_ERROR_CERTIFICATE_REQUIRED", Fehlerstatus::CLIENT_CERTIFICATE_CONTAINS_ERRORS},
    {Fehlerbereich::tls, 8, "G_TLS_ERROR_BAD_CERTIFICATE_PASSWORD", Fehlerstatus::CLIENT_CERTIFICATE_CONTAINS_ERRORS},
    // libsoup/soup-session.h (SoupSessionError)
    {Fehlerbereich::soup_sitzung, 0, "SOUP_SESSION_ERROR_PARSING", Fehlerstatus::ERROR_HTTP_INVALID_SERVER_RESPONSE},
    {Fehlerbereich::soup_sitzung, 1, "SOUP_SESSION_ERROR_ENCODING", Fehlerstatus::ERROR_HTTP_INVALID_SERVER_RESPONSE},
    {Fehlerbereich::soup_sitzung, 2, "SOUP_SESSION_ERROR_TOO_MANY_REDIRECTS", Fehlerstatus::REDIRECT_FAILED},
    {Fehlerbereich::soup_sitzung, 3, "SOUP_SESSION_ERROR_TOO_MANY_RESTARTS", Fehlerstatus::REDIRECT_FAILED},
    {Fehlerbereich::soup_sitzung, 4, "SOUP_SESSION_ERROR_REDIRECT_NO_LOCATION", Fehlerstatus::REDIRECT_FAILED},
    {Fehlerbereich::soup_sitzung, 5, "SOUP_SESSION_ERROR_REDIRECT_BAD_URI", Fehlerstatus::REDIRECT_FAILED},
}};

// The status of a failed load: the table row of (domain, code), UNEXPECTED_ERROR for any other
// code of a known domain and for an unknown domain.
Fehlerstatus ladefehler_status(std::optional<Fehlerbereich> bereich, std::int32_t code);

// GTlsCertificateFlags (gio/gioenums.h), as a server-certificate error reports them.
inline constexpr std::uint32_t TLS_UNBEKANNTE_STELLE = 1u << 0;  // G_TLS_CERTIFICATE_UNKNOWN_CA
inline constexpr std::uint32_t TLS_FALSCHE_IDENTITAET = 1u << 1; // G_TLS_CERTIFICATE_BAD_IDENTITY
inline constexpr std::uint32_t TLS_NOCH_NICHT_GUELTIG = 1u << 2; // G_TLS_CERTIFICATE_NOT_ACTIVATED
inline constexpr std::uint32_t TLS_ABGELAUFEN = 1u << 3;         // G_TLS_CERTIFICATE_EXPIRED
inline constexpr std::uint32_t TLS_WIDERRUFEN = 1u << 4;         // G_TLS_CERTIFICATE_REVOKED
inline constexpr std::uint32_t TLS_UNSICHER = 1u << 5;           // G_TLS_CERTIFICATE_INSECURE
inline constexpr std::uint32_t TLS_ALLGEMEIN = 1u << 6;          // G_TLS_CERTIFICATE_GENERIC_ERROR

struct Zertifikatzuordnung {
  std::uint32_t flaggen;  // any of these set
  Fehlerstatus status;
};

// Most serious first: the first row whose flags meet the reported ones decides.
inline constexpr std::array<Zertifikatzuordnung, 5> ZERTIFIKATFEHLER{{
    {TLS_ALLGEMEIN, Fehlerstatus::CERTIFICATE_IS_INVALID},
    {TLS_WIDERRUFEN, Fehlerstatus::CERTIFICATE_REVOKED},
    {TLS_FALSCHE_IDENTITAET, Fehlerstatus::CERTIFICATE_COMMON_NAME_IS_INCORRECT},
    {TLS_UNBEKANNTE_STELLE | TLS_UNSICHER, Fehlerstatus::CERTIFICATE_IS_INVALID},
    {TLS_NOCH_NICHT_GUELTIG | TLS_ABGELAUFEN, Fehlerstatus::CERTIFICATE_EXPIRED},
}};

// The status of a refused server certificate; CERTIFICATE_IS_INVALID when no known flag is set.
Fehlerstatus zertifikat_status(std::uint32_t tls_flaggen);

}  // namespace quorva::browser
