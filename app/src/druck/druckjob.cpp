#include "druck/druckjob.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <mutex>
#include <system_error>

#include "druck/druckername.hpp"
#include "druck/drucktabellen.hpp"
#include "druck/helfer.hpp"
#include "druck/helferantwort.hpp"
#include "druck/helferargumente.hpp"
#include "huelle/protokoll.hpp"

namespace quorva::druck {

namespace {

// Creates the file as new (never over an existing one) and writes all bytes.
bool neu_schreiben(const std::filesystem::path& pfad, std::string_view bytes) {
  const int fd = ::open(pfad.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool gut = true;
  while (gut && !bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      gut = false;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(fd) != 0) gut = false;
  return gut;
}

bool ist_format(std::string_view text) {
  return std::find(DRUCKFORMATE.begin(), DRUCKFORMATE.end(), text) != DRUCKFORMATE.end();
}

}  // namespace

std::uint64_t ms_seit_basis(const huelle::Druck& druck) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - druck.basis);
  return ms.count() < 0 ? 0 : static_cast<std::uint64_t>(ms.count());
}

bool anfrage_annehmen(huelle::Druck& druck, const std::string& fenster, std::uint64_t jetzt) {
  auto d = druck.druck_sperren();
  auto& stempel = d->anfragen[fenster];
  if (const auto it = d->wartend.find(fenster); it != d->wartend.end() && it->second > MAX_WARTEND) return false;
  return anfrage_stempeln(stempel, jetzt);
}

Wartebuchung::Wartebuchung(huelle::Druck& druck, std::string fenster, std::uint64_t bytes)
    : druck_(&druck), fenster_(std::move(fenster)), bytes_(bytes) {
  if (bytes_ == 0) return;
  auto d = druck_->druck_sperren();
  auto& summe = d->wartend[fenster_];
  summe = bytes_ > std::numeric_limits<std::uint64_t>::max() - summe ? std::numeric_limits<std::uint64_t>::max()
                                                                     : summe + bytes_;
}

void Wartebuchung::aufheben() {
  if (!druck_ || bytes_ == 0) return;
  auto d = druck_->druck_sperren();
  if (const auto it = d->wartend.find(fenster_); it != d->wartend.end()) {
    if (it->second <= bytes_) {
      d->wartend.erase(it);
    } else {
      it->second -= bytes_;
    }
  }
  bytes_ = 0;
}

json::Wert druck_abgelehnt(huelle::Huelle& huelle, std::string_view bezeichnung, std::string_view grund) {
  json::Wert antwort = druck_nein(grund);
  huelle::protokoll(huelle, "druck", druck_protokolltext(bezeichnung, antwort));
  return antwort;
}

std::optional<std::string> auftragsdrucker(huelle::Druck& druck, huelle::Huelle& huelle, const Druckjob& job) {
  return drucker_fuer_auftrag(druck, huelle, job.format, job.dokument, druckernamen_holen(druck, false));
}

json::Wert druckauftrag_aufgabe(huelle::Druck& druck, huelle::Huelle& huelle, Druckjob job, Wartebuchung* buchung,
                                const Prozessgrenzen& grenzen) {
  const auto drucker = auftragsdrucker(druck, huelle, job);
  return auftrag_ausfuehren(druck, huelle, drucker, std::move(job), buchung, grenzen);
}

json::Wert auftrag_ausfuehren(huelle::Druck& druck, huelle::Huelle& huelle, const std::optional<std::string>& drucker,
                              Druckjob job, Wartebuchung* buchung, const Prozessgrenzen& grenzen) {
  Wartebuchung keine;
  Wartebuchung& marke = buchung ? *buchung : keine;
  json::Wert antwort;
  if (!drucker) {
    marke.aufheben();
    antwort = druck_nein("kein_drucker");
  } else {
    const auto sperre = druck.drucker_sperre(*drucker);
    std::unique_lock gehalten(*sperre);
    marke.aufheben();
    const auto nummer = druck.auftragszaehler.fetch_add(1);
    const auto pfad = druck.druckordner / (std::to_string(::getpid()) + "-" + std::to_string(nummer) + ".pdf");
    std::error_code fehler;
    std::filesystem::create_directories(druck.druckordner, fehler);
    const bool geschrieben = !fehler && neu_schreiben(pfad, job.pdf);
    // The bytes are on disk (or lost); the job holds no copy while the helper runs.
    std::string().swap(job.pdf);
    if (!geschrieben) {
      antwort = druck_fehlschlag();
    } else {
      const json::Wert ausgabe =
          druckhelfer_ausfuehren(druck, druckhelfer_argumente(*drucker, pfad.string(), job.kopien, job.titel), grenzen);
      if (druckhelfer_grund(ausgabe) == "kein_drucker") druck.druck_sperren()->druckerliste.reset();
      antwort = druckhelfer_ergebnis(ausgabe);
    }
    std::filesystem::remove(pfad, fehler);
    huelle::protokoll(huelle, "druck", druck_protokolltext(job.format, antwort));
    return antwort;
  }
  huelle::protokoll(huelle, "druck", druck_protokolltext(job.format, antwort));
  return antwort;
}

json::Wert probedruck_aufgabe(huelle::Druck& druck, huelle::Huelle& huelle, std::string_view format,
                              std::string_view name, const Prozessgrenzen& grenzen) {
  if (!ist_format(format) || !druckername_pruefen(name)) return druck_nein("abgelehnt");
  const auto namen = druckernamen_holen(druck, true);
  if (namen && std::find(namen->begin(), namen->end(), name) == namen->end()) return druck_nein("kein_drucker");
  const auto sperre = druck.drucker_sperre(std::string(name));
  std::lock_guard gehalten(*sperre);
  const json::Wert ausgabe = druckhelfer_ausfuehren(
      druck, {"probedruck", "--drucker", std::string(name), "--format", std::string(format)}, grenzen);
  json::Wert antwort = druckhelfer_ergebnis(ausgabe);
  huelle::protokoll(huelle, "probedruck", druck_protokolltext(format, antwort));
  return antwort;
}

}  // namespace quorva::druck
