// Times the metadata reading of the ExifTool client over N stamped JPEGs against one single
// `exiftool -csv` process reading the same sixteen tags over the same files, in the same run: with
// ExifTool kept running between batches (as a worker run reads) and, beside it, with one ExifTool
// process per batch. Prints every round and the median ratios (client / single process); the
// target for the kept-running client is at most 0.6. A second, mixed folder of the same size (half
// the JPEGs, half copies of real raw files of ten camera formats, each with an .xmp sidecar that is
// never read) is timed the same way, and its single process against the JPEGs' one: raw files must
// cost ExifTool no more per file than JPEGs.
//
// Usage: bench_metadata [files=2000] [rounds=5] [--strict]
//   --strict  exit with 1 when the median ratio misses the target
#include "metadata/exiftool_client.h"
#include "media_fixtures.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <iterator>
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

// Half of `jpegs` and as many copies of the corpus's raw files, in a folder of their own, with an
// .xmp beside every raw file. Gives the media files.
QStringList make_mixed_folder(const QString &folder, const QStringList &jpegs)
{
    static const char *const raws[] = {"CanonRaw.cr2", "CanonRaw.cr3", "CanonRaw.crw", "Nikon.nef",
        "FujiFilm.raf", "Panasonic.rw2", "DNG.dng", "Minolta.mrw", "PhaseOne.iiq", "SigmaDP2.x3f"};
    QDir().mkpath(folder);
    QStringList files;
    const qsizetype half = jpegs.size() / 2;
    for (qsizetype i = 0; i < half; ++i) {
        const QString jpeg = folder + QStringLiteral("/DSC_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
        if (!QFile::copy(jpegs.at(i), jpeg))
            qFatal("cannot copy %s", qPrintable(jpegs.at(i)));
        files << jpeg;
    }
    for (qsizetype i = 0; i < jpegs.size() - half; ++i) {
        const QString source = QString::fromLatin1(raws[i % std::size(raws)]);
        const QString stem = folder + QStringLiteral("/DSC_%1").arg(i, 4, 10, QLatin1Char('0'));
        const QString raw = copy_corpus_file(QStringLiteral("exiftool-raw/") + source,
            stem + u'.' + QFileInfo(source).suffix().toUpper());
        if (raw.isEmpty())
            qFatal("the raw camera files of the corpus are missing");
        write_file(stem + QStringLiteral(".xmp"), "<x:xmpmeta/>");
        files << raw;
    }
    return files;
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

    const QStringList mixed = make_mixed_folder(work.path() + QStringLiteral("/mixed"), files);

    std::vector<double> ratios;
    std::vector<double> mixed_ratios;
    std::vector<double> raw_cost_ratios;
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
        int mixed_rows = 0;
        int mixed_records = 0;
        double mixed_single_cpu = 0;
        double mixed_client_cpu = 0;
        const double mixed_single = time_single_process(mixed, &mixed_rows, &mixed_single_cpu);
        const double mixed_client
            = time_client(mixed, true, checked.exiftool_version, &mixed_records, &mixed_client_cpu);
        if (mixed_rows != file_count || mixed_records != file_count)
            qFatal("mixed folder: expected %d records, got %d (single process: %d rows)", file_count, mixed_records,
                mixed_rows);
        mixed_ratios.push_back(mixed_client / mixed_single);
        raw_cost_ratios.push_back(mixed_single / single);
        std::printf("%5s %12.3f %14.3f %16s %10.3f   mixed raw + JPEG\n", "", mixed_single, mixed_client, "-",
            mixed_client / mixed_single);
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
    const auto [mixed_low, mixed_high] = std::minmax_element(mixed_ratios.begin(), mixed_ratios.end());
    const double mixed_result = median(mixed_ratios);
    std::printf("mixed raw + JPEG folder, median ratio (kept-open client / single process): %.3f (min %.3f, max "
                "%.3f)  target <= %.1f: %s\n",
        mixed_result, *mixed_low, *mixed_high, kTarget, mixed_result <= kTarget ? "met" : "MISSED");
    std::printf("single process, mixed folder / JPEG folder (cost per file of raw + JPEG against JPEG): %.3f\n",
        median(raw_cost_ratios));
    std::printf("load average at the end: %s\n", qPrintable(load_average()));
    return strict && (result > kTarget || mixed_result > kTarget) ? 1 : 0;
}
