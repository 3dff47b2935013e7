// Builds the model RFP that ships in assets/ from its markup source.
//
//   ovn-build-model-rfp SOURCE.txt OUT.pdf
//
// The same source always gives the same bytes, so the committed PDF can be
// checked against its source.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "model_rfp.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ovn-build-model-rfp SOURCE.txt OUT.pdf\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "ovn-build-model-rfp: cannot read %s\n", argv[1]);
            return 1;
        }
        const std::string source((std::istreambuf_iterator<char>(in)), {});
        const std::string pdf = ovn::fixtures::build_model_rfp(source);
        const std::filesystem::path out = argv[2];
        std::filesystem::path tmp = out;
        tmp += ".tmp";
        ovn::fixtures::save_file(tmp, pdf);
        std::filesystem::rename(tmp, out);
        std::printf("%s: %zu bytes\n", argv[2], pdf.size());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ovn-build-model-rfp: %s\n", e.what());
        return 1;
    }
}
