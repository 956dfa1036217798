// Times the metadata reading of the ExifTool client over N stamped JPEGs against one single
// `exiftool -csv` process reading the same sixteen tags over the same files, in the same run: with
// ExifTool kept running between batches (as a worker run reads) and, beside it, with one ExifTool
// process per batch. Prints every round and the median ratios (client / single process); the
// target for the kept-running client is at most 0.6.
//
// Usage: bench_metadata [files=2000] [rounds=5] [--strict]
//   --strict  exit with 1 when the median ratio misses the target
#include "metadata/exiftool_client.h"
#include "media_fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double kTarget = 0.6;

// CPU seconds (user + system) used so far by ended child processes.
double children_cpu_seconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The floor: every file read by one ExifTool process with the client's own arguments.
double time_single_process(const QStringList &files, int *rows, double *cpu)
{
    const double cpu_before = children_cpu_seconds();
    QTemporaryFile list(QDir::tempPath() + QStringLiteral("/bench_list_XXXXXX.txt"));
    if (!list.open())
        qFatal("cannot write the file list");
    list.write(exiftool_argument_file_bytes(files));
    list.close();

    QStringList arguments { QStringLiteral("-csv"), QStringLiteral("-d"), EXIFTOOL_DATE_FORMAT };
    arguments += EXIFTOOL_METADATA_TAGS;
    arguments += { QStringLiteral("-charset"), QStringLiteral("filename=utf8"), QStringLiteral("-charset"),
        QStringLiteral("exif=utf8"), QStringLiteral("-@"), list.fileName() };
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(QStringLiteral("exiftool"), arguments);
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        qFatal("the single exiftool process failed");
    const QByteArray out = process.readAllStandardOutput();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    *rows = int(out.count('\n')) - 1;
    *cpu = children_cpu_seconds() - cpu_before;
    return seconds;
}

// The client as a worker run uses it: the processes' start-up and their end are timed too.
double time_client(
    const QStringList &files, bool keep_running, const QString &version, int *records, double *cpu)
{
    const double cpu_before = children_cpu_seconds();
    ExifToolClient client;
    client.exiftool_path = QStringLiteral("exiftool");
    client.exiftool_version = version;
    QElapsedTimer clock;
    clock.start();
    if (keep_running)
        client.begin_session();
    const MediaMetadataResult result = client.get_media_metadata(files, 0, 0, 100, {}, {}, {});
    client.end_session();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    *records = int(result.records.size());
    *cpu = children_cpu_seconds() - cpu_before;
    return seconds;
}

QString load_average()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(file.readAll()).section(u' ', 0, 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool strict = args.removeAll(QStringLiteral("--strict")) > 0;
    const int file_count = args.size() > 0 ? args.at(0).toInt() : 2000;
    const int rounds = args.size() > 1 ? args.at(1).toInt() : 5;
    if (file_count <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_metadata [files] [rounds] [--strict]\n");
        return 2;
    }

    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/bench_metadata_XXXXXX"));
    QElapsedTimer setup;
    setup.start();
    const QStringList files = make_stamped_jpegs(work.path() + QStringLiteral("/photos"), file_count,
        QDateTime(QDate(2023, 1, 1), QTime(0, 0), Qt::UTC), 61);
    const ExifToolBatchPlan plan = exiftool_batch_plan(files.size());
    const int parallel = std::min({ 2, std::max(1, QThread::idealThreadCount()), plan.batch_count });
    std::printf(
        "metadata reading: %d stamped JPEGs (made in %.1f s), %d batches of %d, %d side by side, %d cores\n",
        file_count, double(setup.elapsed()) / 1000.0, plan.batch_count, plan.batch_size, parallel,
        QThread::idealThreadCount());
    ExifToolClient checked;
    if (!checked.check_available())
        qFatal("exiftool was not found");
    std::printf("load average at the start: %s\n", qPrintable(load_average()));
    std::printf("%5s %12s %14s %16s %10s %16s\n", "round", "single (s)", "kept open (s)", "per batch (s)",
        "ratio", "per-batch ratio");

    std::vector<double> ratios;
    std::vector<double> per_batch_ratios;
    std::vector<double> cpu_ratios;
    for (int round = 1; round <= rounds; ++round) {
        int rows = 0;
        int records = 0;
        int per_batch_records = 0;
        // Alternate the order so that neither side always runs on a warmer cache.
        double single = 0;
        double client = 0;
        double single_cpu = 0;
        double client_cpu = 0;
        double per_batch_cpu = 0;
        if (round % 2) {
            single = time_single_process(files, &rows, &single_cpu);
            client = time_client(files, true, checked.exiftool_version, &records, &client_cpu);
        } else {
            client = time_client(files, true, checked.exiftool_version, &records, &client_cpu);
            single = time_single_process(files, &rows, &single_cpu);
        }
        const double per_batch
            = time_client(files, false, checked.exiftool_version, &per_batch_records, &per_batch_cpu);
        if (records != file_count || per_batch_records != file_count || rows != file_count)
            qFatal("expected %d records, got %d / %d (single process: %d rows)", file_count, records,
                per_batch_records, rows);
        ratios.push_back(client / single);
        per_batch_ratios.push_back(per_batch / single);
        cpu_ratios.push_back(client_cpu / single_cpu);
        std::printf("%5d %12.3f %14.3f %16.3f %10.3f %16.3f\n", round, single, client, per_batch,
            client / single, per_batch / single);
        std::fflush(stdout);
    }
    const double result = median(ratios);
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("median ratio (kept-open client / single exiftool -csv process): %.3f (min %.3f, max %.3f)  "
                "target <= %.1f: %s\n",
        result, *low, *high, kTarget, result <= kTarget ? "met" : "MISSED");
    const auto [per_low, per_high] = std::minmax_element(per_batch_ratios.begin(), per_batch_ratios.end());
    std::printf("median ratio, one process per batch: %.3f (min %.3f, max %.3f)\n", median(per_batch_ratios),
        *per_low, *per_high);
    // Wall-clock ratios depend on how busy the machine's cores are; the CPU ratio does not.
    std::printf(
        "median CPU-time ratio (kept-open client's children / single process): %.3f\n", median(cpu_ratios));
    std::printf("load average at the end: %s\n", qPrintable(load_average()));
    return strict && result > kTarget ? 1 : 0;
}
