#pragma once
// The painter of a page worker: the document's page rendered band by band, as seitenraster
// renders it, and written as the PostScript image that the device's own Postscript writes for
// it, byte for byte.

#include "pdfium/pdfium.hpp"
#include "werk/seitenwerk.hpp"

namespace quorva::druckhelfer {

// The painter of one worker; it must not outlive `pdfium`, `dokument` or `formular`, the
// document's form layer, which draws the fields of each page as in the job's own process. The
// layer opened before the fork serves the worker's copy of the document: the fork copies the
// layer with the document it belongs to, and the workers' PostScript of a filled form of
// several pages is byte for byte that of the job's own drawing (checked on the pinned build in
// druck_werk_pdfium_test). Its images are packed by `packhelfer` threads.
Seitenmaler seitenmaler(const PdfiumFunktionen& pdfium, FPDF_DOCUMENT dokument,
                        const Formularschicht& formular, unsigned packhelfer);

// The packing threads of a worker. With one, the packer's queue holds a single band, and the
// worker packed most of each band itself before it drew the next (a 300-page list took 200 ms a
// page in each of four workers, against 70 ms with two and 90 ms with three on a loaded machine).
inline constexpr unsigned PACKHELFER_JE_WERK = 2;

}  // namespace quorva::druckhelfer
