// Loading a large table of contents into the real tree control, offscreen: the time of the load
// and of the first paint, the memory it takes at its peak, and what stays per node. The stream is
// made as the builder makes it, from an outline through OutlineToTocTree and WriteTocStream.
//
//   toc_tree_bench [--nodes <n>] [--runs <n>] [--bare]
//
// --bare makes nodes as small as a stream allows (a one-byte caption, no data block), as in a
// hostile record; without it every node has the builder's 512-byte block.
//
// Not Google Benchmark: the memory figures need a fresh process, so each run of the program
// measures its first load for memory and every load (a fresh tree each time) for time.

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>

#include "controls/toc_stream.h"
#include "ebook-build/toc_outline.h"
#include "proc_text.h"
#include "viewer/tree_view_ex.h"

namespace ebook::bench {
namespace {

std::string StatusText() {
  std::ifstream in("/proc/self/status");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

long StatusKb(const char* key) {
  return NumberField(StatusText(), key).value_or(-1);
}

// Sets VmHWM back to the RSS of now, so the next peak is the load's own.
bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

size_t HeapInUse() {
  return mallinfo2().uordblks;
}

// Chapters of ten sections of nine pages: a tree of three levels, like a large manual.
std::vector<OutlineEntry> Outline(size_t count) {
  std::vector<OutlineEntry> entries;
  entries.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    OutlineEntry entry;
    const size_t chapter = i / 100, section = i / 10 % 10, page = i % 10;
    entry.depth = page != 0 ? 2 : section != 0 ? 1 : 0;
    entry.caption = "Chapter " + std::to_string(chapter + 1);
    if (entry.depth >= 1) entry.caption += ", section " + std::to_string(section + 1);
    if (entry.depth == 2) entry.caption += ", page " + std::to_string(page);
    entry.page = "chapter" + std::to_string(chapter + 1) + "/page" + std::to_string(i) + ".htm";
    entries.push_back(std::move(entry));
  }
  return entries;
}

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

Bytes Record(size_t nodes, bool bare) {
  TocTree tree = OutlineToTocTree(Outline(nodes));
  if (bare) {
    std::vector<TocNode*> pending;
    for (auto& node : tree.top_level) pending.push_back(node.get());
    while (!pending.empty()) {
      TocNode* node = pending.back();
      pending.pop_back();
      node->caption = "n";
      node->data.reset();
      for (auto& child : node->children) pending.push_back(child.get());
    }
  }
  return WriteTocStream(tree);
}

int Run(size_t nodes, int runs, bool bare) {
  const Bytes record = Record(nodes, bare);
  // What building the record freed goes back to the system, so the RSS figures start clean.
  malloc_trim(0);
  std::printf("%zu nodes, a record of %.1f MB (inflated)\n", nodes, record.size() / 1e6);

  std::vector<double> load_ms, paint_ms;
  for (int run = 0; run < runs; ++run) {
    const bool first = run == 0;
    const long rss_before = StatusKb("VmRSS");
    const size_t heap_before = HeapInUse();
    const bool peak_reset = first && ResetPeak();
    auto tree = std::make_unique<TTreeViewEx>();
    tree->resize(240, 600);

    const auto start = std::chrono::steady_clock::now();
    {
      // As the window loads it: the record copied into a stream that lives only for the load.
      MemoryStream stream;
      StringToStream(record, stream);
      tree->LoadTree(&stream);
    }
    const auto loaded = std::chrono::steady_clock::now();
    tree->show();
    QApplication::processEvents();
    tree->repaint();
    const auto painted = std::chrono::steady_clock::now();
    load_ms.push_back(Ms(loaded - start));
    paint_ms.push_back(Ms(painted - loaded));

    if (first) {
      const long peak = StatusKb("VmHWM");
      const long rss_after = StatusKb("VmRSS");
      const size_t heap_after = HeapInUse();
      const size_t shown = tree->tree().top_level.size();
      std::printf("top-level items %zu (of %d in the control)\n", shown, tree->topLevelItemCount());
      if (peak_reset) {
        std::printf("peak memory during load and paint: %.1f MB above the start\n",
                    (peak - rss_before) / 1024.0);
      } else {
        std::printf("peak memory: not measured (/proc/self/clear_refs not writable)\n");
      }
      std::printf("memory kept by the tree: RSS %.1f MB, heap %.1f MB, %.0f heap bytes a node\n",
                  (rss_after - rss_before) / 1024.0, (heap_after - heap_before) / 1e6,
                  static_cast<double>(heap_after - heap_before) / static_cast<double>(nodes));
    }
    const auto freeing = std::chrono::steady_clock::now();
    tree.reset();
    if (first)
      std::printf("freeing the tree: %.0f ms\n", Ms(std::chrono::steady_clock::now() - freeing));
  }
  std::printf("load: median %.0f ms of %d runs (first %.0f ms)\n", Median(load_ms), runs,
              load_ms.front());
  std::printf("first paint: median %.0f ms\n", Median(paint_ms));
  return 0;
}

}  // namespace
}  // namespace ebook::bench

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  size_t nodes = 100000;
  int runs = 5;
  bool bare = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--nodes" && i + 1 < argc) {
      nodes = std::strtoul(argv[++i], nullptr, 10);
    } else if (option == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (option == "--bare") {
      bare = true;
    } else {
      std::fprintf(stderr, "usage: toc_tree_bench [--nodes <n>] [--runs <n>] [--bare]\n");
      return 2;
    }
  }
  QApplication app(argc, argv);
  return ebook::bench::Run(nodes, runs, bare);
}
