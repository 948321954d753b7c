#include "plattform/absturzseite.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using quorva::plattform::absturzseite;

namespace {

TEST(Absturzseite, ErsteBekannteSpracheSonstEnglisch) {
  const struct {
    std::vector<std::string> sprachen;
    std::string titel;
    std::string knopf;
  } faelle[] = {
      {{"de-DE", "en"}, "Diese Seite hat ein Problem", "Neu laden"},
      {{"it-IT", "fr-CA"}, "Cette page rencontre un problème", "Recharger"},
      {{"CS"}, "Tato stránka má problém", "Načíst znovu"},
      {{"zh-TW"}, "此页面有问题", "重新加载"},
      {{"it"}, "This page is having a problem", "Reload"},
      {{}, "This page is having a problem", "Reload"},
  };
  for (const auto& f : faelle) {
    const auto html = absturzseite(f.sprachen, "WEBKIT_WEB_PROCESS_CRASHED");
    SCOPED_TRACE(html);
    EXPECT_NE(html.find("<title>" + f.titel + "</title>"), std::string::npos);
    EXPECT_NE(html.find(">" + f.knopf + "</button>"), std::string::npos);
    EXPECT_NE(html.find(": WEBKIT_WEB_PROCESS_CRASHED</p>"), std::string::npos);
    EXPECT_NE(html.find("location.href = document.baseURI"), std::string::npos);
  }
}

TEST(Absturzseite, GrundBleibtEinName) {
  const std::vector<std::string> de{"de"};
  const auto html = absturzseite(de, "X</p><script>alert(1)</script>");
  EXPECT_EQ(html.find("<script>"), std::string::npos) << html;
  EXPECT_NE(html.find("Fehlercode: Xpscriptalert1script</p>"), std::string::npos) << html;
}

}  // namespace
