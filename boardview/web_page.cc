#include "boardview/web_page.h"

namespace dosrt {

// The page's filter: hides the rows of files that do not hold every word
// typed, and the areas (their sections and their rows of the index) that
// then show none; the count says how many files are shown, and the first
// of them is brought into view when it is not in view already (below the
// filter's line, which stays at the top). The page's content security
// policy lets no other script run; its hash below is the SHA-256 of this
// text, in base64 (recompute it when the text changes: the filter does
// nothing until then).
const char kFilterScript[] = R"js(
(() => {
  const filter = document.getElementById("filter");
  const shown = document.getElementById("shown");
  const line = document.getElementById("filter-line");
  const rows = Array.from(document.querySelectorAll("tr.file"));
  const texts = rows.map(row =>
      Array.from(row.cells, cell => cell.textContent).join(" ").toLowerCase());
  const areaOfRow = rows.map(row => row.closest("section.area"));
  const areas = Array.from(document.querySelectorAll("section.area"));
  const indexRows = new Map(Array.from(
      document.querySelectorAll("table.index a"),
      link => [link.hash.slice(1), link.closest("tr")]));
  const apply = () => {
    const words = filter.value.toLowerCase().split(/\s+/).filter(Boolean);
    const matching = new Set();
    let first = null;
    rows.forEach((row, i) => {
      row.hidden = !words.every(word => texts[i].includes(word));
      if (row.hidden) return;
      matching.add(areaOfRow[i]);
      if (first === null) first = row;
    });
    areas.forEach(area => {
      area.hidden = words.length > 0 && !matching.has(area);
      const indexRow = indexRows.get(area.id);
      if (indexRow) indexRow.hidden = area.hidden;
    });
    const count = rows.filter(row => !row.hidden).length;
    shown.textContent =
        words.length ? count + " of " + rows.length + " files shown" : "";
    if (words.length === 0 || first === null) return;
    const place = first.getBoundingClientRect();
    if (place.top < line.getBoundingClientRect().bottom ||
        place.bottom > window.innerHeight) {
      first.scrollIntoView({block: "center"});
    }
  };
  filter.addEventListener("input", apply);
  line.hidden = false;
  apply();
})();
)js";
const char kFilterScriptHash[] =
    "sha256-OYsOU6X4TwlKr+/LWO5IdQw0YqrsZDMYSpwELSs/7d4=";

const char kStyle[] = R"css(
body { font-family: sans-serif; margin: 1em 2em; color: #222; }
table { border-collapse: collapse; margin: 0.5em 0 1.5em; }
th, td { padding: 0.15em 0.7em; text-align: left; vertical-align: top; }
thead th { border-bottom: 1px solid #888; }
tbody tr:nth-child(even) { background: #f2f2f2; }
td.number, td.count, td.size { text-align: right; }
td.name, td.date, td.path { font-family: monospace, monospace; white-space: pre; }
.warning { color: #a00; }
#filter-line { position: sticky; top: 0; background: #fff; padding: 0.4em 0; }
)css";

}  // namespace dosrt
