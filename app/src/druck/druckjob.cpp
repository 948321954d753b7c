#include "druck/druckjob.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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
#include "installation/installation.hpp"

namespace quorva::druck {

namespace {

// A job file while its job runs: created as new and locked (flock) through `fd` until the job
// has removed it. The lock tells a later start's clean-up that the file belongs to a live run.
// Facts of the kernel that this rests on (proved in druckjob_test, AufraeumenNurVerlassenerDateien):
// a flock is released when its process ends, also by SIGKILL; another open file description of
// the same file, in this process or another, cannot take it (LOCK_NB fails) while it is held.
struct Auftragsdatei {
  int fd = -1;
  std::filesystem::path pfad;
  Auftragsdatei() = default;
  Auftragsdatei(const Auftragsdatei&) = delete;
  Auftragsdatei& operator=(const Auftragsdatei&) = delete;
  ~Auftragsdatei() {
    if (fd >= 0) ::close(fd);
  }
};

bool flock_warten(int fd, int art) {
  while (::flock(fd, art) != 0)
    if (errno != EINTR) return false;
  return true;
}

// The file still stands at its path (no clean-up removed it before it was locked).
bool noch_dieselbe(int fd, const std::filesystem::path& pfad) {
  struct stat offen {}, genannt {};
  return ::fstat(fd, &offen) == 0 && ::lstat(pfad.c_str(), &genannt) == 0 && offen.st_dev == genannt.st_dev &&
         offen.st_ino == genannt.st_ino;
}

std::string zufallsteil() {
  std::array<std::uint8_t, 8> bytes{};
  if (!installation::systemzufall(bytes)) return "";
  static constexpr char ZIFFERN[] = "0123456789abcdef";
  std::string text = "-";
  for (const auto b : bytes) {
    text += ZIFFERN[b >> 4];
    text += ZIFFERN[b & 0xf];
  }
  return text;
}

// A new job file "<pid>-<n>-<random>.pdf" in the print folder, created as new (never over an
// existing file or link) and locked. A name that stands already, left by another run, or a file
// that a clean-up removed before it was locked, gives way to the next name.
bool auftragsdatei_anlegen(huelle::Druck& druck, Auftragsdatei& datei) {
  for (int versuch = 0; versuch < 8; ++versuch) {
    datei.pfad = druck.druckordner / (std::to_string(::getpid()) + "-" + std::to_string(druck.auftragszaehler.fetch_add(1)) +
                                      zufallsteil() + ".pdf");
    const int fd = ::open(datei.pfad.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (!flock_warten(fd, LOCK_EX)) {
      ::unlink(datei.pfad.c_str());
      ::close(fd);
      return false;
    }
    if (noch_dieselbe(fd, datei.pfad)) {
      datei.fd = fd;
      return true;
    }
    ::close(fd);
  }
  return false;
}

// Writes all bytes.
bool alles_schreiben(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool ist_format(std::string_view text) {
  return std::find(DRUCKFORMATE.begin(), DRUCKFORMATE.end(), text) != DRUCKFORMATE.end();
}

}  // namespace

std::uint64_t ms_seit_basis(const huelle::Druck& druck) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - druck.basis);
  return ms.count() < 0 ? 0 : static_cast<std::uint64_t>(ms.count());
}

bool anfrage_annehmen(huelle::Druck& druck, const std::string& fenster, std::uint64_t jetzt, Wartebuchung* buchung,
                      std::uint64_t bytes) {
  auto d = druck.druck_sperren();
  auto& stempel = d->anfragen[fenster];
  if (const auto it = d->wartend.find(fenster);
      it != d->wartend.end() && (bytes > MAX_WARTEND || it->second > MAX_WARTEND - bytes))
    return false;
  if (!anfrage_stempeln(stempel, jetzt)) return false;
  if (buchung && bytes > 0 && buchung->bytes_ == 0) {
    buchung->druck_ = &druck;
    buchung->fenster_ = fenster;
    buchung->buchen(*d, bytes);
  }
  return true;
}

Wartebuchung::Wartebuchung(huelle::Druck& druck, std::string fenster, std::uint64_t bytes)
    : druck_(&druck), fenster_(std::move(fenster)) {
  if (bytes == 0) return;
  auto d = druck_->druck_sperren();
  buchen(*d, bytes);
}

void Wartebuchung::buchen(huelle::Druckdaten& daten, std::uint64_t bytes) {
  constexpr auto HOECHSTENS = std::numeric_limits<std::uint64_t>::max();
  auto& summe = daten.wartend[fenster_];
  summe = bytes > HOECHSTENS - summe ? HOECHSTENS : summe + bytes;
  bytes_ = bytes > HOECHSTENS - bytes_ ? HOECHSTENS : bytes_ + bytes;
}

void Wartebuchung::aufheben(std::uint64_t bytes) {
  bytes = std::min(bytes, bytes_);
  if (!druck_ || bytes == 0) return;
  auto d = druck_->druck_sperren();
  if (const auto it = d->wartend.find(fenster_); it != d->wartend.end()) {
    if (it->second <= bytes) {
      d->wartend.erase(it);
    } else {
      it->second -= bytes;
    }
  }
  bytes_ -= bytes;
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
    std::error_code fehler;
    std::filesystem::create_directories(druck.druckordner, fehler);
    Auftragsdatei datei;
    const bool geschrieben = !fehler && auftragsdatei_anlegen(druck, datei) && alles_schreiben(datei.fd, job.pdf);
    // The bytes are on disk (or lost); the job holds no copy while the helper runs. What stays
    // booked is the call's message, held until the answer.
    marke.aufheben(job.pdf.size());
    std::string().swap(job.pdf);
    if (!geschrieben) {
      antwort = druck_fehlschlag();
    } else {
      const json::Wert ausgabe = druckhelfer_ausfuehren(
          druck, druckhelfer_argumente(*drucker, datei.pfad.string(), job.kopien, job.titel), grenzen);
      if (druckhelfer_grund(ausgabe) == "kein_drucker") druck.druck_sperren()->druckerliste.reset();
      antwort = druckhelfer_ergebnis(ausgabe);
    }
    // Removed while still locked, so that no clean-up takes it for a file of an ended run.
    if (datei.fd >= 0) std::filesystem::remove(datei.pfad, fehler);
    marke.aufheben();
    huelle::protokoll(huelle, "druck", druck_protokolltext(job.format, antwort));
    return antwort;
  }
  huelle::protokoll(huelle, "druck", druck_protokolltext(job.format, antwort));
  return antwort;
}

void auftrag_verworfen(huelle::Huelle& huelle, const Druckjob& job, std::string_view drucker, std::string_view grund) {
  huelle::protokoll(huelle, "druck", verworfen_protokolltext(job.format, drucker, job.titel, grund));
}

std::size_t druckordner_aufraeumen(const std::filesystem::path& ordner) {
  std::size_t entfernt = 0;
  std::error_code fehler;
  for (std::filesystem::directory_iterator it(ordner, fehler), ende; !fehler && it != ende; it.increment(fehler)) {
    const auto& pfad = it->path();
    std::error_code art;
    if (pfad.extension() != ".pdf" || it->is_symlink(art) || !it->is_regular_file(art)) continue;
    const int fd = ::open(pfad.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    // Held: a job of a live run prints it.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && noch_dieselbe(fd, pfad) && ::unlink(pfad.c_str()) == 0) ++entfernt;
    ::close(fd);
  }
  return entfernt;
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
