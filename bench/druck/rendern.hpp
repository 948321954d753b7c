#pragma once
// The bare render of the benchmark's floor: every page of a PDF rendered by PDFium alone,
// band by band as the helper renders it, at one resolution, and nothing else done with it.

#include <string>

#include "pdfium/pdfium.hpp"

namespace quorva::druckhelfer {

// False when PDFium cannot load the document or a page.
bool pdf_rendern(const PdfiumFunktionen& pdfium, const std::string& pdf, int dpi);

}  // namespace quorva::druckhelfer
