/*
 * Checks how splitters get their starting sizes and drag limits, first on bare splitters and then
 * in the whole window. The bare ones come from SplitterFixture: an init function sets the starting
 * split, a sync function then puts minimums and maximums on the two parts, and the test reads both
 * back. Limits depend on the current extent, so the sync has to be called again after a resize.
 * The window tests count how often the layout timers fire and compare widget positions; they rely
 * on the screen area that initTestCase sets before any window is made.
 */
#include "presentation/dotted_splitter.h"
#include "window/main_window.h"
#include "panels/file_list_panel.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"
#include "panels/rename_settings_panel.h"
#include "presentation/dotted_splitter.h"
#include "main_window_peer.h"
#include "presentation/splitter_layout.h"
#include "test_support.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTextEdit>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// A shown splitter of a given extent with two plain parts.
struct SplitterFixture {
    // Owns the two parts as well: addWidget makes the splitter their parent, so the plain pointers
    // below need no delete.
    std::unique_ptr<DottedSplitter> splitter;
    QWidget *first = nullptr;
    QWidget *second = nullptr;

    SplitterFixture(Qt::Orientation orientation, int extent, int handle)
        : splitter(std::make_unique<DottedSplitter>(orientation))
        , first(new QWidget)
        , second(new QWidget)
    {
        splitter->setHandleWidth(handle);
        // With collapsing allowed, a size of 0 would hide a part instead of stopping at its
        // minimum, and the drag checks would fail.
        splitter->setChildrenCollapsible(false);
        splitter->addWidget(first);
        splitter->addWidget(second);
        resize(extent);
        splitter->show();
        QVERIFY(QTest::qWaitForWindowExposed(splitter.get()));
    }

    // The extent runs along the splitter's direction; the other side is a fixed 300 px.
    void resize(int extent)
    {
        if (splitter->orientation() == Qt::Vertical)
            splitter->resize(300, extent);
        else
            splitter->resize(extent, 300);
    }

    // Limits are set along the splitter's direction only, so height counts for a vertical splitter
    // and width for a horizontal one.
    int min_of(QWidget *w) const
    {
        return splitter->orientation() == Qt::Vertical ? w->minimumHeight() : w->minimumWidth();
    }
    int max_of(QWidget *w) const
    {
        return splitter->orientation() == Qt::Vertical ? w->maximumHeight() : w->maximumWidth();
    }
};

// Selects the pair of init and sync functions under test, and with it the direction and the handle
// width.
enum class Kind { Left, Right, Preview };

} // namespace

// Lets a Kind travel through the test data table as a QVariant. It has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Kind)

class TestSplitters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        isolate_home();
        // The window's own layout at its usual size, whatever the size of the offscreen screen.
        MainWindow::available_area_seam = [] { return QRect(0, 0, 1920, 1080); };
    }
    // The hook is static, so it would otherwise outlast the tests.
    void cleanupTestCase() { MainWindow::available_area_seam = nullptr; }

    // Shares are taken of the whole extent, handle included. For the left splitter 53 % of 1000 is
    // 530, the limits are 300 and 600, and the second part's minimum is what the first part's
    // maximum leaves: 1000 - 600 = 400.
    void start_sizes_and_limits_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("extent");
        QTest::addColumn<int>("first_size");
        QTest::addColumn<int>("first_min");
        QTest::addColumn<int>("first_max");
        QTest::addColumn<int>("second_min");
        // Left: upper 53 %, dragged within 30-60 %. Right: lower 30 % then moved 10 px up, each part
        // at least 30 %. Preview: left 45 %, dragged within 35-65 %.
        QTest::newRow("left splitter 1000 px") << Kind::Left << 1000 << 530 << 300 << 600 << 400;
        // 1000 - 300 for the lower part - 10 for the shift = 690. Only minimums are set here, so
        // the upper part keeps Qt's default maximum.
        QTest::newRow("right splitter 1000 px") << Kind::Right << 1000 << 690 << 300 << QWIDGETSIZE_MAX << 300;
        // 45 % of 800 is 360, the limits are 280 and 520, and the second part's minimum is 800 -
        // 520 = 280.
        QTest::newRow("preview splitter 800 px") << Kind::Preview << 800 << 360 << 280 << 520 << 280;
    }

    void start_sizes_and_limits()
    {
        QFETCH(Kind, kind);
        QFETCH(int, extent);
        QFETCH(int, first_size);
        QFETCH(int, first_min);
        QFETCH(int, first_max);
        QFETCH(int, second_min);
        const bool horizontal = kind == Kind::Preview;
        SplitterFixture f(horizontal ? Qt::Horizontal : Qt::Vertical, extent, horizontal ? 2 : 8);
        QCOMPARE(splitter_extent(f.splitter.get()), extent);

        // Passed by reference to the bounded sync, which must leave it false when it returns.
        bool syncing = false;
        // The start split comes before the limits. Each start lies inside its limits, so the sync
        // must not move it.
        switch (kind) {
        case Kind::Left:
            init_left_split(f.splitter.get());
            sync_bounded_split(f.splitter.get(), f.first, f.second, 0.3, 0.6, syncing);
            break;
        case Kind::Right:
            init_right_split(f.splitter.get());
            sync_minimum_split(f.splitter.get(), f.first, f.second, 0.3);
            break;
        case Kind::Preview:
            init_preview_split(f.splitter.get());
            sync_bounded_split(f.splitter.get(), f.first, f.second, 0.35, 0.65, syncing);
            break;
        }
        QCOMPARE(f.splitter->sizes().value(0), first_size);
        // sizes() leaves out the handle: on the left 530 + 462 + 8 = 1000.
        QCOMPARE(f.splitter->sizes().value(0) + f.splitter->sizes().value(1) + f.splitter->handleWidth(), extent);
        QCOMPARE(f.min_of(f.first), first_min);
        QCOMPARE(f.max_of(f.first), first_max);
        QCOMPARE(f.min_of(f.second), second_min);
        QVERIFY(!syncing);

        // Dragging past a limit stops at it.
        f.splitter->setSizes({extent, 0});
        // An upper bound, not an exact size, because the second part's minimum and the handle can
        // bite first: on the left 1000 - 400 - 8 = 592, below the maximum of 600. Without a
        // maximum that remainder is itself the bound, 692 on the right.
        QVERIFY(f.splitter->sizes().value(0) <= (first_max == QWIDGETSIZE_MAX ? extent - f.splitter->handleWidth() - second_min : first_max));
        f.splitter->setSizes({0, extent});
        QCOMPARE(f.splitter->sizes().value(0), first_min);
    }

    // After the window grows, the limits follow the new size and a split below them is pulled up.
    void grown_left_splitter_raises_upper_part()
    {
        SplitterFixture f(Qt::Vertical, 1000, 8);
        bool syncing = false;
        init_left_split(f.splitter.get());
        sync_bounded_split(f.splitter.get(), f.first, f.second, 0.3, 0.6, syncing);
        // Starts from the lowest split allowed at 1000 px, which is below the minimum that 1200 px
        // will bring.
        f.splitter->setSizes({0, 1000});
        QCOMPARE(f.splitter->sizes().value(0), 300);
        f.resize(1200);
        QTRY_COMPARE(f.splitter->height(), 1200);
        sync_bounded_split(f.splitter.get(), f.first, f.second, 0.3, 0.6, syncing);
        // 30 % and 60 % of the new 1200 px.
        QVERIFY(f.splitter->sizes().value(0) >= 360 && f.splitter->sizes().value(0) <= 720);

        // A split left below the new minimum, as before any limit applied, is pulled up to it.
        for (QWidget *part : {f.first, f.second}) {
            // With the limits still on, setSizes would stop at 360 and the split of 330 could not
            // be set up.
            part->setMinimumHeight(0);
            part->setMaximumHeight(QWIDGETSIZE_MAX);
        }
        f.splitter->setSizes({330, 1200 - 330 - 8});
        QCOMPARE(f.splitter->sizes().value(0), 330);
        sync_bounded_split(f.splitter.get(), f.first, f.second, 0.3, 0.6, syncing);
        QCOMPARE(f.first->minimumHeight(), 360);
        QCOMPARE(f.first->maximumHeight(), 720);
        // The second part's limits mirror the first's: 1200 - 720 = 480 and 1200 - 360 = 840.
        QCOMPARE(f.second->minimumHeight(), 480);
        QCOMPARE(f.second->maximumHeight(), 840);
        QCOMPARE(f.splitter->sizes().value(0), 360);
        QVERIFY(!syncing);
    }

    void absent_or_empty_splitter_is_left_alone()
    {
        bool syncing = false;
        init_left_split(nullptr);
        sync_bounded_split(nullptr, nullptr, nullptr, 0.3, 0.6, syncing);
        DottedSplitter hidden(Qt::Vertical);
        auto *a = new QWidget;
        auto *b = new QWidget;
        hidden.addWidget(a);
        hidden.addWidget(b);
        // A height of 0 gives nothing to take shares of, as for a splitter that has not been laid
        // out yet.
        hidden.resize(300, 0);
        sync_bounded_split(&hidden, a, b, 0.3, 0.6, syncing);
        QCOMPARE(a->minimumHeight(), 0);
        // The telling check: a minimum of 0 would also come from 30 % of nothing, but a maximum
        // worked out from 0 would differ from the default.
        QCOMPARE(a->maximumHeight(), QWIDGETSIZE_MAX);
    }

    void handles_are_dotted_and_stay_hot_while_held()
    {
        SplitterFixture f(Qt::Horizontal, 400, 8);
        // Qt numbers handles by the widget after them and keeps handle 0 hidden, so 1 is the one
        // between the two parts.
        auto *handle = qobject_cast<DottedSplitterHandle *>(f.splitter->handle(1));
        QVERIFY(handle);
        QVERIFY(!handle->_pressed);
        QTest::mousePress(handle, Qt::LeftButton, {}, handle->rect().center());
        QVERIFY(handle->_pressed);
        QVERIFY(handle->is_hot());
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->rect().center());
        QVERIFY(!handle->_pressed);
    }

    // Many requests in one event-loop pass run each layout sync once, on the next pass.
    void schedule_calls_coalesce()
    {
        MainWindow app;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        // Lets the syncs caused by opening the window run out, so that the spies made next count
        // only the requests below.
        QTest::qWait(50);

        QSignalSpy filter(Peer::filter_sync_timer(app), &QTimer::timeout);
        QSignalSpy left(Peer::left_sync_timer(app), &QTimer::timeout);
        QSignalSpy preview(app.preview()->splitter_sync_timer(), &QTimer::timeout);
        QSignalSpy header(app.preview()->header_sync_timer(), &QTimer::timeout);
        QSignalSpy right(Peer::right_sync_timer(app), &QTimer::timeout);
        for (int i = 0; i < 50; ++i) {
            // Only the signals are sent, no handle moves. The event loop does not run inside this
            // loop, so no timer can fire between the 100 requests.
            emit app.findChild<DottedSplitter *>(QStringLiteral("left_splitter"))->splitterMoved(300 + i, 1);
            emit app.findChild<DottedSplitter *>(QStringLiteral("main_splitter"))->splitterMoved(600 + i, 1);
        }
        QTRY_COMPARE(filter.count(), 1);
        QTRY_COMPARE(left.count(), 1);
        QTRY_COMPARE(preview.count(), 1);
        QTRY_COMPARE(header.count(), 1);
        // Waiting for a count of 1 would miss a late second run, so the counts are read again
        // after a pause.
        QTest::qWait(50);
        QCOMPARE(filter.count(), 1);
        QCOMPARE(left.count(), 1);
        QCOMPARE(preview.count(), 1);
        QCOMPARE(header.count(), 1);
        // Neither of these two splitters may trigger the right column's sync.
        QCOMPARE(right.count(), 0);
    }

    // In the shown window the filter combo sits under "Select Files", flush with its right edge,
    // and is 1.9 times as wide as the 80 px page box.
    void filter_combo_aligned_under_select_files()
    {
        MainWindow app;
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        // The two widgets may have different parents, so their edges are compared in the
        // coordinates of the left column.
        const auto right_edge = [&app](QWidget *w) { return w->mapTo(app.findChild<QWidget *>(QStringLiteral("left_column")), QPoint(w->width(), 0)).x(); };
        // 80 x 1.9 = 152.
        QTRY_COMPARE(app.file_list()->format_combo()->width(), 152);
        // One pixel of difference is accepted, and the check polls because the layout may still be
        // settling.
        QTRY_VERIFY(std::abs(right_edge(app.file_list()->format_combo()) - right_edge(app.file_list()->files_button())) <= 1);
        QVERIFY(app.file_list()->format_combo()->mapTo(app.findChild<QWidget *>(QStringLiteral("left_column")), QPoint(0, 0)).x() >= app.file_list()->files_button()->mapTo(app.findChild<QWidget *>(QStringLiteral("left_column")), QPoint(0, 0)).x());
    }
};

QTEST_MAIN(TestSplitters)
#include "test_splitters.moc"
