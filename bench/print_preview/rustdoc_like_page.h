#pragma once
// A heavy page of the shape rustdoc (Debian 12's, 1.63) writes for a type with many methods: a
// side bar of links beside the content, which its narrow layout (paper width included) turns into
// a fixed box out of sight; headers of code, long highlighted code blocks, tables and small
// inline SVG pictures. The same bytes on every run.

#include <string>

namespace ebook::bench {

struct RustdocLikeShape {
  int methods = 100;      // each with a header, a few paragraphs and a code block
  int code_lines = 18;    // lines of each code block
  int table_every = 4;    // a table of five rows after every fourth method
  int diagram_every = 8;  // an inline SVG diagram after every eighth method
};

std::string RustdocLikePage(const RustdocLikeShape& shape = {});

}  // namespace ebook::bench
