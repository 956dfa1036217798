#include "controllers/undo_ui_controller.h"

#include "engine/recovery_logs.h"
#include "engine/run_history.h"
#include "engine/undo_log.h"
#include "records/app_config.h"
#include "controllers/window_host.h"
#include "dialogs/file_dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>

namespace {

const QString LOG_FILTERS
    = QCoreApplication::translate("UndoUiController", "Log Files (*.jsonl);;All Files (*)");

// Copies content, permissions and file times. The destination is replaced only once the whole
// content is written, so a failed export leaves an existing file as it was.
bool copy_log_file(const QString &source, const QString &destination, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = in.errorString();
        return false;
    }
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = out.errorString();
        return false;
    }
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 16);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            *error = in.errorString();
            out.cancelWriting();
            return false;
        }
        if (out.write(chunk) != chunk.size()) {
            *error = out.errorString();
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit()) {
        *error = out.errorString();
        return false;
    }
    // The content is in place; permissions and times follow it as closely as the file system allows.
    const QFileInfo source_info(source);
    QFile::setPermissions(destination, source_info.permissions());
    QFile copied(destination);
    if (copied.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        copied.setFileTime(source_info.fileTime(QFileDevice::FileAccessTime), QFileDevice::FileAccessTime);
        copied.setFileTime(source_info.lastModified(), QFileDevice::FileModificationTime);
    }
    return true;
}

} // namespace

UndoUIController::UndoUIController(WindowHost &host, const QString &last_undo_log,
    const QString &undo_log_dirname, const QString &undo_log_prefix, QObject *parent)
    : QObject(parent)
    , host(host)
    , _last_undo_log(last_undo_log)
    , _undo_dirname(undo_log_dirname.isEmpty() ? QString::fromLatin1(UNDO_LOG_DIRNAME) : undo_log_dirname)
    , _legacy_undo_dirname(QString::fromLatin1(LEGACY_UNDO_LOG_DIRNAME))
    , _undo_prefix(undo_log_prefix.isEmpty() ? QString::fromLatin1(UNDO_LOG_PREFIX) : undo_log_prefix)
{
}

QString UndoUIController::_get_base_dir(const QString &name) const
{
    return undo_base_dir(name);
}

bool UndoUIController::_has_any_logs(const QString &folder) const
{
    return has_any_undo_logs(folder, _undo_prefix);
}

QString UndoUIController::find_latest_undo_log_path() const
{
    return ::find_latest_undo_log_path(_undo_dirname, _undo_prefix);
}

QString UndoUIController::recovery_folder() const
{
    const QString recovery = _get_base_dir(_undo_dirname);
    const QString legacy = _get_base_dir(_legacy_undo_dirname);
    // Logs of an earlier version are shown where they are rather than in a new, empty folder.
    return _has_any_logs(legacy) && !_has_any_logs(recovery) ? legacy : recovery;
}

void UndoUIController::open_undo_log_dir()
{
    const QString target = recovery_folder();
    if (target == _get_base_dir(_undo_dirname))
        QDir().mkpath(target);
    if (!host.open_folder_in_file_manager(target))
        QMessageBox::information(host.dialog_parent(),
            QCoreApplication::translate("UndoUiController", "Notice"),
            QCoreApplication::translate("UndoUiController", "Recovery folder:\n%1")
                .arg(QDir::toNativeSeparators(target)));
}

QString UndoUIController::with_jsonl_extension(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    // Leading dots belong to the name (".log" has no extension).
    qsizetype stem_start = 0;
    while (stem_start < name.size() && name.at(stem_start) == QLatin1Char('.'))
        ++stem_start;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > stem_start ? name.mid(dot) : QString();
    if (extension.toLower() == QLatin1String(".jsonl"))
        return path;
    const QString stem = extension.isEmpty() ? name : name.left(dot);
    return path.left(path.size() - name.size()) + stem + QStringLiteral(".jsonl");
}

void UndoUIController::export_latest_undo_log()
{
    const QString source = _last_undo_log.isEmpty() ? find_latest_undo_log_path() : _last_undo_log;
    if (source.isEmpty() || !QFileInfo::exists(source)) {
        QMessageBox::information(host.dialog_parent(),
            QCoreApplication::translate("UndoUiController", "Notice"),
            QCoreApplication::translate("UndoUiController", "No recovery log found to export."));
        return;
    }
    const FileDialogs::SaveAnswer answer = host.file_dialogs().ask_save_file(
        QCoreApplication::translate("UndoUiController", "Export Recovery Log"), QFileInfo(source).fileName(),
        LOG_FILTERS);
    if (answer.path.isEmpty())
        return;
    const QString destination = with_jsonl_extension(answer.path);
    // The dialog confirmed replacing the name the user typed, not the one with ".jsonl" put in.
    if (destination != answer.path && QFileInfo::exists(destination)) {
        const auto reply = QMessageBox::question(host.dialog_parent(),
            QCoreApplication::translate("UndoUiController", "Notice"),
            QCoreApplication::translate("UndoUiController", "%1 already exists. Replace it?")
                .arg(QFileInfo(destination).fileName()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (reply != QMessageBox::Yes)
            return;
    }
    QString error;
    if (copy_log_file(source, destination, &error))
        QMessageBox::information(host.dialog_parent(),
            QCoreApplication::translate("UndoUiController", "Success"),
            QCoreApplication::translate("UndoUiController", "Recovery log exported to:\n%1")
                .arg(QDir::toNativeSeparators(destination)));
    else
        QMessageBox::warning(host.dialog_parent(), QCoreApplication::translate("UndoUiController", "Error"),
            QCoreApplication::translate("UndoUiController", "Export failed:\n%1").arg(error));
}

void UndoUIController::undo_from_log_file()
{
    // The logs are in the recovery folder; before the first run there is none, and the home folder
    // is where a log copied from elsewhere is most likely found.
    const QString folder = recovery_folder();
    const QString path
        = host.file_dialogs().ask_open_file(QCoreApplication::translate("UndoUiController", "Select Recovery Log File"),
            QFileInfo(folder).isDir() ? folder : QFileInfo(folder).absolutePath(), LOG_FILTERS);
    if (path.isEmpty())
        return;
    undo_log(path);
}

bool UndoUIController::undo_log(const QString &path)
{
    // The window's own rule for when a log may be replayed (no other work running or waiting).
    if (!host.can_start_undo_from_log()) {
        QMessageBox::information(host.dialog_parent(),
            QCoreApplication::translate("UndoUiController", "Notice"),
            QCoreApplication::translate(
                "UndoUiController", "Please wait until the current operation has finished."));
        return false;
    }
    const QFileInfo log_info(path);
    if (!log_info.isFile()) {
        // A folder or a FIFO is no log; opening a FIFO would wait for a writer that never comes.
        QMessageBox::information(host.dialog_parent(),
            QCoreApplication::translate("UndoUiController", "Notice"),
            log_info.exists() ? QCoreApplication::translate("UndoUiController", "Not a regular file: %1")
                                    .arg(QDir::toNativeSeparators(path))
                              : QCoreApplication::translate("UndoUiController", "File not found."));
        return false;
    }
    // A run still going on (or an undo of it) holds its log: it is never undone under its feet.
    if (const std::optional<UndoLogHolder> holder = undo_log_holder(path)) {
        QMessageBox::information(host.dialog_parent(),
            QCoreApplication::translate("UndoUiController", "Notice"), undo_log_busy_event(*holder).text());
        return false;
    }
    // The same reading the command-line tool uses: garbled lines and records without a new name are
    // skipped, and a log whose run was already rolled back is told apart from an empty one. The steps
    // are only counted here: the worker reads them itself.
    qsizetype to_undo = 0;
    QString run;
    {
        const UndoLogContents contents = UndoLogManager::read_log_summary(path, true);
        run = describe_run(contents.started, contents.common_folder, contents.step_count);
        QString notice;
        if (contents.remaining_count == 0) {
            notice = contents.step_count > 0 && contents.renames == 0
                ? QCoreApplication::translate("UndoUiController", "Nothing to undo: this run renamed no file.")
                : QCoreApplication::translate("UndoUiController", "No recovery actions found in this log.");
            if (contents.rolled_back)
                notice = QCoreApplication::translate(
                    "UndoUiController", "This log indicates the rename was rolled back automatically.");
            else if (contents.undo_ran)
                notice = QCoreApplication::translate(
                    "UndoUiController", "Nothing to undo: this log was already undone.");
        } else if (contents.step_file_present == false) {
            notice = QCoreApplication::translate(
                "UndoUiController", "Nothing can be undone in %1: no file it renamed is under its new name.")
                         .arg(run);
        }
        if (!notice.isEmpty()) {
            QMessageBox::information(
                host.dialog_parent(), QCoreApplication::translate("UndoUiController", "Notice"), notice);
            return false;
        }
        to_undo = contents.remaining_count;
    }
    const auto answer = QMessageBox::question(host.dialog_parent(),
        QCoreApplication::translate("UndoUiController", "Confirm Recovery"),
        fill_placeholders(QCoreApplication::translate("UndoUiController",
                              "Undo %1.\n\nRecover %n renames using the log file:\n\n%2\n\nContinue?",
                              nullptr, int(to_undo)),
            { run, QDir::toNativeSeparators(path) }),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return false;
    // The worker reads the log itself and writes its progress into it.
    host.start_undo_from_log(
        QCoreApplication::translate("UndoUiController", "Starting recovery (from selected log)..."), path,
        run);
    return true;
}
