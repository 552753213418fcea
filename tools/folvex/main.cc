// folvex: runs the library's jobs on image files.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "measures/image_statistics.h"

namespace {

// Reads a binary grey PGM (P5, maxval 255).
bool readPgm(const char* path, std::vector<uint8_t>& pixels, int& width, int& height) {
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    std::fprintf(stderr, "folvex: %s: cannot open\n", path);
    return false;
  }
  int maxval = 0;
  const bool header = std::fscanf(f, "P5 %d %d %d", &width, &height, &maxval) == 3 && maxval == 255 &&
                      width > 0 && height > 0 && width <= 16384 && height <= 16384 && std::fgetc(f) != EOF;
  if (!header) {
    std::fprintf(stderr, "folvex: %s: not a binary 8-bit PGM\n", path);
    std::fclose(f);
    return false;
  }
  pixels.resize(static_cast<size_t>(width) * height);
  const bool complete = std::fread(pixels.data(), 1, pixels.size(), f) == pixels.size();
  std::fclose(f);
  if (!complete) std::fprintf(stderr, "folvex: %s: truncated\n", path);
  return complete;
}

int statsCommand(const char* path) {
  std::vector<uint8_t> pixels;
  int width = 0, height = 0;
  if (!readPgm(path, pixels, width, height)) return 1;
  float v[8];
  folvex::computeIntensityStatistics(pixels.data(), width, height, &v[0], &v[1], &v[2], &v[3]);
  folvex::computeGradientStatistics(pixels.data(), width, height, &v[4], &v[5], &v[6], &v[7]);
  std::printf("%s: %d x %d\n", path, width, height);
  std::printf("%-10s %10s %10s %10s %10s\n", "", "minimum", "mean", "maximum", "deviation");
  std::printf("%-10s %10g %10g %10g %10g\n", "intensity", v[0], v[1], v[2], v[3]);
  std::printf("%-10s %10g %10g %10g %10g\n", "gradient", v[4], v[5], v[6], v[7]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "stats") == 0) return statsCommand(argv[2]);
  std::fprintf(stderr, "usage: folvex stats FILE.pgm\n");
  return 2;
}
