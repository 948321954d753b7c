#pragma once
// A PDF of n A4 pages that all draw the same content (PDF operators), for print tests that need
// a job which takes the helper a while.

#include <string>
#include <string_view>

namespace quorva::druck {

inline std::string seiten_pdf(int n, std::string_view inhalt) {
  std::string pdf = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[";
  for (int i = 0; i < n; ++i) pdf += std::to_string(3 + 2 * i) + " 0 R ";
  pdf += "]/Count " + std::to_string(n) + ">>endobj\n";
  for (int i = 0; i < n; ++i) {
    pdf += std::to_string(3 + 2 * i) + " 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]/Contents " +
           std::to_string(4 + 2 * i) + " 0 R>>endobj\n";
    pdf += std::to_string(4 + 2 * i) + " 0 obj<</Length " + std::to_string(inhalt.size()) + ">>stream\n" +
           std::string(inhalt) + "\nendstream endobj\n";
  }
  return pdf + "trailer<</Root 1 0 R>>\n%%EOF\n";
}

}  // namespace quorva::druck
