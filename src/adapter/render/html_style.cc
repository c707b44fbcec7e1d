/*
 * Holds the one style sheet the HTML page inlines in its head. It is keyed to the class names the
 * page writer emits: st- plus a colour on status rows and the verdict, and finding, detail,
 * caveat, elevation, chain and cmd. The page carries no script, so everything visual here is plain
 * CSS. Light values apply by default, a second palette applies under prefers-color-scheme dark,
 * and below 40rem width the layer table hides its head row and lets each row wrap.
 */
#include "adapter/render/html_style.h"

namespace lv::render {

// The sheet is written into a style element unescaped, so it must not contain a closing style tag.
// The raw string ends at )css", so that sequence cannot appear either. Status colours exist only
// for red, yellow, blue and green, each set twice: once in the light rules and once in the dark
// block. A Look colour outside these gets no colour rule, and a new colour needs both. Long code
// and commands break anywhere, so fingerprints and quoted commands wrap instead of widening the
// page.
const std::string_view kStyleSheet = R"css(:root { color-scheme: light dark; }
body { max-width: 64rem; margin: 0 auto; padding: 1.5rem 1rem 3rem; line-height: 1.5;
  font-family: system-ui, -apple-system, "Segoe UI", Roboto, Helvetica, Arial, sans-serif;
  background: #fff; color: #1a1a1a; }
h1 { font-size: 1.5rem; margin: 0; }
h2 { font-size: 1.15rem; margin: 2rem 0 .5rem; }
header .target { font-size: 1.05rem; margin: .25rem 0; overflow-wrap: anywhere; word-break: break-all; }
header .meta, .source { color: #5a5f66; font-size: .875rem; }
header .meta { margin: 0; }
.verdict { margin-top: 1.5rem; padding: .75rem 1rem; border: 1px solid #d0d4da; border-left-width: .4rem;
  border-radius: .25rem; background: #f7f8fa; }
.verdict p { margin: 0; }
.verdict .word { font-weight: 700; letter-spacing: .04em; }
.verdict .sentence { font-size: 1.05rem; }
.verdict .exit { color: #5a5f66; font-size: .875rem; }
.verdict.st-red { border-left-color: #a4001a; }
.verdict.st-yellow { border-left-color: #7a5500; }
.verdict.st-blue { border-left-color: #0b5cad; }
.verdict.st-green { border-left-color: #08602d; }
table { width: 100%; border-collapse: collapse; font-size: .9375rem; }
th, td { text-align: left; vertical-align: top; padding: .4rem .6rem; border-bottom: 1px solid #e3e6ea; }
th { font-weight: 600; color: #5a5f66; }
td.lid, td.status { white-space: nowrap; }
td.lid { font-variant-numeric: tabular-nums; }
td.status { font-weight: 600; }
.st-red, .st-red td.status { color: #a4001a; }
.st-yellow, .st-yellow td.status { color: #7a5500; }
.st-blue, .st-blue td.status { color: #0b5cad; }
.st-green, .st-green td.status { color: #08602d; }
.finding { border-top: 1px solid #e3e6ea; padding: .6rem 0; }
.finding:first-of-type { border-top: none; }
.finding .summary { margin: 0; }
.detail { margin: .25rem 0 0; padding-left: 1.25rem; }
.caveat { color: #5a5f66; }
.elevation { font-weight: 600; }
code { font-family: ui-monospace, SFMono-Regular, Consolas, Menlo, monospace; font-size: .875em;
  overflow-wrap: anywhere; word-break: break-all; }
.chain { margin: .4rem 0 0; }
.chain summary { cursor: pointer; color: #5a5f66; }
.chain ol { margin: .25rem 0; padding-left: 1.5rem; }
.chain .subject { font-weight: 600; margin: .25rem 0 0; }
.chain dl { display: grid; grid-template-columns: max-content 1fr; gap: 0 .75rem; margin: 0 0 .5rem; }
.chain dt { color: #5a5f66; font-size: .875rem; }
.chain dd { margin: 0; min-width: 0; }
/* There is no copy button: the page carries no script. One click selects the whole command
   instead, and nothing here may re-split a command that was already quoted for its platform. */
pre.cmd { border: 1px solid #d0d4da; border-radius: .25rem; background: #f4f5f7; padding: .6rem .75rem;
  margin: .25rem 0; font-family: ui-monospace, SFMono-Regular, Consolas, Menlo, monospace; font-size: .875rem;
  white-space: pre-wrap; overflow-wrap: anywhere; word-break: break-all;
  -webkit-user-select: all; user-select: all; }
a { color: #0b5cad; }
footer { margin-top: 2.5rem; border-top: 1px solid #e3e6ea; color: #5a5f66; font-size: .875rem; }
/* On a narrow screen each layer row flows: its short cells on one line, the detail below them. */
@media (max-width: 40rem) {
  thead { display: none; }
  tr { display: flex; flex-wrap: wrap; border-bottom: 1px solid #e3e6ea; padding: .3rem 0; }
  td { border: none; padding: .1rem .4rem; }
  td:last-child { flex-basis: 100%; }
}
@media (prefers-color-scheme: dark) {
  body { background: #16181c; color: #e6e8ea; }
  header .meta, .source, th, .caveat, .chain summary, .chain dt, footer, .verdict .exit { color: #a0a6ad; }
  .verdict, pre.cmd { background: #1e2126; border-color: #343941; }
  th, td, tr, .finding, footer { border-color: #262a30; }
  .st-red, .st-red td.status { color: #ff8d8d; }
  .st-yellow, .st-yellow td.status { color: #e3b341; }
  .st-blue, .st-blue td.status { color: #7cb7ff; }
  .st-green, .st-green td.status { color: #56d364; }
  .verdict.st-red { border-left-color: #ff8d8d; }
  .verdict.st-yellow { border-left-color: #e3b341; }
  .verdict.st-blue { border-left-color: #7cb7ff; }
  .verdict.st-green { border-left-color: #56d364; }
  a { color: #7cb7ff; }
}
)css";

}  // namespace lv::render
