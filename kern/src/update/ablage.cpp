/*
 * Reads a stored update back through a chain of checks and clears out whatever does not belong to
 * it. update_aufraeumen calls update_laden, which reads manifest and signature, has
 * manifest_pruefen verify them and then hashes the installer; the outcome decides which names
 * downloadordner_leeren spares. Deletion works on names relative to open folder descriptors, so
 * replacing a folder on the path meanwhile does not redirect it.
 */
#include "update/ablage.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dateien/dateien.hpp"
#include "gemeinsam/utf8.hpp"

namespace quorva::update {
namespace {

// Hashing in pieces of this many bytes keeps memory use independent of the installer's size.
constexpr std::size_t HASH_PUFFER = 65536;
// Sub-folders deeper than this are left in place rather than risk running out of descriptors.
constexpr int LEEREN_TIEFE = 64;

// Owns one descriptor and closes it at the end of the scope, on early returns too. Copying is
// barred because two owners would close the same number twice. A negative value stands for a
// failed open and is not closed.
class Deskriptor {
 public:
  explicit Deskriptor(int fd) : fd_(fd) {}
  Deskriptor(const Deskriptor&) = delete;
  Deskriptor& operator=(const Deskriptor&) = delete;
  ~Deskriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// Writes two lower-case digits per byte, high half first: 0xAF becomes "af".
std::string hex(const unsigned char* bytes, std::size_t n) {
  static constexpr char ZIFFERN[] = "0123456789abcdef";
  std::string aus;
  aus.reserve(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    aus.push_back(ZIFFERN[bytes[i] >> 4]);
    aus.push_back(ZIFFERN[bytes[i] & 0x0F]);
  }
  return aus;
}

// The names of a folder's entries, "." and ".." left out.
std::optional<std::vector<std::string>> eintraege(int ordner_fd) {
  // closedir also closes the descriptor given to fdopendir, so a duplicate is handed over and the
  // caller's stays usable for the removals. Both share one read position, so a second listing
  // through the same descriptor would not start at the beginning.
  const int kopie = ::fcntl(ordner_fd, F_DUPFD_CLOEXEC, 0);
  if (kopie < 0) return std::nullopt;
  DIR* d = ::fdopendir(kopie);
  if (!d) {
    ::close(kopie);
    return std::nullopt;
  }
  // The names are collected before the caller removes anything, because POSIX does not say whether
  // readdir still reports entries that change during the listing.
  std::vector<std::string> namen;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") namen.emplace_back(name);
  }
  ::closedir(d);
  return namen;
}

// Removes one entry below the folder descriptor; a real directory with its contents, anything
// else (a link to a directory included) as a file. Never follows a link.
void entfernen(int ordner_fd, const std::string& name, int tiefe) {
  struct stat st {};
  if (::fstatat(ordner_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
    if (tiefe >= LEEREN_TIEFE) return;
    // O_NOFOLLOW repeats the link check at the open itself, since the entry may have been replaced
    // after fstatat looked at it.
    Deskriptor unter(::openat(ordner_fd, name.c_str(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // If the folder cannot be opened or something in it remains, the removal below still runs; it
    // succeeds only on an empty directory and otherwise leaves it in place.
    if (unter.ok()) {
      if (const auto namen = eintraege(unter.get())) {
        for (const std::string& n : *namen) entfernen(unter.get(), n, tiefe + 1);
      }
    }
    ::unlinkat(ordner_fd, name.c_str(), AT_REMOVEDIR);
    return;
  }
  ::unlinkat(ordner_fd, name.c_str(), 0);
}

// Handing one call's result to the next as frueher chains the writes, so the first failure is the
// one reported at the end.
std::optional<EAFehler> ablegen(std::optional<EAFehler> frueher,
                                const std::filesystem::path& ziel, std::string_view bytes) {
  if (frueher) return frueher;
  auto geschrieben = dateien::atomar_schreiben(ziel, bytes);
  if (!geschrieben) return geschrieben.fehler();
  return std::nullopt;
}

}  // namespace

Ergebnis<void, ManifestFehler> installer_pruefen(const std::filesystem::path& pfad,
                                                 std::uint64_t groesse, std::string_view sha256) {
  using F = ManifestFehler;
  // O_NOFOLLOW refuses a link in the installer's place; O_NONBLOCK keeps a FIFO from blocking
  // the open. The checks below then look at the file that was opened.
  Deskriptor datei(::open(pfad.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!datei.ok()) return fehlschlag(F::groesse);
  struct stat st {};
  if (::fstat(datei.get(), &st) != 0 || !S_ISREG(st.st_mode)) return fehlschlag(F::groesse);
  // Comparing the size first rejects a partial download without reading it.
  if (static_cast<std::uint64_t>(st.st_size) != groesse) return fehlschlag(F::groesse);

  crypto_hash_sha256_state zustand;
  crypto_hash_sha256_init(&zustand);
  std::vector<unsigned char> puffer(HASH_PUFFER);
  for (;;) {
    const ssize_t n = ::read(datei.get(), puffer.data(), puffer.size());
    if (n < 0) {
      // An interrupted read delivered no bytes, so the hash state is still right and the read can
      // simply be repeated.
      if (errno == EINTR) continue;
      return fehlschlag(F::sha256);
    }
    if (n == 0) break;
    crypto_hash_sha256_update(&zustand, puffer.data(), static_cast<unsigned long long>(n));
  }
  std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256_final(&zustand, digest.data());
  if (hex(digest.data(), digest.size()) != sha256) return fehlschlag(F::sha256);
  return {};
}

std::optional<UpdateDaten> update_laden(const UpdateKontext& kontext) {
  // Read no further than the manifest check's limits; a larger file would be refused there.
  const auto manifest = dateien::datei_lesen(kontext.ordner / MANIFEST_DATEI, MANIFEST_GRENZE);
  if (!manifest) return std::nullopt;
  const auto signatur = dateien::datei_lesen(kontext.ordner / SIGNATUR_DATEI, SIGNATUR_GRENZE);
  if (!signatur) return std::nullopt;
  // This check also demands a version newer than the running one, so an update that has since been
  // installed no longer loads and update_aufraeumen clears it away.
  auto daten = manifest_pruefen(*manifest, *signatur, kontext.schluessel, kontext.variante,
                                kontext.version, kontext.server);
  if (!daten) return std::nullopt;
  if (!installer_pruefen(kontext.ordner / daten->installer, daten->groesse, daten->sha256)) {
    return std::nullopt;
  }
  return std::move(daten).wert();
}

void downloadordner_leeren(const std::filesystem::path& ordner,
                           std::span<const std::string> behalten) {
  Deskriptor fd(::open(ordner.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.ok()) return;
  const auto namen = eintraege(fd.get());
  if (!namen) return;
  for (const std::string& name : *namen) {
    // A name that is not valid UTF-8 is removed without being compared with the list.
    const bool bleibt = utf8::gueltig(name) &&
                        std::find(behalten.begin(), behalten.end(), name) != behalten.end();
    if (!bleibt) entfernen(fd.get(), name, 0);
  }
}

std::optional<UpdateDaten> update_aufraeumen(const UpdateKontext& kontext) {
  auto daten = update_laden(kontext);
  if (daten) {
    // The array must outlive the call below, which receives only a span over it.
    const std::string behalten[] = {std::string(MANIFEST_DATEI), std::string(SIGNATUR_DATEI),
                                    daten->installer};
    downloadordner_leeren(kontext.ordner, behalten);
  } else {
    downloadordner_leeren(kontext.ordner, {});
  }
  return daten;
}

std::optional<EAFehler> signatur_ablegen(std::optional<EAFehler> frueher,
                                         const std::filesystem::path& ordner,
                                         std::string_view bytes) {
  return ablegen(std::move(frueher), ordner / SIGNATUR_DATEI, bytes);
}

std::optional<EAFehler> manifest_ablegen(std::optional<EAFehler> frueher,
                                         const std::filesystem::path& ordner,
                                         std::string_view bytes) {
  return ablegen(std::move(frueher), ordner / MANIFEST_DATEI, bytes);
}

}  // namespace quorva::update
