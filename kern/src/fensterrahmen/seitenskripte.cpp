#include "fensterrahmen/seitenskripte.hpp"

#include <cstddef>

#include "fensterrahmen/fensternachricht.hpp"
#include "dateien/dateien.hpp"

namespace quorva::fensterrahmen {
namespace {

std::string_view wahrheit(bool wert) { return wert ? "true" : "false"; }

}  // namespace

std::string zustand_skript(const Fensterzustand& zustand) {
  std::string s = "window.dispatchEvent(new CustomEvent('";
  s += ZUSTAND_EREIGNIS;
  s += "',{detail:{maximiert:";
  s += wahrheit(zustand.maximiert);
  s += ",tableiste:";
  s += wahrheit(zustand.tableiste);
  s += ",anderes:";
  if (!zustand.anderes) {
    s += "null";
  } else {
    s += *zustand.anderes == System::test ? "'test'" : "'produktiv'";
  }
  s += ",angemeldetBleiben:";
  s += wahrheit(zustand.angemeldetBleiben);
  s += ",update:";
  s += zustand.update ? json_text(*zustand.update) : std::string("null");
  s += "}}))";
  return s;
}

std::string emails_skript(std::string_view ursprung, const std::vector<std::string>& emails) {
  std::string s = "(function(){if(location.origin!==";
  s += json_text(ursprung);
  s += ")return;window.dispatchEvent(new CustomEvent('";
  s += EMAILS_EREIGNIS;
  s += "',{detail:[";
  for (std::size_t i = 0; i < emails.size(); ++i) {
    if (i > 0) s += ',';
    s += json_text(emails[i]);
  }
  s += "]}))})()";
  return s;
}

std::string thema_skript(std::string_view ursprung, anmeldung::Thema thema,
                         const std::optional<std::string>& skin, bool erzwingen) {
  const std::string t =
      thema == anmeldung::Thema::system ? "null" : json_text(anmeldung::thema_text(thema));
  const std::string k = skin && ist_skin(*skin) ? json_text(*skin) : "null";

  std::string s = "(function(){try{if(location.origin!==";
  s += json_text(ursprung);
  s += ")return;var a=window.localStorage,r=document.documentElement;"
       "function setz(k,v,zeigt){var alt=a.getItem(k);if(alt===v&&zeigt&&!";
  s += wahrheit(erzwingen);
  s += ")return false;if(alt!==v){if(v===null)a.removeItem(k);else a.setItem(k,v)}"
       "try{window.dispatchEvent(new StorageEvent('storage',{key:k,oldValue:alt,newValue:v,"
       "url:location.href,storageArea:a}))}catch(e){}return true}var t=";
  s += t;
  s += ",s=";
  s += k;
  s += ",d=r.dataset;if(setz('erp-theme',t,t===null?!('theme' in d):d.theme===t)){"
       "if(t==='light'||t==='dark')d.theme=t;else delete d.theme;"
       "window.dispatchEvent(new Event('erp:theme'))}"
       "if(s!==null&&setz('erp-skin',s,d.skin===s)){d.skin=s;"
       "window.dispatchEvent(new Event('erp:skin'))}}catch(e){}})()";
  return s;
}

}  // namespace quorva::fensterrahmen
