#include "huelle/druckzustand.hpp"

#include <system_error>

namespace quorva::huelle {

namespace {

bool regulaere_datei(const std::filesystem::path& pfad) {
  std::error_code fehler;
  return std::filesystem::is_regular_file(pfad, fehler);
}

}  // namespace

std::optional<std::filesystem::path> druckhelfer_finden(const std::filesystem::path& programmordner) {
  const auto ordner = programmordner / DRUCKORDNER;
  auto helfer = ordner / "quorva-druck";
  if (!regulaere_datei(helfer) || !regulaere_datei(ordner / "libpdfium.so")) return std::nullopt;
  return helfer;
}

Druck::Druck(std::filesystem::path druckordner_, std::optional<std::filesystem::path> helfer_)
    : druckordner(std::move(druckordner_)),
      helfer(std::move(helfer_)),
      basis(std::chrono::steady_clock::now()) {}

std::shared_ptr<Druckersperre> Druck::drucker_sperre(const std::string& name) {
  std::lock_guard sperre(sperren_m_);
  auto& eintrag = sperren_[name];
  if (!eintrag) eintrag = std::make_shared<Druckersperre>();
  return eintrag;
}

}  // namespace quorva::huelle
