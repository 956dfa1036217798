#pragma once

#include <QString>

#include <functional>

class MainWindow;
class QTemporaryDir;

// One measured case of the window bench: it drives the real window (built offscreen) and returns
// when its work is done. The bench measures the longest stall of the window's event loop while the
// case runs and the process's peak memory; a case may add figures of its own through `report`.
struct WindowBenchCase {
    QString name;
    QString description;
    std::function<bool(MainWindow &window, QTemporaryDir &work, const QStringList &args)> run;
};

// Registers a case at start-up (one static WindowBenchRegistration per case file).
struct WindowBenchRegistration {
    explicit WindowBenchRegistration(WindowBenchCase bench_case);
};

// Prints one extra figure of the running case ("name: value").
void report(const QString &name, const QString &value);

// Runs the window's event loop until `done` gives true or `timeout_ms` passes; gives `done()`.
bool wait_until(const std::function<bool()> &done, int timeout_ms);
