/*
 * Runs a preview over the selection, groups its records by camera and reports each camera's span
 * of capture times with its clock correction. With --match it works out instead the correction
 * between the cameras of two files and prints it as a --clock option or as JSON. Both paths share
 * the same preview, the same merged corrections and the camera names given by cameras_of, so a
 * printed name can be handed back to --clock. Error messages go through print_err_line, while
 * results go through print_out_line or print_json. The return value is the exit code listed in
 * cli_usage().
 */
#include "cli_print.h"
#include "cli_session.h"

#include "config/app_config_io.h"
#include "engine/job_thread.h"
#include "naming/camera_clock.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>

namespace {

using Json = nlohmann::ordered_json;

// The quotes make the T a literal letter in the format. The text carries no zone offset.
QString iso_text(const LocalDateTime &time)
{
    return time.to_string(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

QString shown_text(const LocalDateTime &time)
{
    return time.to_string(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// A name holds four digits of year.
bool nameable(const LocalDateTime &time)
{
    const QDate date = time.date();
    return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

// The --clock option as a shell takes it back: in double quotes, with the characters a shell reads
// inside them escaped, so a camera's name can never run as a command when pasted.
QString clock_argument(const QString &camera, qint64 seconds)
{
    // Only the four characters that stay special inside double quotes get a backslash: a camera
    // called Cam$1 is printed as Cam\$1.
    QString quoted;
    const QString text = camera + u'=' + format_clock_correction(seconds);
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\' || c == u'$' || c == u'`')
            quoted += u'\\';
        quoted += c;
    }
    return QStringLiteral("--clock \"%1\"").arg(quoted);
}

// Compares absolute paths as text, so a relative argument matches the record's full path. Symbolic
// links are not resolved: a link and its target count as two files.
bool same_file(const QString &a, const QString &b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace

// Usage checks come first, so a wrong call ends before any file is read. Then the preview fills
// the records, and either the --match branch or the camera list ends the run.
int CliSession::run_cameras()
{
    int folders = 0;
    for (const QString &path : m_options.paths)
        folders += QFileInfo(path).isDir() ? 1 : 0;
    // This check stands before the general one below, so that a folder given with --match gets the
    // message about two files.
    if (m_options.match && folders > 0) {
        print_err_line(
            QCoreApplication::translate("Cli", "'cameras --match' takes two files: REFERENCE and OTHER"));
        return 2;
    }
    // One folder alone is fine and so are several files; a folder next to anything else is
    // refused.
    if (folders > 0 && m_options.paths.size() > 1) {
        print_err_line(QCoreApplication::translate("Cli", "vellamorine-cli: give one folder, or files"));
        write_err_raw(cli_usage());
        return 2;
    }

    const ConfigMap stored = load_app_config();
    const StartupSettings saved = read_startup_settings(stored);
    const AppConfig config = cli_run_config(m_options, stored);
    // The parser refuses --clock together with --match, so in a match these are the saved
    // corrections only.
    const QHash<QString, qint64> corrections
        = merged_clock_corrections(saved.camera_clocks, m_options.clocks);
    // Two files of one folder are named as the cameras of that folder are, so that the --clock printed
    // names the camera as a preview of the folder does (a model's serial shows only where the folder
    // holds two bodies of it).
    const QString folder = QFileInfo(m_options.paths.value(0)).absolutePath();
    const bool one_folder = m_options.match && folder == QFileInfo(m_options.paths.value(1)).absolutePath();
    // For two files of one folder the whole folder is read, and the two records are picked out of
    // the result further down.
    const QStringList inputs = one_folder ? QStringList { folder } : worker_inputs(config.format_filter);

    PreviewResult preview;
    {
        // The job lives in its own block, so it is destroyed before the result is used. The
        // preview is declared outside it because the handler copies the result there by reference.
        JobThread job(PreviewRequest { inputs, config });
        connect(
            &job, &JobThread::preview_finished, this, [&preview](const PreviewResult &r) { preview = r; });
        run_job(job);
    }
    // A stop is tested before success, so a cancelled run ends with 3 and is not reported as a
    // failure.
    if (m_stop_requested || preview.end.cancelled)
        return 3;
    if (!preview.end.success) {
        report_failure(preview.end, preview.end.outcome);
        return 1;
    }
    FileInfoList records;
    // Rows without a record have nothing to group and are left out.
    for (const PreviewRow &row : std::as_const(preview.rows)) {
        if (row.record)
            records.append(row.record);
    }
    // The keys are plain pointers into the records, so the records list must stay alive and
    // unchanged while names is in use.
    QHash<const FileInfo *, QString> names;
    const QList<CameraFiles> cameras = cameras_of(records, corrections, &names);

    if (m_options.match) {
        // Each file by itself: a capture time of its own (not its folder's day) and its camera.
        const FileInfo *chosen[2] = { nullptr, nullptr };
        for (int i = 0; i < 2; ++i) {
            const QString &path = m_options.paths.at(i);
            for (const FileInfoPtr &record : std::as_const(records)) {
                if (same_file(record->path, path))
                    chosen[i] = record.get();
            }
            // The pointer is still null when the preview gave no record for the file. A date taken
            // from the folder is refused too, since it says nothing about the camera's clock.
            if (!chosen[i] || chosen[i]->is_folder_date_fallback) {
                print_err_line(
                    QCoreApplication::translate("Cli", "%1 has no capture time of its own to match.")
                        .arg(path));
                return 2;
            }
        }
        const QString reference = names.value(chosen[0]);
        const QString other = names.value(chosen[1]);
        // Two files of one camera share one clock, so no difference between clocks can be read
        // from them.
        if (reference == other) {
            print_err_line(QCoreApplication::translate(
                "Cli", "Both files are from %1: give one file of each of two cameras.")
                               .arg(reference));
            return 2;
        }
        // The reference's own correction goes in as well, so a reference camera whose clock is
        // already corrected counts with its corrected time.
        const qint64 seconds = matching_clock_correction(
            chosen[0]->capture_time, corrections.value(reference), chosen[1]->capture_time);
        // The result may have either sign, so both ends of the range are tested.
        if (seconds > max_clock_correction_seconds() || seconds < -max_clock_correction_seconds()) {
            print_err_line(QCoreApplication::translate(
                "Cli", "The two capture times are too far apart for a clock's error."));
            return 2;
        }
        if (m_options.json) {
            print_json(Json { { "camera", utf8(other) }, { "clock", utf8(format_clock_correction(seconds)) },
                { "clock_seconds", seconds } });
        } else {
            print_out_line(clock_argument(other, seconds));
        }
        return 0;
    }

    // A correction given for this run must name a camera of the selection: a typo would otherwise
    // correct nothing, silently.
    QStringList known;
    for (const CameraFiles &camera : cameras)
        known.append(camera.name);
    // Only the corrections of this command line are checked. A saved one may belong to a camera
    // that has no file in this selection.
    for (const ClockOption &clock : std::as_const(m_options.clocks)) {
        if (known.contains(clock.camera))
            continue;
        print_err_line(
            QCoreApplication::translate("Cli", "No camera \"%1\" in this selection. Its cameras: %2.")
                .arg(clock.camera,
                    known.isEmpty() ? QCoreApplication::translate("Cli", "none")
                                    : known.join(QCoreApplication::translate("Cli", ", "))));
        return 2;
    }
    for (const CameraFiles &camera : cameras) {
        // One shift applies to the whole camera, so testing its first and last time is enough. A
        // correction of -60 seconds on a first time of 0001-01-01 00:00:10 would leave year 1 and
        // is refused. Cameras without a correction skip the test.
        if (camera.clock_seconds != 0
            && (!nameable(camera.first.add_seconds(camera.clock_seconds))
                || !nameable(camera.last.add_seconds(camera.clock_seconds)))) {
            print_err_line(QCoreApplication::translate(
                "Cli", "The clock correction %1 of %2 moves a capture time outside the years 1 to 9999.")
                               .arg(format_clock_correction(camera.clock_seconds), camera.name));
            return 2;
        }
    }

    // Tells a correction of this run from a saved one. The saved setting date is shown only for
    // the latter, as it would not describe a value typed just now.
    const auto given_now = [this](const QString &camera) {
        return std::any_of(m_options.clocks.cbegin(), m_options.clocks.cend(),
            [&camera](const ClockOption &clock) { return clock.camera == camera; });
    };
    if (m_options.json) {
        Json list = Json::array();
        for (const CameraFiles &camera : cameras) {
            Json item { { "name", utf8(camera.name) }, { "files", camera.files },
                { "first", utf8(iso_text(camera.first)) }, { "last", utf8(iso_text(camera.last)) },
                { "clock_seconds", camera.clock_seconds } };
            // clock_seconds is present for each camera, 0 meaning no correction; the corrected
            // times are added only where they differ from the recorded ones.
            if (camera.clock_seconds != 0) {
                item["corrected_first"] = utf8(iso_text(camera.first.add_seconds(camera.clock_seconds)));
                item["corrected_last"] = utf8(iso_text(camera.last.add_seconds(camera.clock_seconds)));
                if (!given_now(camera.name) && saved.camera_clocks_set.contains(camera.name))
                    item["clock_set"] = utf8(saved.camera_clocks_set.value(camera.name));
            }
            list.push_back(std::move(item));
        }
        print_json(Json { { "cameras", std::move(list) } });
        return 0;
    }
    // The message does not go into the result, and an empty selection still ends with 0.
    if (cameras.isEmpty())
        print_err_line(QCoreApplication::translate("Cli", "No file with a capture time in this selection."));
    for (const CameraFiles &camera : cameras) {
        // The translation call fills in %Ln with the file count. The three texts then go in
        // through a single arg() call, so a camera name that itself contains %2 is not filled in
        // again.
        QString line = QCoreApplication::translate("Cli", "%1: %Ln files, %2 to %3", nullptr, camera.files)
                           .arg(camera.name, shown_text(camera.first), shown_text(camera.last));
        if (camera.clock_seconds != 0) {
            // The same single arg() call matters here. The corrected times are worked out for
            // display; camera.first and camera.last stay as recorded.
            line += QCoreApplication::translate("Cli", "; clock corrected %1: %2 to %3")
                        .arg(format_clock_correction(camera.clock_seconds),
                            shown_text(camera.first.add_seconds(camera.clock_seconds)),
                            shown_text(camera.last.add_seconds(camera.clock_seconds)));
            if (!given_now(camera.name) && saved.camera_clocks_set.contains(camera.name))
                line += QCoreApplication::translate("Cli", " (saved %1)")
                            .arg(saved.camera_clocks_set.value(camera.name));
        }
        print_out_line(line);
    }
    return 0;
}
