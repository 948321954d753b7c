#pragma once
// The painter of a page worker: the document's page rendered band by band, as seitenraster
// renders it, and written as the PostScript image that the device's own Postscript writes for
// it, byte for byte.

#include "pdfium/pdfium.hpp"
#include "werk/seitenwerk.hpp"

namespace quorva::druckhelfer {

// The painter of one worker; it must not outlive `pdfium` or `dokument`. Its images are packed
// by `packhelfer` threads.
Seitenmaler seitenmaler(const PdfiumFunktionen& pdfium, FPDF_DOCUMENT dokument,
                        unsigned packhelfer);

// The packing threads of a worker: with the worker's own thread, which packs while it waits
// for them, two threads a worker, for as many workers as there are cores.
inline constexpr unsigned PACKHELFER_JE_WERK = 1;

}  // namespace quorva::druckhelfer
