// ovn-package-tool: key pairs and signed manifests for package folders.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/common/atomic_file.h"
#include "tools/package_signing.h"

namespace {

int usage() {
    std::cerr << "usage: ovn-package-tool keygen PRIVATE_KEY_FILE PUBLIC_KEY_FILE\n"
                 "       ovn-package-tool sign PACKAGE_DIR PRIVATE_KEY_FILE\n"
                 "       ovn-package-tool public-key PRIVATE_KEY_FILE PUBLIC_KEY_FILE\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ovn::packaging;
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Each command takes two operands, so one count check serves them all and args[1] and args[2]
    // exist below.
    if (args.size() != 3)
        return usage();
    try {
        if (args[0] == "keygen") {
            write_key_pair(generate_key_pair(), args[1], args[2]);
        } else if (args[0] == "sign") {
            sign_package(args[1], ovn::read_whole_file(args[2]));
        } else if (args[0] == "public-key") {
            // Here the private key comes first and the output second, whereas sign takes the
            // folder first. The output is the raw key bytes, as keygen writes them.
            ovn::write_file_atomically(args[2], public_key_of(ovn::read_whole_file(args[1])));
        } else {
            return usage();
        }
    } catch (const std::exception& e) {
        // Failed work exits with 1 and wrong usage with 2, so scripts can tell them apart.
        std::cerr << "ovn-package-tool: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
