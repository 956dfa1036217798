/*
 * Shows a run's progress and its log, and lets the user copy, save, clear or fold that log. Log
 * events are filtered, queued in a buffer and written to the view in batches by a single-shot
 * timer, while direct lines drain the buffer first so the order holds. The bar has two sources: a
 * percentage while files are read, then a count of finished steps, which takes over until a zero
 * or a new session resets it. Both estimate the time left from one monotonic clock, so
 * start_log_session has to come before the progress of a run.
 */
#include "panels/log_panel.h"

#include "dialogs/file_dialogs.h"
#include "engine/text_escape.h"
#include "records/log_event.h"
#include "presentation/button_factory.h"
#include "presentation/ui_builder_main.h"
#include "presentation/ui_metrics.h"
#include "presentation/ui_palette.h"
#include "presentation/ui_style_sheets.h"
#include "presentation/ui_typography.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QString SEPARATOR = QString(40, u'=');

} // namespace

// Every line gets a break, the last one included: "a\nb" becomes "a\r\nb\r\n" on Windows and
// "a\nb\n" elsewhere. An empty text still yields one break.
QByteArray saved_log_bytes(const QString &plain_text, OsPlatform platform)
{
    const QString line_break
        = platform == OsPlatform::Windows ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString text;
    // On Windows each existing break grows by one character, so a sixteenth extra is enough when
    // lines average 16 characters; the 2 covers the break added at the end. It is only a capacity,
    // and longer text still fits.
    text.reserve(plain_text.size() + plain_text.size() / 16 + 2);
    for (const QString &line : plain_text.split(u'\n'))
        text += line + line_break;
    return text.toUtf8();
}

LogPanel::LogPanel(
    int button_height, const QList<QWidget *> &run_options, const FileDialogs &dialogs, QWidget *parent)
    : QWidget(parent)
    , m_dialogs(dialogs)
{
    // monotonic_seconds counts from this start, so it has to run before anything asks for a time.
    m_monotonic.start();
    m_flush_timer = new QTimer(this);
    // Each flush decides whether another one is due, so nothing ticks while the buffer is empty.
    m_flush_timer->setSingleShot(true);
    m_flush_timer->setInterval(LOG_FLUSH_INTERVAL_MS);
    connect(m_flush_timer, &QTimer::timeout, this, &LogPanel::flush_log_buffer);

    m_layout = vbox(this, 0, UI_PX_SPL_RIGHT_LOWER_TOP_MARGIN, 0, 0, UI_PX_SECTION_SPACING);
    const int compact_height = button_height - 4;
    auto *progress_block = new QVBoxLayout;
    m_stop_btn = create_button(QCoreApplication::translate("LogPanel", "Stop"),
        QString::fromLatin1(UI_COLOR_ACTION_STOP), false, compact_height);
    m_stop_btn->setEnabled(false);
    m_stop_btn->setToolTip(QCoreApplication::translate("LogPanel",
        "Stops the run after the file in progress; what was renamed stays recorded and can be undone."));
    // The run options sit before Stop: they say how the next run reads its files.
    QList<QWidget *> progress_widgets = run_options;
    progress_widgets << m_stop_btn;
    progress_block->addWidget(
        build_title_row(section_title(QCoreApplication::translate("LogPanel", "Progress:")), {},
            progress_widgets, UI_PX_HEADER_ROW_SPACING, std::max(UI_PX_ROW_TITLE_HEIGHT, compact_height)));
    m_progress_bar = new QProgressBar;
    m_progress_bar->setAccessibleName(QCoreApplication::translate("LogPanel", "Progress"));
    // This has to follow the creation of the bar, because the method returns without styling
    // anything while the pointer is null.
    set_progress_bar_theme(QString::fromLatin1(UI_COLOR_ACTION_RENAME));
    m_progress_bar->setFormat(QStringLiteral("%p%"));
    m_progress_bar->setToolTip(QCoreApplication::translate("LogPanel",
        "How far the current run is: the share of files read, then the count of files renamed or "
        "restored, and the time left."));
    progress_block->addWidget(m_progress_bar);

    m_log_block = new QWidget;
    m_log_block->setObjectName(QStringLiteral("log_block"));
    QVBoxLayout *log_layout = vbox(m_log_block, 0, 0, 0, 0, -1);
    m_log_check = new QCheckBox(QCoreApplication::translate("LogPanel", "Verbose logs"));
    m_log_check->setChecked(true);
    m_log_check->setFont(qfont_ui(Font_Size_PT_LABEL_TEXT));
    m_log_check->setToolTip(QCoreApplication::translate("LogPanel",
        "Shows every file's step in the log; when off, the log keeps only summaries, warnings and errors."));
    const QString neutral = QString::fromLatin1(UI_COLOR_ACTION_NEUTRAL);
    m_copy_btn
        = create_button(QCoreApplication::translate("LogPanel", "Copy"), neutral, false, compact_height);
    m_save_btn
        = create_button(QCoreApplication::translate("LogPanel", "Save"), neutral, false, compact_height);
    m_clear_btn
        = create_button(QCoreApplication::translate("LogPanel", "Clear"), neutral, false, compact_height);
    m_copy_btn->setToolTip(QCoreApplication::translate("LogPanel", "Copies the whole log to the clipboard."));
    m_save_btn->setToolTip(QCoreApplication::translate("LogPanel", "Saves the whole log to a text file."));
    m_clear_btn->setToolTip(QCoreApplication::translate(
        "LogPanel", "Empties the log view. Recovery logs of the runs are kept."));
    const QList<QWidget *> title_widgets { m_log_check, m_copy_btn, m_save_btn, m_clear_btn };
    // The log folds away to its title row, so the preview gets the room; the progress bar stays.
    m_log_toggle = new QToolButton;
    m_log_toggle->setObjectName(QStringLiteral("log_toggle"));
    m_log_toggle->setCheckable(true);
    m_log_toggle->setChecked(true);
    m_log_toggle->setArrowType(Qt::DownArrow);
    m_log_toggle->setAutoRaise(true);
    m_log_toggle->setAccessibleName(QCoreApplication::translate("LogPanel", "Show log"));
    m_log_toggle->setToolTip(QCoreApplication::translate(
        "LogPanel", "Folds the log away so the preview gets the room, or shows it again."));
    QLabel *logs_title = section_title(QCoreApplication::translate("LogPanel", "Logs:"));
    logs_title->setBuddy(m_log_toggle);
    QWidget *title_row = build_title_row(
        logs_title, { m_log_toggle }, title_widgets, UI_PX_HEADER_ROW_SPACING, compact_height);
    // The cast is unchecked: the row's layout must really be a QHBoxLayout. The pointer is kept
    // because set_log_buttons_below_title moves the buttons out of this layout and back.
    m_title_row_layout = static_cast<QHBoxLayout *>(title_row->layout());
    log_layout->addWidget(title_row);
    // In a narrow column Copy, Save and Clear go on a row of their own, under the title.
    m_log_buttons_row
        = build_title_row(static_cast<QWidget *>(nullptr), {}, {}, UI_PX_HEADER_ROW_SPACING, compact_height);
    m_log_buttons_row->hide();
    log_layout->addWidget(m_log_buttons_row);
    m_log_text = build_output_area(new QTextEdit, 0, qfont_mono(Font_Size_PT_BODY_TEXT_OUTPUT));
    // Unfolded, the view keeps a few whole lines, however short the window.
    const int frame
        = 2 * (m_log_text->frameWidth() + int(std::ceil(m_log_text->document()->documentMargin())));
    // The frame and the document margin take room at the top and the bottom, hence the doubling: a
    // frame of 1 and a margin of 4 add 10 pixels to the height of the lines.
    m_log_text->setMinimumHeight(LOG_MIN_LINES * m_log_text->fontMetrics().lineSpacing() + frame);
    m_log_text->setObjectName(QStringLiteral("log_text"));
    m_log_text->setAccessibleName(QCoreApplication::translate("LogPanel", "Log"));
    m_log_text->setReadOnly(true);
    // The oldest lines drop out past 5000, so a long run never makes the view slow.
    m_log_text->document()->setMaximumBlockCount(LOG_MAX_BLOCKS);
    log_layout->addWidget(m_log_text);

    m_layout->addLayout(progress_block);
    // The stretch of 1 gives the log all the spare height. dock_log_block uses the same value, so
    // a block that comes back is laid out as before.
    m_layout->addWidget(m_log_block, 1);

    // The toggled signal comes from a click and from setChecked alike, so folding from code takes
    // this same path. The announcement goes last, when the view's visibility and the layout are
    // already up to date.
    connect(m_log_toggle, &QToolButton::toggled, this, [this](bool shown) {
        m_log_text->setVisible(shown);
        m_log_toggle->setArrowType(shown ? Qt::DownArrow : Qt::RightArrow);
        // The heights the window reads next must already leave the view out (or count it in).
        m_log_block->layout()->invalidate();
        m_log_block->updateGeometry();
        emit log_folded(!shown);
    });
    connect(m_stop_btn, &QPushButton::clicked, this, &LogPanel::stop_clicked);
    connect(m_copy_btn, &QPushButton::clicked, this, &LogPanel::copy_log_to_clipboard);
    connect(m_save_btn, &QPushButton::clicked, this, &LogPanel::save_log);
    connect(m_clear_btn, &QPushButton::clicked, this, &LogPanel::clear_log);
    connect(m_log_check, &QCheckBox::toggled, this, [this](bool on) {
        emit status_message(QCoreApplication::translate("LogPanel", "Log detail toggled"), 3000);
        emit verbose_toggled(on);
    });
}

// Answers from the toggle and not from the view's visibility, so the result also holds while the
// window is hidden. Without a toggle the log counts as unfolded.
bool LogPanel::is_log_folded() const
{
    return m_log_toggle && !m_log_toggle->isChecked();
}

// The block may be given to another parent outside this panel; its parent widget is the only
// record of where it is.
bool LogPanel::is_log_block_docked() const
{
    return m_log_block->parentWidget() == this;
}

void LogPanel::dock_log_block()
{
    if (is_log_block_docked())
        return;
    // Adding the block to the layout also makes this panel its parent again. A change of parent
    // makes a widget invisible, so it is shown explicitly afterwards.
    m_layout->addWidget(m_log_block, 1);
    m_log_block->show();
}

// Uses isHidden and not isVisible: the latter is also false while a parent is not on screen, which
// would misreport the arrangement before the window is shown.
bool LogPanel::are_log_buttons_below_title() const
{
    return !m_log_buttons_row->isHidden();
}

void LogPanel::set_log_buttons_below_title(bool below)
{
    // The row is hidden exactly when the buttons are in the title, so a mismatch means there is
    // nothing to do: with below true and the row already showing, false differs from true and the
    // call returns.
    if (m_log_buttons_row->isHidden() != below)
        return;
    auto *row = static_cast<QHBoxLayout *>(m_log_buttons_row->layout());
    // Each button is appended at the end of its new row, so the sequence Copy, Save, Clear
    // survives a move in either direction.
    for (QPushButton *button : { m_copy_btn, m_save_btn, m_clear_btn }) {
        QHBoxLayout *from = below ? m_title_row_layout : row;
        from->removeWidget(button);
        (below ? row : m_title_row_layout)->addWidget(button);
    }
    m_log_buttons_row->setVisible(below);
    m_log_block->layout()->invalidate();
    m_log_block->updateGeometry();
}

// Only the top margin and the spacing between the progress block and the log change. A repeated
// value returns early and causes no new layout.
void LogPanel::set_compact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    const int top = compact ? UI_PX_ROW_SPACING_MIN : UI_PX_SPL_RIGHT_LOWER_TOP_MARGIN;
    m_layout->setContentsMargins(0, top, 0, 0);
    m_layout->setSpacing(compact ? UI_PX_ROW_SPACING_MIN * 2 : UI_PX_SECTION_SPACING);
}

bool LogPanel::is_verbose() const
{
    return m_log_check->isChecked();
}

// Sets the box without sending verbose_toggled or the status message. The earlier blocking state
// is put back instead of plain false, so a caller that had already blocked the signals keeps them
// blocked.
void LogPanel::set_verbose(bool on)
{
    const bool was_blocked = m_log_check->blockSignals(true);
    m_log_check->setChecked(on);
    m_log_check->blockSignals(was_blocked);
}

// Looks at the view's document alone; lines still waiting in the buffer do not count.
bool LogPanel::is_log_empty() const
{
    return m_log_text->document()->isEmpty();
}

void LogPanel::set_progress_bar_theme(const QString &color)
{
    if (!m_progress_bar)
        return;
    // An empty color falls back to the rename color. The three values inserted below join the
    // theme's own, and each replaces a theme value of the same key.
    const QString base = color.isEmpty() ? QString::fromLatin1(UI_COLOR_ACTION_RENAME) : color;
    QHash<QString, QString> values = theme_values();
    values.insert(QStringLiteral("base"), base);
    values.insert(QStringLiteral("light"), lighten_color(base, 40));
    values.insert(QStringLiteral("text"), QString::fromLatin1(UI_COLOR_BUTTON_TEXT));
    m_progress_bar->setStyleSheet(fill_qss_template(QStringLiteral(R"(
QProgressBar { border: 0px solid %{UI_COLOR_BORDER}; border-radius: 5px; text-align: center; background-color: %{UI_COLOR_BG_PANEL}; height: 20px; color: %{text}; font-weight: %{Font_Weight_Emphasis}; }
QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %{base}, stop:1 %{light}); border-radius: 3px; }
)"),
        values));
}

// Takes the percentage of the phase before steps are counted. Once seconds_left has set a starting
// point, positive values no longer move the bar, so the two sources never pull it back and forth;
// zero or less ends that state.
void LogPanel::update_progress(int value)
{
    if (!m_progress_bar)
        return;
    // The first progress after an outcome takes the label back, whatever its value, and lets the
    // step count write to the bar again.
    if (m_outcome_shown) {
        m_outcome_shown = false;
        m_progress_bar->setFormat(QStringLiteral("%p%"));
    }
    // Once a run counts its steps, the fill follows the count its label shows, from empty; a zero
    // empties the bar for the next run.
    if (value <= 0)
        m_steps_started_t = -1.0;
    else if (m_steps_started_t >= 0.0)
        return;
    m_progress_bar->setValue(value);
    // Before its steps are counted (a preview, the reading of a rename) a run's time left follows
    // its percentage; at the start and at the end there is none to tell.
    if (m_steps_started_t < 0.0 && m_progress_bar->format() != QStringLiteral("%p%")
        && (value <= 0 || value >= 100))
        m_progress_bar->setFormat(QStringLiteral("%p%"));
    // The rate so far is assumed to hold: 30 seconds at 25 percent leave 30 * 75 / 25 = 90
    // seconds, shown as about 2 minutes. The estimate waits until TIME_LEFT_AFTER_S has passed,
    // and the limits on the value also rule out a division by zero.
    if (m_steps_started_t < 0.0 && value > 0 && value < 100) {
        const double elapsed = monotonic_seconds() - m_run_started_t;
        QString format = QStringLiteral("%p%");
        if (elapsed >= TIME_LEFT_AFTER_S)
            format += QStringLiteral(" · ") + time_left_text(elapsed * (100 - value) / value);
        if (m_progress_bar->format() != format)
            m_progress_bar->setFormat(format);
    }
}

// Rounds up at each unit and never shows less than 1 second. 59.2 seconds become 60 and so 1
// minute, 61 become 2 minutes, and from 120 minutes on the text counts hours.
QString LogPanel::time_left_text(double seconds)
{
    const int whole = std::max(1, int(std::ceil(seconds)));
    if (whole < 60)
        return QCoreApplication::translate("LogPanel", "about %n s left", nullptr, whole);
    const int minutes = (whole + 59) / 60;
    if (minutes < 120)
        return QCoreApplication::translate("LogPanel", "about %n min left", nullptr, minutes);
    const int hours = (minutes + 59) / 60;
    return QCoreApplication::translate("LogPanel", "about %n h left", nullptr, hours);
}

// Estimates from the steps finished since the first report, so the time spent reading files
// beforehand does not distort the rate. If that report was at step 1 and 10 more took 5 seconds, a
// total of 111 leaves 100 steps at 0.5 seconds, or 50 seconds.
std::optional<double> LogPanel::seconds_left(int done, int total)
{
    const double now = monotonic_seconds();
    // The first report only sets the starting point and gives no estimate. A count lower than that
    // point means a new sequence has begun, so measuring starts over.
    if (m_steps_started_t < 0.0 || done < m_steps_started_at) {
        m_steps_started_t = now;
        m_steps_started_at = done;
        return std::nullopt;
    }
    const int counted = done - m_steps_started_at;
    const double elapsed = now - m_steps_started_t;
    if (counted <= 0 || done >= total || now - m_run_started_t < TIME_LEFT_AFTER_S || elapsed <= 0.0)
        return std::nullopt;
    return elapsed / counted * (total - done);
}

// Puts a final text on the bar and protects it: step reports leave the bar alone until
// update_progress is called again.
void LogPanel::show_progress_outcome(const QString &text, int value)
{
    if (!m_progress_bar)
        return;
    m_outcome_shown = true;
    m_progress_bar->setFormat(text);
    m_progress_bar->setValue(value);
}

QString LogPanel::now_timestamp() const
{
    return log_stamp_now();
}

QString LogPanel::timestamp_line() const
{
    return QLatin1Char('[') + now_timestamp() + QLatin1Char(']');
}

double LogPanel::monotonic_seconds() const
{
    return double(m_monotonic.nsecsElapsed()) / 1e9;
}

// The verbose setting is applied when an event arrives, so switching it on later does not bring
// back events that were already passed over.
void LogPanel::append_log(const LogEvent &event)
{
    if (!m_log_check || !m_log_text)
        return;
    if (!m_log_check->isChecked() && !shown_in_short_log(event.kind))
        return;
    // One entry per line: each is escaped on its own, so a tool's messages keep their line breaks.
    m_log_buffer.append(event.lines());
    // Above the limit the oldest waiting lines are dropped and never reach the view.
    // LOG_BUFFER_KEEP must not exceed LOG_BUFFER_TRIM_ABOVE, or the number to remove could turn
    // negative.
    if (m_log_buffer.size() > LOG_BUFFER_TRIM_ABOVE)
        m_log_buffer.remove(0, m_log_buffer.size() - LOG_BUFFER_KEEP);
    // A running timer is not restarted; otherwise a steady stream of events would keep pushing the
    // flush back.
    if (!m_flush_timer->isActive())
        m_flush_timer->start();
}

// Moves at most one batch and then arms the timer for the rest. Starting the timer with 0 also
// overwrites its stored interval, so the normal interval is restored once the buffer is empty,
// ready for the plain start in append_log.
void LogPanel::flush_log_buffer()
{
    if (!m_log_text) {
        m_log_buffer.clear();
        return;
    }
    if (m_log_buffer.isEmpty())
        return;
    const qsizetype count = std::min<qsizetype>(LOG_LINES_PER_FLUSH, m_log_buffer.size());
    const QStringList batch = m_log_buffer.mid(0, count);
    m_log_buffer.remove(0, count);
    append_lines_to_view(batch);
    // A backlog (a fast rename logs faster than one batch per interval) drains a batch at every
    // turn of the event loop: a flush of the whole buffer (Stop, the end of a run) then never has
    // thousands of lines to insert at once, which would hold the window still.
    if (!m_log_buffer.isEmpty())
        m_flush_timer->start(0);
    else
        m_flush_timer->setInterval(LOG_FLUSH_INTERVAL_MS);
}

// Ends because every pass shortens the buffer. The passes may have armed the timer for a backlog
// that is gone by the end, so it is stopped here.
void LogPanel::flush_whole_buffer()
{
    while (!m_log_buffer.isEmpty())
        flush_log_buffer();
    m_flush_timer->stop();
    m_flush_timer->setInterval(LOG_FLUSH_INTERVAL_MS);
}

void LogPanel::append_lines_to_view(const QStringList &lines)
{
    QTextEdit *view = m_log_text;
    if (!view || lines.isEmpty())
        return;
    // Painting is off during the insertion, so the view is not redrawn for intermediate states.
    // Every path from here on must switch it back on.
    view->setUpdatesEnabled(false);
    QTextDocument *document = view->document();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    // One insertion for the whole batch (each line break starts a paragraph); an empty view still
    // holds one empty block, which takes the first line. A name's control characters are escaped,
    // so a name cannot break a line in two.
    QStringList escaped;
    escaped.reserve(lines.size());
    for (const QString &line : lines)
        escaped.append(escape_control_characters(line));
    // The lines "a" and "b" go into an empty view as "a\nb", and after existing text as "\na\nb",
    // where the leading break ends the last paragraph.
    QString text = escaped.join(u'\n');
    if (!document->isEmpty())
        text.prepend(u'\n');
    cursor.insertText(text);
    cursor.endEditBlock();
    // Moving to the end scrolls to the newest line, but a long line can also scroll the view
    // sideways, so the horizontal bar is reset afterwards.
    view->moveCursor(QTextCursor::End);
    view->setUpdatesEnabled(true);
    ensure_log_horizontal_left();
}

// Writes at once and regardless of the verbose setting. The buffer is emptied first, or lines
// logged earlier would appear below this one.
void LogPanel::append_log_direct(const QString &line)
{
    flush_whole_buffer();
    append_lines_to_view({ line });
}

void LogPanel::ensure_log_horizontal_left()
{
    if (!m_log_text)
        return;
    if (QScrollBar *bar = m_log_text->horizontalScrollBar())
        bar->setValue(bar->minimum());
}

void LogPanel::start_log_session(const QString &title)
{
    if (!m_log_text)
        return;
    // Lines left from the previous session are flushed into the view and then cleared with it;
    // left in the buffer, they would turn up under the new title.
    flush_whole_buffer();
    m_log_text->clear();
    append_lines_to_view({ timestamp_line(), title, SEPARATOR });
    // A session is a run: its clock starts now.
    m_run_started_t = monotonic_seconds();
    // Without this reset, update_progress would go on ignoring percentages and seconds_left would
    // measure from the previous run.
    m_steps_started_t = -1.0;
    m_steps_started_at = 0;
}

void LogPanel::append_log_session_end()
{
    append_log_direct(timestamp_line());
}

void LogPanel::copy_log_to_clipboard()
{
    const QString text = m_log_text ? m_log_text->toPlainText() : QString();
    if (text.isEmpty()) {
        QMessageBox::information(window(), QCoreApplication::translate("LogPanel", "Notice"),
            QCoreApplication::translate("LogPanel", "Log is empty."));
        return;
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard)
        clipboard->setText(text);
    // Setting the clipboard reports no result, so the text is read back and compared; a difference
    // is treated as a failed copy.
    if (!clipboard || clipboard->text() != text) {
        const QString error = clipboard
            ? QCoreApplication::translate("LogPanel", "the clipboard did not accept the text")
            : QCoreApplication::translate("LogPanel", "no clipboard is available");
        QMessageBox::warning(window(), QCoreApplication::translate("LogPanel", "Warning"),
            QCoreApplication::translate("LogPanel", "Copy failed: %1").arg(error));
        return;
    }
    emit status_message(QCoreApplication::translate("LogPanel", "Log copied to clipboard"), 3000);
}

void LogPanel::show_throttled_status(
    const QString &label, int processed, int total, double &last_t, std::optional<int> &last_percent)
{
    // Divided first, then scaled, in doubles: 29 of 100 shows 28.
    const int percent = total == 0 ? 0 : int(double(processed) / double(total) * 100.0);
    // Asked before the throttle below, so the starting point is set by the first report even if
    // that report is not shown.
    const std::optional<double> left = seconds_left(processed, total);
    // The fill follows each report, while the texts wait for the throttle. When an outcome is on
    // the bar, only the status message still goes out.
    if (m_progress_bar && !m_outcome_shown)
        m_progress_bar->setValue(percent);
    const double now = monotonic_seconds();
    // A text is due on the first report, when the percentage changes, at 100 percent, or after
    // STATUS_MIN_INTERVAL_S. With 5000 files the percentage changes about every 50 files; the
    // interval keeps the count moving in between.
    const bool due = !last_percent || *last_percent != percent || percent >= 100
        || now - last_t >= STATUS_MIN_INTERVAL_S;
    if (!due)
        return;
    last_t = now;
    last_percent = percent;
    const QLocale locale;
    const QString count = QCoreApplication::translate("LogPanel", "%1 of %2")
                              .arg(locale.toString(processed), locale.toString(total));
    // Label and count are filled in together, so a percent sign in the label is not taken for a
    // placeholder. In an English locale this gives "Renaming: 2,500 of 5,000 files (50%)".
    QString status
        = QCoreApplication::translate("LogPanel", "%1: %2 files (%3%)").arg(label, count).arg(percent);
    QString bar = count;
    if (left) {
        status += QStringLiteral(", ") + time_left_text(*left);
        bar += QStringLiteral(" · ") + time_left_text(*left);
    }
    if (m_progress_bar && !m_outcome_shown)
        m_progress_bar->setFormat(bar);
    emit status_message(status, 0);
}

void LogPanel::update_status(int processed, int total)
{
    show_throttled_status(QCoreApplication::translate("LogPanel", "Renaming"), processed, total,
        m_last_status_t, m_last_status_percent);
}

// Keeps its own last time and percentage, apart from those of renaming, so neither kind of report
// holds back the other.
void LogPanel::update_undo_status(int processed, int total)
{
    show_throttled_status(QCoreApplication::translate("LogPanel", "Recovering"), processed, total,
        m_last_undo_status_t, m_last_undo_status_percent);
}

void LogPanel::save_log()
{
    const QString text = m_log_text ? m_log_text->toPlainText() : QString();
    if (text.isEmpty()) {
        QMessageBox::information(window(), QCoreApplication::translate("LogPanel", "Notice"),
            QCoreApplication::translate("LogPanel", "Log is empty."));
        return;
    }
    const QString proposed
        = QStringLiteral("rename_log_%1.txt")
              .arg(QDateTime::currentDateTime().toString(QString::fromLatin1(FILE_NAME_TIME_FORMAT)));
    const QString path = m_dialogs
                             .ask_save_file(QCoreApplication::translate("LogPanel", "Save Log"), proposed,
                                 QCoreApplication::translate("LogPanel", "Text Files (*.txt);;All Files (*)"))
                             .path;
    // An empty path means no file was chosen, and nothing is written or reported.
    if (path.isEmpty())
        return;
    // All or nothing: an interrupted write leaves any earlier file as it was.
    QSaveFile file(path);
    const QByteArray bytes = saved_log_bytes(text);
    // Opened without text mode, so the line breaks chosen by saved_log_bytes reach the file
    // unchanged.
    bool ok = file.open(QIODevice::WriteOnly);
    // A short write counts as a failure. Only commit puts the new content in place of the target,
    // so it is reached only when all the bytes were accepted.
    if (ok)
        ok = file.write(bytes) == bytes.size();
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (ok) {
        QMessageBox::information(window(), QCoreApplication::translate("LogPanel", "Success"),
            QCoreApplication::translate("LogPanel", "Saved to:\n%1").arg(path));
    } else {
        QMessageBox::warning(window(), QCoreApplication::translate("LogPanel", "Error"),
            QCoreApplication::translate("LogPanel", "Failed to save:\n%1").arg(file.errorString()));
    }
}

void LogPanel::clear_log()
{
    if (!m_log_text)
        return;
    // Waiting lines are flushed before the view is cleared, or the timer would add them below the
    // notice. The notice and separator stay in the view, so is_log_empty is false afterwards.
    flush_whole_buffer();
    m_log_text->clear();
    append_lines_to_view({ QCoreApplication::translate("LogPanel", "Log cleared"), SEPARATOR });
}
