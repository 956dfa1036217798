/*
 * Lists the runs recorded in undo logs and shows the steps of a single run. Both dialogs open at
 * once with a placeholder, read on a thread of their own and get results posted to the window
 * thread, where a QPointer check drops them if the dialog has gone. In the history the table rows,
 * m_paths and m_entries share one index, so a result needs only its row number to find its place.
 * The steps dialog passes the whole log to a StepsModel in one go. The history changes nothing
 * itself: undoing and showing steps leave as signals carrying the selected log's path.
 */
#include "dialogs/run_history_dialog.h"

#include "presentation/button_factory.h"
#include "presentation/ui_palette.h"
#include "presentation/ui_style_sheets.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

const QString TIME_FORMAT = QString::fromLatin1(LOG_TIME_FORMAT);

QString shown_time(const QDateTime &time)
{
    // A time that couldn't be determined is a normal case here, not an error. Valid times are
    // shown in the user's local zone.
    return time.isValid() ? time.toLocalTime().toString(TIME_FORMAT) : QStringLiteral("unknown");
}

QPushButton *add_button(QHBoxLayout *row, const QString &text, const char *color)
{
    QPushButton *button = create_button(text, QString::fromLatin1(color));
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

// Themes a dialog as the window is themed, also when it is shown without the window as parent.
void apply_theme(QDialog *dialog)
{
    // Lists of runs and steps read as text, and the selected row stands out from them.
    dialog->setStyleSheet(main_qss() + scrollbar_qss()
        + fill_qss_template(QStringLiteral(R"(
QTableView { color: %{UI_COLOR_INFO_TEXT_PRIMARY}; }
QTableView::item:selected { background-color: %{UI_COLOR_ACCENT}; color: %{UI_COLOR_TEXT_ON_ACCENT}; }
)"),
            theme_values()));
}

// Runs `work` on a thread of its own that nobody waits for, so closing a dialog never waits for a long
// log to be read; the thread deletes itself when done.
void start_detached(std::function<void()> work)
{
    // `work` may outlive the dialog that started it, so it must own what it captures and reach
    // widgets only through calls posted to the window thread.
    QThread *thread = QThread::create(std::move(work));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

// A step's path as the table shows it: below the run's folder when it lies there.
QString below(const QString &folder, const QString &path)
{
    if (folder.isEmpty())
        return QDir::toNativeSeparators(path);
    // With the folder /p, "/p/a/x.jpg" is shown as "a/x.jpg". A path outside it would begin with
    // "..", so it is shown whole instead.
    const QString relative = QDir(folder).relativeFilePath(path);
    return QDir::toNativeSeparators(relative.startsWith(QLatin1String("..")) ? path : relative);
}

// The steps of a run: old and new name, and the folder apart when the run spans several folders.
class StepsModel final : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;
    const PreviewRows &rows() const { return m_rows; }
    void set_rows(PreviewRows rows)
    {
        // The reset tells the view to forget its old layout. It has to enclose both changes
        // because m_with_folder can switch the column count between 2 and 3.
        beginResetModel();
        m_rows = std::move(rows);
        // One old name in a subfolder is enough to give the whole table a folder column.
        m_with_folder = std::any_of(m_rows.cbegin(), m_rows.cend(),
            [](const PreviewRow &row) { return !folder_of(row.original).isEmpty(); });
        endResetModel();
    }
    bool with_folder() const { return m_with_folder; }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // Tables have no child rows, so a valid parent must answer 0; the column count follows the
        // same rule.
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : (m_with_folder ? 3 : 2);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        const PreviewRow &row = m_rows.at(index.row());
        // Maps both layouts to one numbering: 0 folder, 1 old name, 2 new name. Without the folder
        // column, view column 0 becomes 1.
        const int column = m_with_folder ? index.column() : index.column() + 1;
        // The tooltip keeps the folder with the name, also where the cell shows just the file
        // name.
        if (role == Qt::ToolTipRole)
            return column == 2 ? row.new_name : row.original;
        if (column == 0)
            return folder_of(row.original);
        // Without a folder column the cell has to show the text whole, as a new name lying in
        // another folder would otherwise lose that part.
        if (!m_with_folder)
            return column == 1 ? row.original : row.new_name;
        return QFileInfo(column == 1 ? row.original : row.new_name).fileName();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (orientation == Qt::Vertical)
            return section + 1;
        switch (m_with_folder ? section : section + 1) {
        case 0:
            return QCoreApplication::translate("RunHistoryDialog", "Folder");
        case 1:
            return QCoreApplication::translate("RunHistoryDialog", "Old name");
        default:
            return QCoreApplication::translate("RunHistoryDialog", "New name");
        }
    }

private:
    // The folder of a step's path below the run's folder ("" for the run's folder itself).
    static QString folder_of(const QString &shown_path)
    {
        // path() gives "." for a bare name such as "b.jpg", which stands for the run's own folder
        // and is turned into an empty text. "a/b.jpg" gives "a".
        const QString folder = QFileInfo(QDir::fromNativeSeparators(shown_path)).path();
        return folder == QLatin1String(".") ? QString() : QDir::toNativeSeparators(folder);
    }

    PreviewRows m_rows;
    bool m_with_folder = false;
};

// The columns share the table's width by their content: whole names when they fit, otherwise each
// shortened in the middle in proportion (the index, time and original name of a name stay readable).
void share_width_by_content(QTableView *view)
{
    const int columns = view->model() ? view->model()->columnCount() : 0;
    // Before the view has a width, or without a model, there is nothing to share, and the division
    // below needs a total above zero.
    const int available = view->viewport()->width();
    if (columns == 0 || available <= 0)
        return;
    QList<int> wanted;
    qint64 total = 0;
    for (int column = 0; column < columns; ++column) {
        // The cast is needed because QTableView makes sizeHintForColumn() protected, while the
        // base class offers it publicly. The minimum of 40 keeps an empty column visible and the
        // total positive.
        const int hint = std::max({ static_cast<QAbstractItemView *>(view)->sizeHintForColumn(column),
            view->horizontalHeader()->sectionSizeHint(column), 40 });
        wanted.append(hint);
        total += hint;
    }
    int used = 0;
    for (int column = 0; column < columns; ++column) {
        // Contents of 100 and 300 in a room of 200 get 100 * 200 / 400 = 50 and the remaining 150.
        // The last column takes the rest, so rounding leaves no gap; the 64-bit product can't
        // overflow with long names.
        const int width = column == columns - 1 ? available - used : int(qint64(wanted.at(column)) * available / total);
        view->setColumnWidth(column, std::max(width, 40));
        used += width;
    }
}

// The order here is also the order of the header labels and of both `cells` lists below; change
// them together. ColumnCount must stay last because it serves as the number of columns.
enum Column { ColStarted, ColFolder, ColRenamed, ColState, ColLog, ColumnCount };

// The size each dialog had when it was last closed, for its next opening in this session.
QSize remembered_history_size;
QSize remembered_steps_size;

// Opens at the size it had last time, else at most of the screen it opens on (long paths need the
// width); its least size never exceeds that screen. Closing it remembers its size.
void size_to_screen(QDialog *dialog, QWidget *parent, QSize least, QSize &remembered)
{
    // The parent's screen comes first, so the dialog is sized for the monitor it belongs to. The
    // fixed 1280 x 720 is used only when no screen is known.
    QScreen *screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 720);
    // Has to happen before the minimum is set. On a screen 800 wide a least width of 860 drops to
    // 800; on one 1000 wide, three quarters would be 750, so the minimum of 860 is used.
    least = least.boundedTo(available.size());
    dialog->setMinimumSize(least);
    QSize size = remembered.isValid()
        ? remembered
        : QSize(int(available.width() * 0.75), int(available.height() * 0.7)).expandedTo(least);
    // A remembered size may come from a larger screen, so it is limited as well.
    dialog->resize(size.boundedTo(available.size()));
    // `remembered` is captured by reference and written when the dialog finishes, so the caller
    // must pass a variable that outlives the dialog, as the two above do.
    QObject::connect(
        dialog, &QDialog::finished, dialog, [dialog, &remembered] { remembered = dialog->size(); });
}

} // namespace

RunHistoryDialog::RunHistoryDialog(
    QWidget *parent, const QString &undo_log_dirname, const QString &undo_log_prefix)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("run_history_dialog"));
    setWindowTitle(QCoreApplication::translate("RunHistoryDialog", "Run History"));
    size_to_screen(this, parent, QSize(860, 420), remembered_history_size);
    apply_theme(this);
    auto *layout = new QVBoxLayout(this);
    auto *caption = new QLabel(
        QCoreApplication::translate("RunHistoryDialog", "Runs found in the recovery folders, newest first:"));
    layout->addWidget(caption);

    m_table = new QTableWidget(0, ColumnCount);
    m_table->setObjectName(QStringLiteral("run_history_table"));
    m_table->setAccessibleName(QCoreApplication::translate("RunHistoryDialog", "Runs"));
    caption->setBuddy(m_table);
    m_table->setHorizontalHeaderLabels({ QCoreApplication::translate("RunHistoryDialog", "Started"),
        QCoreApplication::translate("RunHistoryDialog", "Folder"),
        QCoreApplication::translate("RunHistoryDialog", "Renamed"),
        QCoreApplication::translate("RunHistoryDialog", "State"),
        QCoreApplication::translate("RunHistoryDialog", "Log file") });
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTabKeyNavigation(false);
    // A long path keeps its start and its file name; the tooltip holds it whole.
    m_table->setTextElideMode(Qt::ElideMiddle);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the call for all columns, which would otherwise overwrite this mode.
    m_table->horizontalHeader()->setSectionResizeMode(ColFolder, QHeaderView::Stretch);
    // The log's name is short and whole; the folder takes the room left and is shortened in the middle.
    m_table->horizontalHeader()->setSectionResizeMode(ColLog, QHeaderView::ResizeToContents);
    layout->addWidget(m_table, 1);

    m_status = new QLabel;
    m_status->setAccessibleName(QCoreApplication::translate("RunHistoryDialog", "Reading progress"));
    layout->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    m_undo = add_button(
        buttons, QCoreApplication::translate("RunHistoryDialog", "Undo This Run…"), UI_COLOR_ACTION_UNDO);
    m_steps = add_button(
        buttons, QCoreApplication::translate("RunHistoryDialog", "Show Steps"), UI_COLOR_ACTION_PREVIEW);
    QPushButton *open_folder = add_button(buttons,
        QCoreApplication::translate("RunHistoryDialog", "Open Recovery Folder"), UI_COLOR_ACTION_SELECT);
    buttons->addStretch(1);
    QPushButton *close = add_button(
        buttons, QCoreApplication::translate("RunHistoryDialog", "Close"), UI_COLOR_ACTION_SELECT);
    layout->addLayout(buttons);

    connect(m_undo, &QPushButton::clicked, this, [this] {
        if (!selected_log_path().isEmpty())
            emit undo_requested(selected_log_path());
    });
    connect(m_steps, &QPushButton::clicked, this, [this] {
        if (!selected_log_path().isEmpty())
            emit steps_requested(selected_log_path());
    });
    connect(open_folder, &QPushButton::clicked, this, &RunHistoryDialog::open_folder_requested);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // Connected once the buttons exist, because update_buttons() uses them and selecting a row
    // calls it right away.
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &RunHistoryDialog::update_buttons);

    // The list of logs is quick to make; reading them is not.
    const QStringList paths = run_history_log_paths(undo_log_dirname, undo_log_prefix);
    // Rows are addressed by position from here on. Sorting the table or reordering one of the
    // lists alone would put results into the wrong row.
    m_paths = paths;
    m_table->setRowCount(int(paths.size()));
    for (int row = 0; row < paths.size(); ++row) {
        RunHistoryEntry entry;
        entry.log_path = paths.at(row);
        // The start time is taken from the log's file name, so it can be shown before the log is
        // opened.
        entry.started = engine::undo_log_name_stamp(QFileInfo(entry.log_path).fileName()).first;
        // The entry is marked unread, which keeps both run buttons off while it holds nothing but
        // a path and a time.
        m_entries.append({ entry, false });
        const QStringList cells { shown_time(entry.started),
            QCoreApplication::translate("RunHistoryDialog", "reading..."), QString(), QString(),
            QFileInfo(entry.log_path).fileName() };
        for (int column = 0; column < ColumnCount; ++column) {
            auto *item = new QTableWidgetItem(cells.at(column));
            // Every cell gets an item and the log's full path as its tooltip; set_entry() relies
            // on the items being there.
            item->setToolTip(QDir::toNativeSeparators(entry.log_path));
            m_table->setItem(row, column, item);
        }
    }
    m_status->setText(paths.isEmpty() ? QCoreApplication::translate("RunHistoryDialog", "No runs found.")
                                      : QCoreApplication::translate("RunHistoryDialog", "Reading %n logs...",
                                          nullptr, int(paths.size())));
    if (!paths.isEmpty())
        select_row(0);
    update_buttons();
    if (paths.isEmpty()) {
        // Queued, so that the signal comes after the constructor has returned and the caller had a
        // chance to connect to it.
        QMetaObject::invokeMethod(this, &RunHistoryDialog::all_entries_read, Qt::QueuedConnection);
        return;
    }

    read_entries();
}

// Reads the same logs again, for instance after their content has changed; the list of paths isn't
// made anew. Old texts stay in the table until each result arrives, but the buttons go off at
// once, since they accept only rows marked as read.
void RunHistoryDialog::reread_entries()
{
    for (Row &row : m_entries)
        row.read = false;
    m_read = 0;
    update_buttons();
    read_entries();
}

void RunHistoryDialog::read_entries()
{
    if (m_paths.isEmpty())
        return;
    // Each result is handed over on the window's thread, and dropped when the dialog has gone.
    QPointer<RunHistoryDialog> guard(this);
    // The thread works on copies of the paths and of the stop handle and never touches the
    // dialog's members. Each log is posted as soon as it is read, so the table fills row by row.
    start_detached([guard, stop = m_stop, paths = m_paths] {
        // The flag is checked between logs, so a log already being read is finished first.
        for (int row = 0; row < paths.size() && !stop->load(); ++row) {
            const RunHistoryEntry entry = read_run_history_entry(paths.at(row));
            QMetaObject::invokeMethod(
                qApp,
                [guard, row, entry] {
                    if (guard)
                        guard->set_entry(row, entry);
                },
                Qt::QueuedConnection);
        }
    });
}

RunHistoryDialog::~RunHistoryDialog()
{
    // Only asks the reader to stop and doesn't wait for it. Results already posted find the guard
    // empty and are dropped.
    m_stop->store(true);
}

int RunHistoryDialog::row_of(const QString &log_path) const
{
    for (int row = 0; row < m_entries.size(); ++row) {
        if (m_entries.at(row).entry.log_path == log_path)
            return row;
    }
    // A path that isn't in the list gives -1, which update_buttons() treats like an unread row.
    return -1;
}

void RunHistoryDialog::select_row(int row)
{
    if (row >= 0 && row < m_table->rowCount())
        m_table->selectRow(row);
}

QString RunHistoryDialog::selected_log_path() const
{
    // Whole rows are selected, so the first selected cell already tells the row.
    const QList<QTableWidgetItem *> selected = m_table->selectedItems();
    if (selected.isEmpty())
        return QString();
    const int row = selected.first()->row();
    return row < m_entries.size() ? m_entries.at(row).entry.log_path : QString();
}

void RunHistoryDialog::set_entry(int row, const RunHistoryEntry &entry)
{
    // A result counts once per reading. A second one for the same row would raise m_read again and
    // spoil the progress count.
    if (row < 0 || row >= m_entries.size() || m_entries.at(row).read)
        return;
    m_entries[row] = { entry, true };
    ++m_read;
    QString state = undo_log_state_display(entry.state);
    // The order sets what matters most: a holder with a process id comes first, then the reason
    // why the log can't be read, then the number of damaged lines. A holder with pid 4120 adds
    // "(pid 4120)" to the state, and the other notes are left out.
    if (entry.holder && entry.holder->pid > 0)
        state = QCoreApplication::translate("RunHistoryDialog", "%1 (pid %2)").arg(state).arg(entry.holder->pid);
    else if (!entry.readable)
        state += QStringLiteral(" (%1)").arg(entry.read_error);
    else if (entry.damaged_lines > 0)
        state += QCoreApplication::translate(
            "RunHistoryDialog", " (%n unreadable lines)", nullptr, int(entry.damaged_lines));
    const QStringList cells { shown_time(entry.started), QDir::toNativeSeparators(entry.common_folder),
        QString::number(entry.renames), state, QFileInfo(entry.log_path).fileName() };
    for (int column = 0; column < ColumnCount; ++column)
        m_table->item(row, column)->setText(cells.at(column));
    m_table->item(row, ColRenamed)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Only this column's tooltip changes, as its text may be shortened; the other cells keep the
    // path of the log.
    m_table->item(row, ColFolder)->setToolTip(cells.at(ColFolder));
    // The row just filled may be the selected one, whose buttons can now become available.
    update_buttons();
    // The final text and the signal wait for the last missing row; until then the label counts up,
    // such as "Read 3 of 12 logs...".
    if (all_read()) {
        m_status->setText(
            QCoreApplication::translate("RunHistoryDialog", "%n runs.", nullptr, int(m_entries.size())));
        emit all_entries_read();
    } else {
        m_status->setText(QCoreApplication::translate("RunHistoryDialog", "Read %1 of %2 logs...")
                              .arg(m_read)
                              .arg(m_entries.size()));
    }
}

void RunHistoryDialog::update_buttons()
{
    // Works from the current selection each time, so it can be called after any change. Without a
    // selected row that has been read, `entry` is null and both buttons are off.
    const int row = row_of(selected_log_path());
    const bool read = row >= 0 && m_entries.at(row).read;
    const RunHistoryEntry *entry = read ? &m_entries.at(row).entry : nullptr;
    m_undo->setEnabled(entry && entry->can_undo());
    // A readable log without steps would open an empty table, so it isn't offered.
    m_steps->setEnabled(entry && entry->readable && entry->steps > 0);
}

RunStepsDialog::RunStepsDialog(QWidget *parent, const QString &log_path)
    : QDialog(parent)
    , m_log_path(log_path)
{
    setObjectName(QStringLiteral("run_steps_dialog"));
    setWindowTitle(QCoreApplication::translate("RunHistoryDialog", "Run Steps"));
    size_to_screen(this, parent, QSize(820, 420), remembered_steps_size);
    apply_theme(this);
    auto *layout = new QVBoxLayout(this);
    auto *caption = new QLabel(
        QCoreApplication::translate("RunHistoryDialog", "Steps of %1:").arg(QFileInfo(log_path).fileName()));
    // A file name must not be read as markup by the label.
    caption->setTextFormat(Qt::PlainText);
    layout->addWidget(caption);

    m_model = new StepsModel(this);
    m_view = new QTableView;
    m_view->setObjectName(QStringLiteral("run_steps_table"));
    m_view->setAccessibleName(QCoreApplication::translate("RunHistoryDialog", "Steps"));
    caption->setBuddy(m_view);
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setTabKeyNavigation(false);
    m_view->setTextElideMode(Qt::ElideMiddle);
    // The user can drag the columns. Stretching the last one is off because
    // share_width_by_content() already fills the width, and resizing the dialog shares it afresh.
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->horizontalHeader()->setStretchLastSection(false);
    layout->addWidget(m_view, 1);

    m_status = new QLabel(QCoreApplication::translate("RunHistoryDialog", "Reading the log..."));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setAccessibleName(QCoreApplication::translate("RunHistoryDialog", "Steps summary"));
    layout->addWidget(m_status);

    auto *buttons = new QHBoxLayout;
    m_save = add_button(
        buttons, QCoreApplication::translate("RunHistoryDialog", "Save list"), UI_COLOR_ACTION_PREVIEW);
    // Stays off until set_steps() finds at least one step, so an empty list can't be saved.
    m_save->setEnabled(false);
    buttons->addStretch(1);
    QPushButton *close = add_button(
        buttons, QCoreApplication::translate("RunHistoryDialog", "Close"), UI_COLOR_ACTION_SELECT);
    layout->addLayout(buttons);
    connect(m_save, &QPushButton::clicked, this, &RunStepsDialog::save_requested);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    QPointer<RunStepsDialog> guard(this);
    // Captures the path by value and a guarded pointer, so the dialog can be closed while a long
    // log is still being read.
    start_detached([guard, log_path] {
        const UndoLogContents contents = UndoLogManager::read_log(log_path);
        QMetaObject::invokeMethod(
            qApp,
            [guard, contents] {
                if (guard)
                    guard->set_steps(contents);
            },
            Qt::QueuedConnection);
    });
}

const PreviewRows &RunStepsDialog::rows() const
{
    // The cast holds because the constructor puts only a StepsModel into m_model. The reference
    // points into the model, and set_rows() replaces what it refers to.
    return static_cast<const StepsModel *>(m_model)->rows();
}

void RunStepsDialog::set_steps(const UndoLogContents &contents)
{
    // Set before the loop, which shortens every path against this folder.
    m_folder = contents.common_folder;
    PreviewRows rows;
    rows.reserve(contents.steps.size());
    for (const UndoStep &step : contents.steps)
        rows.append({ below(m_folder, step.old_path), below(m_folder, step.new_path) });
    // Counted before the rows are moved into the model, as the list may be empty afterwards.
    const qsizetype count = rows.size();
    static_cast<StepsModel *>(m_model)->set_rows(std::move(rows));
    // Also set for an unreadable log: reading is over either way, and the status line tells how it
    // ended.
    m_is_read = true;
    if (!contents.readable)
        m_status->setText(QCoreApplication::translate("RunHistoryDialog", "The log could not be read: %1")
                              .arg(contents.read_error));
    else
        m_status->setText(
            QCoreApplication::translate("RunHistoryDialog", "%n steps in %1", nullptr, int(count))
                .arg(QDir::toNativeSeparators(m_folder)));
    m_save->setEnabled(count > 0);
    // Has to follow set_rows(), because the widths are measured from the model's columns and
    // texts.
    share_width_by_content(m_view);
    emit steps_read();
}

void RunStepsDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Before the log has been read there are no texts to measure; set_steps() then does the first
    // sharing itself.
    if (m_is_read)
        share_width_by_content(m_view);
}
