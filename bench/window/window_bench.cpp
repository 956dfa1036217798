// The window bench: builds the real window offscreen and runs the named cases, each with a 5 ms
// timer on the window thread whose longest gap between ticks is the longest stall of the event loop.
// Usage: bench_window CASE [ARGS...]  |  bench_window --list
#include "window_bench.h"

#include "window/app_startup.h"
#include "window/main_window.h"
#include "panels/file_list_panel.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"
#include "panels/rename_settings_panel.h"
#include "presentation/dotted_splitter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

std::vector<WindowBenchCase> &registry()
{
    static std::vector<WindowBenchCase> cases;
    return cases;
}

// Peak resident memory of this process in MiB (VmHWM), or -1 where /proc is missing.
double peak_memory_mib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Ticks every 5 ms on the window thread and keeps the largest gap between two ticks.
class StallMeter final
{
public:
    StallMeter()
    {
        m_timer.setInterval(5);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest_ns = std::max(m_longest_ns, now - m_last_ns);
            m_last_ns = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_last_ns = 0;
        m_longest_ns = 0;
        m_timer.start();
    }
    double longest_ms() const { return double(m_longest_ns) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last_ns = 0;
    qint64 m_longest_ns = 0;
};

} // namespace

WindowBenchRegistration::WindowBenchRegistration(WindowBenchCase bench_case)
{
    registry().push_back(std::move(bench_case));
}

void report(const QString &name, const QString &value)
{
    std::printf("  %s: %s\n", qPrintable(name), qPrintable(value));
    std::fflush(stdout);
}

bool wait_until(const std::function<bool()> &done, int timeout_ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    prepare_application_attributes();
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QStringLiteral("--list")) {
        for (const WindowBenchCase &c : registry())
            std::printf("%s\t%s\n", qPrintable(c.name), qPrintable(c.description));
        return args.isEmpty() ? 2 : 0;
    }
    const WindowBenchCase *chosen = nullptr;
    for (const WindowBenchCase &c : registry()) {
        if (c.name == args.first())
            chosen = &c;
    }
    if (!chosen) {
        std::fprintf(stderr, "bench_window: unknown case %s (see --list)\n", qPrintable(args.first()));
        return 2;
    }
    apply_application_theme(app);
    // The window at its usual size, whatever the offscreen screen's size.
    MainWindow::available_area_seam = [] { return QRect(0, 0, 1920, 1080); };
    MainWindow window;
    window.show();
    QTemporaryDir work;
    wait_until([] { return false; }, 200); // let the window settle before measuring

    StallMeter meter;
    QElapsedTimer wall;
    meter.start();
    wall.start();
    std::printf("%s\n", qPrintable(chosen->name));
    const bool ok = chosen->run(window, work, args.mid(1));
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    std::printf("  longest stall: %.1f ms\n  wall time: %.3f s\n  peak memory: %.1f MiB\n  result: %s\n",
        meter.longest_ms(), seconds, peak_memory_mib(), ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
