// Composes the production's animation script and writes it, together with the times at which the
// walkers reach its goals (which the music generator accents), and on request a contact sheet of
// CPU previews of the world.
//
//   make_script <deps dir> <animation.ron> <goal reach times> [--sheet <file.png> [times...]]
//
// The deps dir is the bootstrap's .deps folder, which holds the fonts by which the texts are
// measured and the sheet is labelled.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "composition.hpp"
#include "nodes/script/script_writer.hpp"
#include "preview_sheet.hpp"

namespace {

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_script: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) {
    std::fprintf(stderr, "make_script: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace glint;
  using namespace glint::tools;
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: make_script <deps dir> <animation.ron> <goal reach times> "
                 "[--sheet <file.png> [seconds...]]\n");
    return 2;
  }
  const std::string deps = argv[1];
  SheetFonts fonts{
      read_file(deps + "/fonts-inconsolata/node_modules/@fontsource/inconsolata/files/"
                       "inconsolata-latin-300-normal.woff2"),
      read_file(deps + "/fonts-major-mono/node_modules/@fontsource/major-mono-display/files/"
                       "major-mono-display-latin-400-normal.woff2")};

  const Composition made = compose(fonts);
  // An unfinished composition is kept beside the script, for looking at, and replaces nothing.
  const std::string suffix = made.complete ? "" : ".unfinished";
  write_file(argv[2] + suffix, write_animation(made.script) + "\n");
  write_file(argv[3] + suffix, goal_reach_times_text(made.reaches));

  if (argc >= 6 && std::string(argv[4]) == "--sheet") {
    std::vector<double> times;
    for (int k = 6; k < argc; ++k) times.push_back(std::atof(argv[k]));
    if (times.empty()) times = sheet_times();
    write_preview_sheet(argv[5], made.script, made.run, made.reaches, fonts, times);
  }
  return made.complete ? 0 : 1;
}
