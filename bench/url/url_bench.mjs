// The same corpus parsed with Node's built-in URL and classed by the same rules.
//   node url_bench.mjs <corpus file> [system address]
import { readFileSync } from "node:fs";

const [datei, system = "https://erp.example.de"] = process.argv.slice(2);
const adressen = readFileSync(datei, "utf8").split("\n").filter((z) => z.length > 0);

function einordnen(u) {
  switch (u.protocol) {
    case "http:":
    case "https:":
      return u.origin === system ? 0 : 1;
    case "blob:":
      return u.origin === system ? 0 : 2;
    case "about:":
      return u.pathname === "blank" && u.search === "" ? 0 : 2;
    case "mailto:":
    case "tel:":
      return 1;
    default:
      return 2;
  }
}

function runde(klassen) {
  for (const a of adressen) {
    let k = 3;
    try {
      k = einordnen(new URL(a));
    } catch {}
    if (klassen) klassen[k]++;
  }
}

const klassen = [0, 0, 0, 0];
runde(klassen);
for (let i = 0; i < 20; i++) runde(null);
let runden = 0;
const anfang = process.hrtime.bigint();
let jetzt = anfang;
while (jetzt - anfang < 2_000_000_000n) {
  for (let i = 0; i < 50; i++) runde(null);
  runden += 50;
  jetzt = process.hrtime.bigint();
}
const ns = Number(jetzt - anfang) / (runden * adressen.length);
console.log(
  `node ${ns.toFixed(1)} ns/address  addresses=${adressen.length} app=${klassen[0]} extern=${klassen[1]} ` +
    `gesperrt=${klassen[2]} unparsed=${klassen[3]}`,
);
