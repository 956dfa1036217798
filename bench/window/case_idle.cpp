// The idle window: the floor every other case is compared against.
#include "window_bench.h"

static const WindowBenchRegistration idle_case(
    { QStringLiteral("idle"), QStringLiteral("the window doing nothing for one second"),
        [](MainWindow &, QTemporaryDir &, const QStringList &) {
            wait_until([] { return false; }, 1000);
            return true;
        } });
