// folvex_image_table DIR: writes the image table's files into DIR.
#include <cstdio>

#include "image_table.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: folvex_image_table DIR\n");
    return 2;
  }
  for (const folvex::testing::TableImage& image : folvex::testing::imageTable()) {
    const std::string path = std::string(argv[1]) + "/" + image.name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // The null test must come first, since fwrite needs an open file. fclose is checked too,
    // because buffered bytes may fail to reach the disk until then. DIR must already exist, as
    // fopen creates no directories.
    if (file == nullptr || std::fwrite(image.file.data(), 1, image.file.size(), file) != image.file.size() ||
        std::fclose(file) != 0) {
      std::fprintf(stderr, "folvex_image_table: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
