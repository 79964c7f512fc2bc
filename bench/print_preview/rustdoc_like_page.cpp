#include "rustdoc_like_page.h"

#include <cstdint>

namespace ebook::bench {
namespace {

// Rustdoc's own rules that shape the print: the flex row, the side bar (sticky on wide screens,
// fixed and out of sight below 700 px), code blocks and tables in boxes that scroll.
constexpr char kStyle[] = R"css(
body{font:1rem/1.5 serif;margin:0;position:relative;overflow-wrap:break-word;overflow-wrap:anywhere}
.rustdoc{display:flex;flex-direction:row;flex-wrap:nowrap}
main{position:relative;flex-grow:1;padding:10px 15px 40px 45px;min-width:0}
.sidebar{font-size:.875rem;width:250px;min-width:200px;overflow-y:scroll;position:sticky;height:100vh;top:0;left:0;background:#f5f5f5}
.sidebar ul{list-style:none;padding-left:24px}
.sidebar a{color:#356da4;display:block;padding:.25rem;text-overflow:ellipsis;overflow:hidden}
h1,h4,.sidebar{font-family:sans-serif}
.code-header{font-family:monospace;font-weight:600;margin:0;position:relative}
.rightside{float:right;font-size:.875rem}
.docblock{margin-left:24px;position:relative}
.docblock>*{max-width:100%;overflow-x:auto}
.docblock table{margin:.5em 0;width:calc(100% - 2px);overflow-x:auto;display:block;border-collapse:collapse}
.docblock table td,.docblock table th{padding:.5em;border:1px solid #ddd}
.rustdoc .example-wrap{display:inline-flex;margin-bottom:10px;position:relative;width:100%}
.example-wrap>pre.rust{width:100%;overflow-x:auto;margin:0;padding:14px;background:#f5f5f5;border-radius:5px}
.kw{color:#8959a8}.string{color:#718c00}.comment{color:#8e908c}.number{color:#3e999f}
.macro{color:#3e999f}.ident{color:#4d4d4c}
a.test-arrow{position:absolute;top:5px;right:5px;font-size:.875rem}
.notable-traits{position:relative;display:inline-block}
.notable-traits-tooltiptext{display:none}
svg.icon{width:14px;height:14px;vertical-align:middle}
details.rustdoc-toggle>summary{list-style:none;cursor:pointer}
@media (max-width:700px){
.rustdoc{display:block}
main{padding-left:15px}
.sidebar{position:fixed;top:45px;left:-1000px;margin:0;padding:0;z-index:11;height:calc(100vh - 45px)}
}
@media print{nav.sub,.out-of-band{display:none}}
)css";

constexpr const char* kWords[] = {"vector",  "capacity", "element",  "slice",  "allocator",
                                  "length",  "buffer",   "index",    "panics", "returns",
                                  "reserve", "the",      "of",       "a",      "is",
                                  "which",   "pointer",  "iterator", "memory", "value"};
constexpr const char* kTypes[] = {"usize", "T", "Option<&T>", "&[T]", "Vec<T, A>", "bool"};

// A small generator of the same numbers on every run.
struct Numbers {
  uint32_t state = 12345;
  uint32_t Next(uint32_t below) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % below;
  }
};

std::string Words(Numbers& numbers, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += kWords[numbers.Next(sizeof kWords / sizeof *kWords)];
  }
  return text;
}

std::string Name(int method) {
  return "method_" + std::to_string(method);
}

std::string Icon() {
  return "<svg class=\"icon\" viewBox=\"0 0 24 25\" xmlns=\"http://www.w3.org/2000/svg\">"
         "<path d=\"M18 20h2v3c0 1-1 2-2 2H2c-.998 0-2-1-2-2V5c0-.911.755-1.667 "
         "1.667-1.667h5A3.323 "
         "3.323 0 0110 0a3.323 3.323 0 013.333 3.333h5C19.245 3.333 20 4.09 20 5v8.333h-2V9H2v14h16"
         "v-3z\"/></svg>";
}

std::string Diagram(int method) {
  std::string svg = "<svg width=\"480\" height=\"90\" xmlns=\"http://www.w3.org/2000/svg\">";
  for (int cell = 0; cell < 8; ++cell) {
    const std::string x = std::to_string(10 + cell * 56);
    svg += "<rect x=\"" + x + "\" y=\"20\" width=\"50\" height=\"40\" fill=\"#" +
           (cell < method % 8 ? std::string("cde") : std::string("eee")) +
           "\" stroke=\"#333\"/><text x=\"" + x + "\" y=\"78\" font-size=\"12\">ptr+" +
           std::to_string(cell) + "</text>";
  }
  return svg + "</svg>";
}

std::string CodeLine(Numbers& numbers, int method, int line) {
  switch (numbers.Next(4)) {
    case 0:
      return "<span class=\"kw\">let</span> <span class=\"kw-2\">mut</span> <span "
             "class=\"ident\">v" +
             std::to_string(line) + "</span> = <span class=\"ident\">Vec::with_capacity</span>(" +
             "<span class=\"number\">" + std::to_string(numbers.Next(1000)) + "</span>);";
    case 1:
      return "<span class=\"macro\">assert_eq!</span>(<span class=\"ident\">vec</span>." +
             Name(method) + "(), <span class=\"number\">" + std::to_string(line) + "</span>);";
    case 2:
      return "<span class=\"comment\">// " + Words(numbers, 8) + "</span>";
    default:
      return "<span class=\"kw\">for</span> <span class=\"ident\">x</span> <span "
             "class=\"kw\">in</span> <span class=\"ident\">vec</span>.<span "
             "class=\"ident\">iter</span>() { <span class=\"macro\">println!</span>(<span "
             "class=\"string\">&quot;{}&quot;</span>, <span class=\"ident\">x</span>); }";
  }
}

std::string Method(Numbers& numbers, const RustdocLikeShape& shape, int method) {
  const std::string name = Name(method);
  const char* result = kTypes[numbers.Next(sizeof kTypes / sizeof *kTypes)];
  std::string html =
      "<details class=\"rustdoc-toggle method-toggle\" open><summary><section id=\"method." + name +
      "\" class=\"method has-srclink\"><span class=\"rightside\"><a class=\"srclink\" "
      "href=\"../../src/alloc/vec/mod.rs.html#" +
      std::to_string(400 + method * 17) + "\">source</a></span><h4 class=\"code-header\">" +
      Icon() + "pub fn <a href=\"#method." + name + "\" class=\"fnname\">" + name +
      "</a>(&amp;<span class=\"kw\">mut</span> self, index: <a class=\"primitive\" "
      "href=\"../primitive.usize.html\">usize</a>) -&gt; " +
      std::string(result == std::string("Option<&T>") ? "Option&lt;&amp;T&gt;" : result) +
      "<span class=\"notable-traits\"><span class=\"notable-traits-tooltiptext\">Notable traits"
      "</span></span></h4></section></summary><div class=\"docblock\">";
  for (int paragraph = 0; paragraph < 3; ++paragraph)
    html += "<p>" + Words(numbers, 40 + static_cast<int>(numbers.Next(30))) + " <code>" + name +
            "</code> " + Words(numbers, 12) + ".</p>";
  html += "<h5 id=\"examples-" + std::to_string(method) +
          "\">Examples</h5><div class=\"example-wrap\"><pre class=\"rust "
          "rust-example-rendered\"><code>";
  for (int line = 0; line < shape.code_lines; ++line)
    html += CodeLine(numbers, method, line) + "\n";
  html +=
      "</code></pre><a class=\"test-arrow\" target=\"_blank\" "
      "href=\"https://play.rust-lang.org/?code=fn%20main()%20%7B%7D&amp;edition=2021\">Run</a>"
      "</div>";
  if (shape.table_every > 0 && method % shape.table_every == 0) {
    html += "<table><thead><tr><th>Operation</th><th>Cost</th><th>Notes</th></tr></thead><tbody>";
    for (int row = 0; row < 5; ++row)
      html += "<tr><td><code>" + Name(method + row) + "</code></td><td>O(" +
              std::string(row % 2 ? "1" : "n") + ")</td><td>" + Words(numbers, 10) + "</td></tr>";
    html += "</tbody></table>";
  }
  if (shape.diagram_every > 0 && method % shape.diagram_every == 0) html += Diagram(method);
  return html + "</div></details>";
}

}  // namespace

std::string RustdocLikePage(const RustdocLikeShape& shape) {
  Numbers numbers;
  std::string html =
      "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta name=\"generator\" "
      "content=\"rustdoc\"><title>Vec in std::vec - Rust</title><style>";
  html += kStyle;
  html +=
      "</style></head><body class=\"rustdoc struct\"><nav class=\"sidebar\"><h2 "
      "class=\"location\"><a href=\"#\">Vec</a></h2><div class=\"sidebar-elems\"><section><div "
      "class=\"block\"><h3 class=\"sidebar-title\"><a href=\"#implementations\">Methods</a></h3>"
      "<ul>";
  for (int method = 0; method < shape.methods; ++method)
    html += "<li><a href=\"#method." + Name(method) + "\">" + Name(method) + "</a></li>";
  html +=
      "</ul></div></section></div></nav><main><div class=\"width-limiter\"><section "
      "id=\"main-content\" class=\"content\"><div class=\"main-heading\"><h1 "
      "class=\"fqn\">Struct <a class=\"struct\" href=\"#\">Vec</a></h1><span "
      "class=\"out-of-band\">source</span></div><div class=\"item-decl\"><pre class=\"rust "
      "struct\"><code>pub struct Vec&lt;T, A = Global&gt; { /* private fields */ }</code></pre>"
      "</div><h2 id=\"implementations\">Implementations</h2>";
  for (int method = 0; method < shape.methods; ++method) html += Method(numbers, shape, method);
  html += "</section></div></main></body></html>";
  return html;
}

}  // namespace ebook::bench
