// Build tool: writes the pixels of a PNG as C++ source, so that the program carries its icon
// without reading a file or linking an image library at run time.
// Usage: rgb_embed_icon ICON.png OUTPUT.cpp
#include <FL/Fl_PNG_Image.H>

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s ICON.png OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  Fl_PNG_Image png(argv[1]);
  const int depth = png.d();
  if (png.fail() != 0 || png.count() < 1 || (depth != 3 && depth != 4)) {
    std::fprintf(stderr, "%s: %s is not an RGB or RGBA PNG\n", argv[0], argv[1]);
    return 1;
  }
  const int width = png.w();
  const int height = png.h();
  const int stride = png.ld() != 0 ? png.ld() : width * depth;
  const auto* pixels = reinterpret_cast<const unsigned char*>(png.data()[0]);

  std::ofstream out(argv[2], std::ios::trunc);
  out << "// Generated at build time from the program's PNG icon by rgb_embed_icon; not edited.\n"
         "#include \"platform/fltk/program_icon.h\"\n\n"
         "namespace platform::fltk {\n\n"
      << "const int kProgramIconWidth = " << width << ";\n"
      << "const int kProgramIconHeight = " << height << ";\n"
      << "// RGBA, row by row from the top.\n"
         "const unsigned char kProgramIconPixels[] = {\n";
  for (int y = 0; y < height; ++y) {
    out << "   ";
    for (int x = 0; x < width; ++x) {
      const unsigned char* pixel = pixels + y * stride + x * depth;
      for (int channel = 0; channel < 4; ++channel) {
        const int value = channel < depth ? pixel[channel] : 255;
        out << ' ' << value << ',';
      }
    }
    out << '\n';
  }
  out << "};\n\n}  // namespace platform::fltk\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 1;
  }
  return 0;
}
