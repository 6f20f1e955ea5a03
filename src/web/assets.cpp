/*
 * Hands out two fixed texts, the pages' style sheet and their browser script, as views of string
 * literals, so nothing is read from disk or allocated and the views stay valid for the whole run.
 * The two meet only through the pages' markup: the script looks elements up by id and the style
 * sheet matches classes and tags, so a name changed in a page has to change here as well.
 */
#include "web/assets.h"

namespace ttafel::web {

// Colours: text #1a1a1a, links #0b4f8a, errors #a01212, warnings #6d4300 on
// white, and white on the bar's #1d3d5c: each 7:1 or more.
std::string_view stylesheet() {
    // The raw literal ends at the first closing parenthesis followed directly by a double quote,
    // so no rule may contain that pair. Everything else, backslashes included, reaches the browser
    // as written.
    return R"(*{box-sizing:border-box}
html{font-family:system-ui,sans-serif;line-height:1.45;color:#1a1a1a;background:#fff}
body{margin:0}
a{color:#0b4f8a}
a:focus,button:focus,input:focus,textarea:focus,select:focus,summary:focus{outline:3px solid #c25e00;outline-offset:2px}
.skip{position:absolute;left:-999px}
.skip:focus{left:.5rem;top:.5rem;background:#fff;padding:.3rem}
header{background:#1d3d5c;color:#fff;padding:.6rem 1rem}
header a{color:#fff;margin-right:1.2rem;font-weight:600}
header .title{display:block;font-size:1.15rem;margin-bottom:.2rem}
main{max-width:76rem;margin:0 auto;padding:1rem}
h1{font-size:1.5rem;margin:.4rem 0 .8rem}
h2{font-size:1.2rem;margin:1.4rem 0 .5rem}
form.search{display:flex;flex-wrap:wrap;gap:.6rem 1rem;align-items:flex-end}
label{display:block;font-weight:600}
.check label,label.inline{display:inline;font-weight:normal}
input[type=text],input[type=email],input[type=number],input[type=search],textarea{font:inherit;padding:.3rem;border:1px solid #555;border-radius:3px;max-width:100%}
textarea{width:100%;font-family:monospace}
input[type=number]{width:6rem}
button{font:inherit;padding:.35rem .9rem;border:1px solid #0b4f8a;background:#0b4f8a;color:#fff;border-radius:3px;cursor:pointer}
button.secondary{background:#fff;color:#0b4f8a}
button.danger{background:#a01212;border-color:#a01212}
fieldset{border:1px solid #888;margin:1rem 0;padding:.6rem 1rem}
.field{margin:.5rem 0}
.table{overflow-x:auto}
table{border-collapse:collapse;width:100%;margin:.5rem 0}
th,td{border-bottom:1px solid #bbb;padding:.3rem .5rem;text-align:left;vertical-align:top}
th{background:#eef2f6}
code,.line{font-family:monospace;white-space:pre-wrap;word-break:break-all}
.error{color:#a01212;font-weight:600}
.warning{color:#6d4300}
.note{color:#333}
.notice{border-left:4px solid #0b4f8a;background:#eef2f6;padding:.6rem 1rem;margin:1rem 0}
.alarm{border-left:4px solid #a01212;background:#fbeeee;padding:.6rem 1rem;margin:1rem 0}
.pages{display:flex;gap:1rem;align-items:center;flex-wrap:wrap}
.pages form{display:inline}
.private-link{font-family:monospace;word-break:break-all;font-size:1.05rem}
.live{min-height:1.5rem}
@media (max-width:40rem){main{padding:.5rem}th,td{padding:.25rem}header a{margin-right:.6rem}}
)";
}

// Each input event restarts a 400 ms timer, so a burst of typing leads to one request after the
// pause. The whole text is posted as the plain body, and the JSON answer's findings are counted by
// severity into one sentence, for example "Not usable for matching yet: 12 data lines, 1 problem,
// 0 warnings." A severity other than error or warning is not counted.
std::string_view script() {
    // Without the text box, the result line or fetch the script stops before it attaches anything,
    // so a page lacking them can load it too. A blank box clears the line without a request, and a
    // failed request clears it as well. The sentence is set through textContent, so the browser
    // never reads it as markup.
    return R"(// Findings while typing: the text is checked as it is typed, before anything is sent.
'use strict';
(function () {
  var box = document.getElementById('tafel-text');
  var live = document.getElementById('live-findings');
  if (!box || !live || !window.fetch) return;
  var timer = null;
  function words(n, one, many) { return n + ' ' + (n === 1 ? one : many); }
  function check() {
    if (box.value.trim() === '') { live.textContent = ''; return; }
    fetch('/api/check', {method: 'POST', body: box.value}).then(function (r) { return r.json(); }).then(function (a) {
      if (!a.findings) return;
      var errors = 0, warnings = 0;
      a.findings.forEach(function (f) { if (f.severity === 'error') errors++; else if (f.severity === 'warning') warnings++; });
      live.textContent = (a.usable ? 'Usable for matching: ' : 'Not usable for matching yet: ') +
        words(a.lines, 'data line', 'data lines') + ', ' + words(errors, 'problem', 'problems') + ', ' +
        words(warnings, 'warning', 'warnings') + '. "Check" lists them line by line.';
    }).catch(function () { live.textContent = ''; });
  }
  box.addEventListener('input', function () { clearTimeout(timer); timer = setTimeout(check, 400); });
})();
)";
}

}  // namespace ttafel::web
