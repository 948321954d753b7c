#pragma once
// The host parser: domains (through IDNA), IPv4 in all its forms, IPv6, opaque hosts.

#include <optional>
#include <string>
#include <string_view>

namespace quorva::url::host {

// Parses a host and gives its serialisation (IPv6 in brackets); none on failure.
// opak: the host of a non-special URL.
std::optional<std::string> parsen(std::string_view eingabe, bool opak);

}  // namespace quorva::url::host
