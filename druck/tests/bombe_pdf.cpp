#include "bombe_pdf.hpp"

#include <zlib.h>

#include <stdexcept>

#include "pdf/pdf_schreiber.hpp"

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
  PdfPuffer pdf;
  std::string kinder;
  for (std::size_t i = 0; i < seiten.size(); ++i) kinder += std::to_string(3 + 2 * i) + " 0 R ";
  pdf.objekt(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.objekt(2, "<< /Type /Pages /Kids [" + kinder + "] /Count " + std::to_string(seiten.size()) +
                    " >>");
  for (std::size_t i = 0; i < seiten.size(); ++i) {
    pdf.objekt(3 + 2 * i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.2756 841.8898] /Contents " +
                              std::to_string(4 + 2 * i) + " 0 R >>");
    if (seiten[i].aufgeblasen == 0) {
      pdf.objekt(4 + 2 * i, pdf_strom("0 G 1 w 72 72 m 300 500 l S"));
    } else {
      const std::string strom = aufgeblasen(seiten[i].aufgeblasen);
      pdf.objekt(4 + 2 * i, "<< /Length " + std::to_string(strom.size()) +
                                " /Filter /FlateDecode >>\nstream\n" + strom + "\nendstream");
    }
  }
  pdf.abschliessen(1, 0);
  return std::move(pdf.bytes());
}

}  // namespace quorva::druckhelfer::test
