/*
 * Feeds the window's log view, progress bar and status line, and copies or saves the log's text.
 * Lines from append_log() wait in _log_buffer until a single-shot timer moves them to the view in
 * batches through append_lines_to_view(). Whatever writes directly or clears the view empties the
 * buffer first, which keeps the lines in order. The buffer has no lock and the flushes touch
 * widgets, so these methods belong on the GUI thread.
 */
#include "controllers/log_progress_ui_controller.h"

#include "engine/log_summary.h"
#include "presentation/button_factory.h"
#include "presentation/ui_palette.h"
#include "presentation/ui_style_sheets.h"
#include "window/media_renamer_app.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProgressBar>
#include <QSaveFile>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace {

const QString SEPARATOR = QString(40, u'=');

} // namespace

// Every piece between line feeds gets the platform's ending, the last one too: "ab\ncd" becomes
// "ab\r\ncd\r\n" on Windows. Empty text still counts as one line and gives a single line break.
QByteArray saved_log_bytes(const QString &plain_text, OsPlatform platform)
{
    const QString line_break = platform == OsPlatform::Windows ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    text.reserve(plain_text.size() + plain_text.size() / 16 + 2);
    for (const QString &line : plain_text.split(u'\n'))
        text += line + line_break;
    return text.toUtf8();
}

LogProgressUIController::LogProgressUIController(MediaRenamerApp &app)
    : QObject(&app)
    , app(app)
{
    // Must run before the first status update, because monotonic_seconds() measures from this
    // point.
    monotonic.start();
    _log_flush_timer = new QTimer(this);
    // Single-shot, so the timer rests while there is nothing to log; append_log() and an
    // unfinished flush start it again.
    _log_flush_timer->setSingleShot(true);
    _log_flush_timer->setInterval(LOG_FLUSH_INTERVAL_MS);
    connect(_log_flush_timer, &QTimer::timeout, this, &LogProgressUIController::_flush_log_buffer);
}

void LogProgressUIController::set_progress_bar_theme(const QString &color)
{
    if (!app.progress_bar)
        return;
    // An empty colour selects the default rename colour.
    const QString base = color.isEmpty() ? QString::fromLatin1(UI_COLOR_ACTION_RENAME) : color;
    QHash<QString, QString> values = theme_values();
    // Added on top of the theme's values, because the template below uses both the theme's names
    // and these three.
    values.insert(QStringLiteral("base"), base);
    values.insert(QStringLiteral("light"), lighten_color(base, 40));
    values.insert(QStringLiteral("text"), QString::fromLatin1(UI_COLOR_BUTTON_TEXT));
    app.progress_bar->setStyleSheet(fill_qss_template(QStringLiteral(R"(
QProgressBar { border: 0px solid %{UI_COLOR_BORDER}; border-radius: 5px; text-align: center; background-color: %{UI_COLOR_BG_PANEL}; height: 20px; color: %{text}; font-weight: %{Font_Weight_Emphasis}; }
QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %{base}, stop:1 %{light}); border-radius: 3px; }
)"),
        values));
}

void LogProgressUIController::update_progress(int value)
{
    if (app.progress_bar)
        app.progress_bar->setValue(value);
}

QString LogProgressUIController::now_timestamp() const
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString LogProgressUIController::timestamp_line() const
{
    return QLatin1Char('[') + now_timestamp() + QLatin1Char(']');
}

double LogProgressUIController::monotonic_seconds() const
{
    // Elapsed time rather than the time of day, so a change of the system clock does not upset the
    // throttling of the status line.
    return double(monotonic.nsecsElapsed()) / 1e9;
}

bool LogProgressUIController::is_summary_log(const QString &message) const
{
    return is_summary_log_line(message);
}

// The filter applies when a line arrives. With the detail box off, a line that is not a summary is
// dropped for good, and ticking the box later does not bring it back.
void LogProgressUIController::append_log(const QString &message)
{
    if (!app.log_check || !app.log_text)
        return;
    if (!app.log_check->isChecked() && !is_summary_log(message))
        return;
    _log_buffer.append(message);
    // The oldest lines go first: at 20,001 lines, 10,001 are removed and the newest 10,000 stay.
    // The gap between the two limits means a long flood trims once in about 10,000 lines instead
    // of on every line.
    if (_log_buffer.size() > LOG_BUFFER_TRIM_ABOVE)
        _log_buffer.remove(0, _log_buffer.size() - LOG_BUFFER_KEEP);
    // A running timer is left alone. Restarting it for each line would push the flush back again
    // and again while lines keep coming.
    if (!_log_flush_timer->isActive())
        _log_flush_timer->start();
}

void LogProgressUIController::_flush_log_buffer()
{
    // With no view left the lines have nowhere to go; dropping them also lets flush_whole_buffer()
    // end its loop.
    if (!app.log_text) {
        _log_buffer.clear();
        return;
    }
    if (_log_buffer.isEmpty())
        return;
    // 450 waiting lines leave in batches of 200, 200 and 50.
    const qsizetype count = std::min<qsizetype>(LOG_LINES_PER_FLUSH, _log_buffer.size());
    const QStringList batch = _log_buffer.mid(0, count);
    _log_buffer.remove(0, count);
    append_lines_to_view(batch);
    // A backlog (a fast rename logs faster than one batch per interval) drains a batch at every
    // turn of the event loop: a flush of the whole buffer (Stop, the end of a run) then never has
    // thousands of lines to insert at once, which would hold the window still.
    if (!_log_buffer.isEmpty())
        _log_flush_timer->start(0);
    else
        _log_flush_timer->setInterval(LOG_FLUSH_INTERVAL_MS);
}

void LogProgressUIController::flush_whole_buffer()
{
    // Ends because each pass takes at least one line out or clears the buffer.
    while (!_log_buffer.isEmpty())
        _flush_log_buffer();
    // A flush that left lines behind started the timer with 0, which also became its interval.
    // Nothing is waiting now, so the timer is stopped and the next append_log() gets the normal
    // delay.
    _log_flush_timer->stop();
    _log_flush_timer->setInterval(LOG_FLUSH_INTERVAL_MS);
}

void LogProgressUIController::append_lines_to_view(const QStringList &lines)
{
    QTextEdit *view = app.log_text;
    if (!view || lines.isEmpty())
        return;
    // Painting is held back until the batch is in and the view has scrolled, so the steps between
    // are not drawn one by one.
    view->setUpdatesEnabled(false);
    QTextDocument *document = view->document();
    QTextCursor cursor(document);
    // Groups the changes into one edit, so the document is laid out once for the batch.
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    // One insertion for the whole batch (each line break starts a paragraph); an empty view still
    // holds one empty block, which takes the first line. A name's control characters are escaped,
    // so a name cannot break a line in two.
    QStringList escaped;
    escaped.reserve(lines.size());
    for (const QString &line : lines)
        escaped.append(escape_control_characters(line));
    QString text = escaped.join(u'\n');
    // The text goes in at the end of the last paragraph, so a filled view needs a break first:
    // after "A", the lines B and C are inserted as "\nB\nC".
    if (!document->isEmpty())
        text.prepend(u'\n');
    cursor.insertText(text);
    cursor.endEditBlock();
    // Scrolls to the newest line and drops any selection the user had. A long last line can pull
    // the view sideways, which is why it is set back to the left edge afterwards.
    view->moveCursor(QTextCursor::End);
    view->setUpdatesEnabled(true);
    ensure_log_horizontal_left();
}

void LogProgressUIController::append_log_direct(const QString &line)
{
    flush_whole_buffer();
    append_lines_to_view({line});
}

void LogProgressUIController::ensure_log_horizontal_left()
{
    if (!app.log_text)
        return;
    if (QScrollBar *bar = app.log_text->horizontalScrollBar())
        bar->setValue(bar->minimum());
}

void LogProgressUIController::start_log_session(const QString &title)
{
    if (!app.log_text)
        return;
    // Lines left from an earlier run go into the old text and are cleared with it; otherwise the
    // timer would put them under the new heading.
    flush_whole_buffer();
    app.log_text->clear();
    append_lines_to_view({timestamp_line(), title, SEPARATOR});
}

void LogProgressUIController::append_log_session_end()
{
    append_log_direct(timestamp_line());
}

void LogProgressUIController::copy_log_to_clipboard()
{
    const QString text = app.log_text ? app.log_text->toPlainText() : QString();
    if (text.isEmpty()) {
        QMessageBox::information(&app, QStringLiteral("Notice"), QStringLiteral("Log is empty."));
        return;
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard)
        clipboard->setText(text);
    // setText() reports no result, so the text is read back to find out whether the copy worked.
    if (!clipboard || clipboard->text() != text) {
        const QString error = clipboard ? QStringLiteral("the clipboard did not accept the text")
                                        : QStringLiteral("no clipboard is available");
        QMessageBox::warning(&app, QStringLiteral("Warning"), QStringLiteral("Copy failed: %1").arg(error));
        return;
    }
    app.statusBar()->showMessage(QStringLiteral("Log copied to clipboard"), 3000);
}

void LogProgressUIController::on_log_detail_toggled()
{
    app.statusBar()->showMessage(QStringLiteral("Log detail toggled"), 3000);
    // While this flag is set, a toggle shows its message but neither marks the configuration as
    // changed nor writes it.
    if (app._config_applying)
        return;
    app._config_dirty = true;
    app._write_app_config();
}

// The two references belong to the caller and are updated only when a message is really shown. A
// total of zero counts as 0 percent instead of dividing by it.
void LogProgressUIController::show_throttled_status(const QString &label, int processed, int total,
    double &last_t, std::optional<int> &last_percent)
{
    // Divided first, then scaled, in doubles: 29 of 100 shows 28.
    const int percent = total == 0 ? 0 : int(double(processed) / double(total) * 100.0);
    const double now = monotonic_seconds();
    // Shown on the first call, when the percentage changes, at 100 percent, or once 0.12 s have
    // passed. With 1000 files, files 1 to 9 all stand at 0 percent and wait for the interval,
    // while file 10 reaches 1 percent and shows at once. From 100 percent on nothing is held back,
    // so the final count appears.
    const bool due = !last_percent || *last_percent != percent || percent >= 100
        || now - last_t >= STATUS_MIN_INTERVAL_S;
    if (!due)
        return;
    last_t = now;
    last_percent = percent;
    app.statusBar()->showMessage(
        QStringLiteral("%1: %2/%3 files (%4%)").arg(label).arg(processed).arg(total).arg(percent));
}

void LogProgressUIController::update_status(int processed, int total)
{
    show_throttled_status(QStringLiteral("Processing"), processed, total, _last_status_update_t,
        _last_status_percent);
}

void LogProgressUIController::update_undo_status(int processed, int total)
{
    show_throttled_status(QStringLiteral("Recovering"), processed, total, _last_undo_status_update_t,
        _last_undo_status_percent);
}

void LogProgressUIController::save_log()
{
    const QString text = app.log_text ? app.log_text->toPlainText() : QString();
    if (text.isEmpty()) {
        QMessageBox::information(&app, QStringLiteral("Notice"), QStringLiteral("Log is empty."));
        return;
    }
    const QString proposed = QStringLiteral("rename_log_%1.txt")
                                 .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    const QString path
        = app.ask_save_file(QStringLiteral("Save Log"), proposed, QStringLiteral("Text Files (*.txt);;All Files (*)"))
              .path;
    // No path means no file is written, and no message is shown.
    if (path.isEmpty())
        return;
    // All or nothing: an interrupted write leaves any earlier file as it was.
    QSaveFile file(path);
    const QByteArray bytes = saved_log_bytes(text);
    bool ok = file.open(QIODevice::WriteOnly);
    // A short write and the error value -1 both differ from the full size, so either one leads to
    // cancelWriting().
    if (ok)
        ok = file.write(bytes) == bytes.size();
    // The chosen file is replaced only by commit(), which can fail itself, so its result decides
    // which message appears.
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (ok) {
        QMessageBox::information(&app, QStringLiteral("Success"), QStringLiteral("Saved to:\n%1").arg(path));
    } else {
        QMessageBox::warning(
            &app, QStringLiteral("Error"), QStringLiteral("Failed to save:\n%1").arg(file.errorString()));
    }
}

void LogProgressUIController::clear_log()
{
    if (!app.log_text)
        return;
    // Without this, lines still buffered would turn up below "Log cleared" at the next timer tick.
    flush_whole_buffer();
    app.log_text->clear();
    append_lines_to_view({QStringLiteral("Log cleared"), SEPARATOR});
}
