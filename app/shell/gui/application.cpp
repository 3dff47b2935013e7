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
        // Qt's event loop must not be unwound: whatever was thrown, the
        // handler is abandoned and the failure reported.
        std::fprintf(stderr, "Event handler failed: an exception of unknown type\n");
    }
    return false;
}

}  // namespace ovn::shell
