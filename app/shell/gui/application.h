#pragma once

#include <QApplication>

namespace ovn::shell {

// The application object. A failure that escapes one event handler abandons
// that handler only (it is written to standard error); the window stays open.
class OrvaneApplication : public QApplication {
public:
    OrvaneApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace ovn::shell
