// The window on screens of every common size: it opens inside the screen's available area (the
// screen less its panels) with every button, the time-zone control and the status bar on the screen,
// and no label, check box or control cut short.
#include "presentation/dotted_splitter.h"
#include "window/main_window.h"
#include "panels/file_list_panel.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"
#include "panels/rename_settings_panel.h"
#include "presentation/dotted_splitter.h"
#include "window/window_geometry.h"
#include "test_support.h"

#include <QAbstractSpinBox>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QDoubleSpinBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QHeaderView>
#include <QTableView>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QAction>

#include <memory>

namespace {

QRect global_rect(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// Whether a widget lies in a view that scrolls its content (the help tabs), where a row may be
// wider than the view.
bool inside_scroll_area(const QWidget *widget)
{
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea *>(up))
            return true;
    }
    return false;
}

// Lets the layout syncs (queued on the event loop) and the resizes they cause run.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

QString shown_text(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    return widget->accessibleName();
}

} // namespace

class TestWindowGeometry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { isolate_home(); }
    void cleanup() { MainWindow::available_area_seam = nullptr; }

    void opens_inside_the_available_area_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<bool>("usual");
        QTest::newRow("1920 x 1080") << QRect(0, 0, 1920, 1080) << true;
        QTest::newRow("1920 x 1080, panel of 40 at the bottom") << QRect(0, 0, 1920, 1040) << true;
        QTest::newRow("1366 x 768") << QRect(0, 0, 1366, 768) << false;
        QTest::newRow("1366 x 768, panel of 27 at the top") << QRect(0, 27, 1366, 741) << false;
        QTest::newRow("1280 x 720, panel of 32 at the top") << QRect(0, 32, 1280, 688) << false;
        QTest::newRow("1024 x 600") << QRect(0, 0, 1024, 600) << false;
        QTest::newRow("second screen right of the first") << QRect(1920, 0, 1280, 720) << false;
    }

    void opens_inside_the_available_area()
    {
        QFETCH(QRect, available);
        QFETCH(bool, usual);
        MainWindow::available_area_seam = [available] { return available; };
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QApplication::processEvents();

        if (usual) {
            QCOMPARE(w.geometry(), QRect(100, 100, 1400, 900));
            QCOMPARE(w.minimumSize(), QSize(1200, 700));
        } else {
            // The frame too, as the platform draws it.
            const QRect frame = w.frameGeometry();
            QVERIFY2(available.contains(frame),
                qPrintable(QStringLiteral("%1,%2 %3x%4")
                               .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
            QVERIFY(w.minimumWidth() <= available.width());
            QVERIFY(w.minimumHeight() <= available.height());
        }
        // The layout fits the window: nothing it holds is pushed past its edges.
        QVERIFY(w.minimumSizeHint().width() <= w.width());
        QVERIFY(w.minimumSizeHint().height() <= w.height());

        QList<QWidget *> shown = {w.statusBar(), w.rename_settings()->tz_offset_spin(), w.preview()->original_table(), w.preview()->new_table(),
            w.log()->progress_bar(), w.file_list()->list_view()};
        // On a short screen the log starts folded (its toggle brings it back); elsewhere it shows.
        QCOMPARE(w.log()->is_log_folded(), window_placement(available).minimum.height() < 700);
        if (!w.log()->is_log_folded())
            shown.append(w.log()->log_view());
        // The preview's tables get the room: several whole rows at every size.
        QTableView *table = w.preview()->new_table();
        const int rows = table->viewport()->height() / table->verticalHeader()->defaultSectionSize();
        QVERIFY2(rows >= 5, qPrintable(QStringLiteral("%1 rows in %2 px").arg(rows).arg(table->viewport()->height())));
        for (QPushButton *button : w.findChildren<QPushButton *>()) {
            if (button->isVisibleTo(&w))
                shown.append(button);
        }
        QVERIFY(shown.size() > 10);
        for (QWidget *widget : std::as_const(shown)) {
            const QRect rect = global_rect(widget);
            const QString name = widget->accessibleName().isEmpty()
                ? (qobject_cast<QPushButton *>(widget) ? qobject_cast<QPushButton *>(widget)->text()
                                                       : QString::fromLatin1(widget->metaObject()->className()))
                : widget->accessibleName();
            QVERIFY2(available.contains(rect) && !rect.isEmpty(),
                qPrintable(QStringLiteral("%1 at %2,%3 %4x%5").arg(name).arg(rect.x()).arg(rect.y())
                               .arg(rect.width()).arg(rect.height())));
        }

        // Every text of the rows shows whole: a row too wide for its column squeezes its labels
        // ("Timezone offset:" read "Timezor") and check boxes below what their text needs.
        QList<QWidget *> texts;
        for (QWidget *widget : w.findChildren<QWidget *>()) {
            const bool has_text = qobject_cast<QLabel *>(widget) || qobject_cast<QCheckBox *>(widget)
                || qobject_cast<QAbstractSpinBox *>(widget) || qobject_cast<QComboBox *>(widget)
                || qobject_cast<QPushButton *>(widget);
            // The help texts sit in views that scroll; their labels are not squeezed, only scrolled.
            if (has_text && widget->isVisibleTo(&w) && !inside_scroll_area(widget))
                texts.append(widget);
        }
        QVERIFY(texts.size() > 10);
        for (QWidget *widget : std::as_const(texts)) {
            const int needed = widget->minimumSizeHint().width();
            QVERIFY2(widget->width() >= needed,
                qPrintable(QStringLiteral("%1 \"%2\" is %3 wide, needs %4")
                               .arg(QString::fromLatin1(widget->metaObject()->className()), shown_text(widget))
                               .arg(widget->width()).arg(needed)));
        }
    }

    // Hiding the help pane (F1) gives the preview's tables height, not only width: the log moves under
    // the file list and the tables take the right column. An unfolded log keeps a few lines on a short
    // screen, but the tables keep their rows first. F1 again puts everything back.
    void help_pane_gives_the_tables_height_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<bool>("unfold_log");
        QTest::newRow("1366 x 768") << QRect(0, 0, 1366, 768) << false;
        QTest::newRow("1024 x 600, log folded") << QRect(0, 0, 1024, 600) << false;
        QTest::newRow("1024 x 600, log unfolded") << QRect(0, 0, 1024, 600) << true;
        QTest::newRow("1920 x 1080") << QRect(0, 0, 1920, 1080) << false;
    }

    void help_pane_gives_the_tables_height()
    {
        QFETCH(QRect, available);
        QFETCH(bool, unfold_log);
        MainWindow::available_area_seam = [available] { return available; };
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        settle();
        if (unfold_log) {
            w.log()->log_toggle()->setChecked(true);
            settle();
        }
        QTableView *table = w.preview()->new_table();
        QTextEdit *log_view = w.log()->log_view();
        const int row = table->verticalHeader()->defaultSectionSize();
        const int line = log_view->fontMetrics().lineSpacing();
        const int rows_before = table->viewport()->height() / row;
        QVERIFY2(
            rows_before >= PreviewPanel::PREVIEW_MIN_VISIBLE_ROWS, qPrintable(QString::number(rows_before)));
        const bool log_shown = !w.log()->is_log_folded();
        if (log_shown) {
            QVERIFY2(log_view->viewport()->height() >= LogPanel::LOG_MIN_LINES * line,
                qPrintable(QStringLiteral("%1 px of log").arg(log_view->viewport()->height())));
        }

        QAction *help = w.findChild<QAction *>(QStringLiteral("help_pane_action"));
        help->trigger();
        settle();
        const int rows_after = table->viewport()->height() / row;
        QVERIFY2(rows_after >= rows_before + 2,
            qPrintable(QStringLiteral("%1 rows, then %2").arg(rows_before).arg(rows_after)));
        QVERIFY(!w.findChild<QTabWidget *>(QStringLiteral("info_tips_tabs"))->isVisible());
        // The log, folded or not, sits under the file list, every button of its row inside the column.
        QWidget *left = w.findChild<QWidget *>(QStringLiteral("left_column"));
        QVERIFY(left->isAncestorOf(w.log()->log_block()));
        QCOMPARE(log_view->isVisible(), log_shown);
        if (log_shown)
            QVERIFY(log_view->viewport()->height() >= LogPanel::LOG_MIN_LINES * line);
        for (QPushButton *button :
            { w.log()->copy_button(), w.log()->save_button(), w.log()->clear_button() }) {
            const QRect rect(button->mapTo(left, QPoint(0, 0)), button->size());
            QVERIFY2(left->rect().contains(rect), qPrintable(button->text()));
            QVERIFY(button->width() >= button->minimumSizeHint().width());
        }
        QVERIFY(w.log()->progress_bar()->isVisible());
        QVERIFY(w.minimumSizeHint().width() <= w.width());
        QVERIFY(w.minimumSizeHint().height() <= w.height());
        // Folding and unfolding it there moves the boundary with the file list.
        const int list_height = w.file_list()->height();
        w.log()->log_toggle()->toggle();
        settle();
        QCOMPARE(w.file_list()->height() > list_height, log_shown);
        w.log()->log_toggle()->toggle();
        settle();

        help->trigger();
        settle();
        QVERIFY(w.log()->is_log_block_docked());
        QCOMPARE(table->viewport()->height() / row, rows_before);
        QCOMPARE(log_view->isVisible(), log_shown);
    }

    // A tall window gives the tables well over a quarter of its height, the log unfolded.
    void tall_window_gives_the_tables_height_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("usual window") << QSize(1400, 900);
        QTest::newRow("1920 x 1080 maximised") << QSize(1920, 1040);
    }

    void tall_window_gives_the_tables_height()
    {
        QFETCH(QSize, size);
        MainWindow::available_area_seam = [] { return QRect(0, 0, 1920, 1080); };
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.resize(size);
        settle();
        QVERIFY(!w.log()->is_log_folded());
        const int tables = w.preview()->new_table()->viewport()->height();
        QVERIFY2(
            tables * 3 > w.height(), qPrintable(QStringLiteral("%1 of %2 px").arg(tables).arg(w.height())));
    }

    void placement_table_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QSize>("minimum");
        // No screen known: the usual geometry.
        QTest::newRow("no screen") << QRect() << QRect(100, 100, 1400, 900) << QSize(1200, 700);
        QTest::newRow("just large enough") << QRect(0, 0, 1504, 1004) << QRect(100, 100, 1400, 900)
                                           << QSize(1200, 700);
        // The usual window with its frame just fits; one pixel less, and it is centred.
        QTest::newRow("one pixel short") << QRect(0, 0, 1504, 1003) << QRect(52, 66, 1400, 900)
                                         << QSize(1200, 700);
        QTest::newRow("smaller than the minimum") << QRect(0, 0, 1024, 600) << QRect(4, 32, 1016, 564)
                                                  << QSize(1016, 564);
    }

    void placement_table()
    {
        QFETCH(QRect, available);
        QFETCH(QRect, geometry);
        QFETCH(QSize, minimum);
        const WindowPlacement placement = window_placement(available);
        QCOMPARE(placement.geometry, geometry);
        QCOMPARE(placement.minimum, minimum);
    }
};

QTEST_MAIN(TestWindowGeometry)
#include "test_window_geometry.moc"
