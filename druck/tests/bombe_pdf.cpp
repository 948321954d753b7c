#include "bombe_pdf.hpp"

#include <zlib.h>

#include <stdexcept>

namespace quorva::druckhelfer::test {

namespace {

constexpr std::uint64_t STUECK = std::uint64_t{16} << 20;

// A zlib stream of n spaces (n a multiple of STUECK), built from one compressed piece: a full
// flush ends each piece on a byte boundary with no reference to what came before, so the piece's
// blocks can be repeated; then an empty final block and the Adler-32 of the whole.
std::string aufgeblasen(std::uint64_t n) {
  const std::string leer(STUECK, ' ');
  z_stream z{};
  if (deflateInit(&z, 9) != Z_OK) throw std::runtime_error("deflateInit");
  std::string aus(deflateBound(&z, STUECK) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(leer.data()));
  z.avail_in = static_cast<uInt>(leer.size());
  z.next_out = reinterpret_cast<Bytef*>(aus.data());
  z.avail_out = static_cast<uInt>(aus.size());
  if (deflate(&z, Z_FULL_FLUSH) != Z_OK || z.avail_in != 0) throw std::runtime_error("deflate");
  aus.resize(aus.size() - z.avail_out);
  deflateEnd(&z);

  const std::string kopf = aus.substr(0, 2);
  const std::string stueck = aus.substr(2);
  const uLong pruef_stueck = adler32(adler32(0, nullptr, 0),
                                     reinterpret_cast<const Bytef*>(leer.data()),
                                     static_cast<uInt>(leer.size()));
  std::string strom = kopf;
  uLong pruef = adler32(0, nullptr, 0);
  for (std::uint64_t i = 0; i < n / STUECK; ++i) {
    strom += stueck;
    pruef = adler32_combine64(pruef, pruef_stueck, static_cast<z_off64_t>(STUECK));
  }
  strom += std::string("\x03\x00", 2);
  for (int verschiebung = 24; verschiebung >= 0; verschiebung -= 8) {
    strom.push_back(static_cast<char>((pruef >> verschiebung) & 0xFF));
  }
  return strom;
}

}  // namespace

std::string bomben_pdf(const std::vector<Bombenseite>& seiten) {
  std::vector<std::string> objekte;
  objekte.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  std::string kinder;
  for (std::size_t i = 0; i < seiten.size(); ++i) {
    kinder += std::to_string(3 + 2 * i) + " 0 R ";
  }
  objekte.push_back("<< /Type /Pages /Kids [" + kinder + "] /Count " +
                    std::to_string(seiten.size()) + " >>");
  for (std::size_t i = 0; i < seiten.size(); ++i) {
    objekte.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.2756 841.8898] /Contents " +
                      std::to_string(4 + 2 * i) + " 0 R >>");
    if (seiten[i].aufgeblasen == 0) {
      const std::string inhalt = "0 G 1 w 72 72 m 300 500 l S";
      objekte.push_back("<< /Length " + std::to_string(inhalt.size()) + " >>\nstream\n" + inhalt +
                        "\nendstream");
    } else {
      const std::string strom = aufgeblasen(seiten[i].aufgeblasen);
      objekte.push_back("<< /Length " + std::to_string(strom.size()) +
                        " /Filter /FlateDecode >>\nstream\n" + strom + "\nendstream");
    }
  }
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> versatz;
  for (std::size_t i = 0; i < objekte.size(); ++i) {
    versatz.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objekte[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objekte.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t v : versatz) {
    char zeile[32];
    std::snprintf(zeile, sizeof zeile, "%010zu 00000 n \n", v);
    pdf += zeile;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objekte.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace quorva::druckhelfer::test
