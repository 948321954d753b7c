#include "plattform/absturzseite.hpp"

#include <array>
#include <cctype>

namespace quorva::plattform {

namespace {

struct Absturztext {
  std::string_view sprache;
  std::string_view titel;
  std::string_view text;
  std::string_view code;  // before the reason's name
  std::string_view knopf;
};

constexpr std::array<Absturztext, 7> TEXTE{{
    {"en", "This page is having a problem", "The page's process has ended. Reload the page to go on.", "Error code",
     "Reload"},
    {"de", "Diese Seite hat ein Problem", "Der Prozess der Seite wurde beendet. Laden Sie die Seite neu, um fortzufahren.",
     "Fehlercode", "Neu laden"},
    {"fr", "Cette page rencontre un problème",
     "Le processus de la page s’est arrêté. Rechargez la page pour continuer.", "Code d’erreur", "Recharger"},
    {"es", "Esta página tiene un problema",
     "El proceso de la página ha terminado. Vuelva a cargar la página para continuar.", "Código de error",
     "Volver a cargar"},
    {"cs", "Tato stránka má problém", "Proces stránky byl ukončen. Pokračujte opětovným načtením stránky.",
     "Kód chyby", "Načíst znovu"},
    {"pt", "Esta página está com um problema",
     "O processo da página foi encerrado. Recarregue a página para continuar.", "Código de erro", "Recarregar"},
    {"zh", "此页面有问题", "页面进程已结束。请重新加载页面以继续。", "错误代码", "重新加载"},
}};

const Absturztext& text_fuer(std::span<const std::string> sprachen) {
  for (const auto& tag : sprachen) {
    std::string haupt;
    for (char c : tag) {
      if (c == '-' || c == '_') break;
      haupt.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    for (const auto& t : TEXTE)
      if (t.sprache == haupt) return t;
  }
  return TEXTE[0];
}

// The reason is a name of ours, but it goes into markup: only letters, digits and '_' stay.
std::string nur_name(std::string_view grund) {
  std::string aus;
  for (char c : grund)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') aus.push_back(c);
  return aus;
}

}  // namespace

std::string absturzseite(std::span<const std::string> sprachen, std::string_view grund) {
  const auto& t = text_fuer(sprachen);
  std::string html = "<!doctype html><html lang=\"";
  html += t.sprache;
  html += "\"><head><meta charset=\"utf-8\"><title>";
  html += t.titel;
  html +=
      "</title></head><body style=\"margin:0;font:16px sans-serif;background:#f7f7f7;color:#222\">"
      "<div style=\"max-width:560px;margin:96px auto;padding:0 24px\"><h1 style=\"font-size:24px;font-weight:600\">";
  html += t.titel;
  html += "</h1><p>";
  html += t.text;
  html += "</p><p id=\"code\" style=\"color:#666;font-size:13px\">";
  html += t.code;
  html += ": ";
  html += nur_name(grund);
  html +=
      "</p><button id=\"neu\" type=\"button\" autofocus style=\"font:inherit;padding:6px 20px\" "
      "onclick=\"location.href = document.baseURI\">";
  html += t.knopf;
  html += "</button></div></body></html>";
  return html;
}

}  // namespace quorva::plattform
