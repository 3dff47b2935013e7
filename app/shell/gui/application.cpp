#include "app/shell/gui/application.h"

#include <cstdio>
#include <exception>

namespace ovn::shell {

OrvaneApplication::OrvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool OrvaneApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Event handler failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Event handler failed\n");
    }
    return false;
}

}  // namespace ovn::shell
