#pragma once
// The fixed print vocabulary: print formats, document kinds and the ERP paths of printable PDFs.

#include <array>
#include <cstddef>
#include <string_view>

#include "json/json_streng.hpp"

namespace quorva::druck {

inline constexpr std::array<std::string_view, 3> DRUCKFORMATE = {"a4", "etikett", "versand"};

struct Dokument {
  std::string_view name;
  std::string_view format;
};

// The document kinds that can have a printer of their own; their order is the order of
// Druckereinstellungen::dokumente and of every list of kinds the shell sends.
inline constexpr std::size_t DOKUMENT_ANZAHL = 14;
inline constexpr std::array<Dokument, DOKUMENT_ANZAHL> DOKUMENTE = {{
    {"angebot", "a4"},
    {"auftragsbestaetigung", "a4"},
    {"proformarechnung", "a4"},
    {"lieferschein", "a4"},
    {"rechnung", "a4"},
    {"mahnung", "a4"},
    {"kontoauszug", "a4"},
    {"retourenschein", "a4"},
    {"bestellung", "a4"},
    {"anfrage", "a4"},
    {"lieferabruf", "a4"},
    {"kommissionierliste", "a4"},
    {"packliste", "a4"},
    {"fertigungsauftrag", "a4"},
}};

struct Adresse {
  std::string_view muster;
  std::string_view dokument;  // empty: no document kind
  std::string_view format;
};

// Paths under which the ERP server delivers printable PDFs; the window-frame script takes the
// first row that matches.
inline constexpr std::array<Adresse, 25> ADRESSEN = {{
    {"/api/quotes/*/pdf", "angebot", "a4"},
    {"/api/opportunities/*/quote.pdf", "angebot", "a4"},
    {"/api/sales-orders/*/confirmation-pdf", "auftragsbestaetigung", "a4"},
    {"/api/billing/proforma/sales-order/*", "proformarechnung", "a4"},
    {"/api/delivery-notes/*/pdf", "lieferschein", "a4"},
    {"/api/sales-orders/*/delivery-notes/*/pdf", "lieferschein", "a4"},
    {"/api/pick-runs/*/documents?kind=lieferscheine", "lieferschein", "a4"},
    {"/api/invoices/*/pdf", "rechnung", "a4"},
    {"/api/pick-runs/*/documents?kind=rechnungen", "rechnung", "a4"},
    {"/api/dunning/notices/*/pdf", "mahnung", "a4"},
    {"/api/customer-statements/pdf", "kontoauszug", "a4"},
    {"/api/customers/*/statement/pdf", "kontoauszug", "a4"},
    {"/api/suppliers/*/statement/pdf", "kontoauszug", "a4"},
    {"/api/returns/*/pdf", "retourenschein", "a4"},
    {"/api/purchase-orders/*/pdf", "bestellung", "a4"},
    {"/api/purchase-orders/*/change-pdf", "bestellung", "a4"},
    {"/api/purchase-inquiries/*/suppliers/*/pdf", "anfrage", "a4"},
    {"/api/schedule-releases/*/pdf", "lieferabruf", "a4"},
    {"/api/pick-runs/*/pdf", "kommissionierliste", "a4"},
    {"/api/production-orders/*/picklist", "kommissionierliste", "a4"},
    {"/api/handling-units/*/packing-list", "packliste", "a4"},
    {"/api/production-orders/*/pdf", "fertigungsauftrag", "a4"},
    {"/api/production-bulk/papers", "fertigungsauftrag", "a4"},
    {"/api/shipments/*/label", "", "versand"},
    {"/api/handling-units/*/label", "", "etikett"},
}};

// ADRESSEN as an array of [muster, dokument, format] arrays, in table order.
json::Wert adressen_json();

}  // namespace quorva::druck
