// orvane: the launcher. Its payload (the application program and the package
// public key) is linked in from a generated assembler file.
#include <string>
#include <vector>

#include "launcher/launcher.h"

extern "C" {
extern const unsigned char ovn_payload_app[];
extern const unsigned char ovn_payload_app_end[];
extern const unsigned char ovn_package_public_key[];
extern const unsigned char ovn_package_public_key_end[];
}

int main(int argc, char** argv) {
    const ovn::launcher::Payload payload{
        {ovn_payload_app, static_cast<size_t>(ovn_payload_app_end - ovn_payload_app)},
        {ovn_package_public_key,
         static_cast<size_t>(ovn_package_public_key_end - ovn_package_public_key)}};
    return ovn::launcher::run_launcher(std::vector<std::string>(argv + 1, argv + argc), payload);
}
