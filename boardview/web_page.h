// The fixed parts of the web page that boardview --all --html writes: its
// filter script, the script's hash for the page's content security policy,
// and its style sheet.
#ifndef BOARDVIEW_WEB_PAGE_H_
#define BOARDVIEW_WEB_PAGE_H_

namespace dosrt {

// The page's filter: hides the rows of files that do not hold every word
// typed, and the areas that then show none; it is the only script the
// page's policy lets run.
extern const char kFilterScript[];
// The SHA-256 of kFilterScript in base64, as the policy names it
// ("sha256-..."); the filter does nothing unless it matches.
extern const char kFilterScriptHash[];
// The page's style sheet.
extern const char kStyle[];

}  // namespace dosrt

#endif  // BOARDVIEW_WEB_PAGE_H_
