// For comparison with the preview tables: the same 100,000 rows shown by two table views over one
// model, which holds no item per cell and so has no rows to fill.
#include "window_bench.h"

#include "window/media_renamer_app.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableView>

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>
#include <memory>

namespace {

// Measures how two table views cope with a long list when cells are answered on demand. A helper
// thread builds the rows while the event loop keeps running, then two models take them, one
// serving the old names and one the new. A timer started before the views are set up records the
// longest pause between its ticks, and the case passes if the right view's model reports the full
// row count.
constexpr int ROWS = 100000;

class PreviewRowsModel final : public QAbstractTableModel
{
public:
    PreviewRowsModel(const PreviewRows &rows, bool new_side)
        : m_rows(rows)
        , m_new_side(new_side)
    {
    }
    // A valid parent is a cell, and cells have no children here.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Read before the role is checked, so the index must be valid and its row inside m_rows.
        const PreviewRow &row = m_rows.at(index.row());
        const QString &name = m_new_side ? row.new_name : row.original;
        if (role == Qt::DisplayRole)
            return m_new_side && row.new_name == row.original ? QStringLiteral("Unchanged (already compliant)") : name;
        // The names built below have 14 or 48 characters, so they get no tooltip.
        if (role == Qt::ToolTipRole && name.size() > 80)
            return name;
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }

private:
    PreviewRows m_rows;
    bool m_new_side;
};

} // namespace

static const WindowBenchRegistration preview_model_view_case(
    { QStringLiteral("preview_model_view"),
        QStringLiteral("for comparison: 100,000 preview rows in two table views over a model"),
        [](MediaRenamerApp &window, QTemporaryDir &, const QStringList &) {
            PreviewRows rows;
            std::atomic<bool> made{false};
            std::thread maker([&] {
                rows.reserve(ROWS);
                for (int i = 0; i < ROWS; ++i) {
                    const QString original = QStringLiteral("IMG_%1.JPG").arg(i, 6, 10, QLatin1Char('0'));
                    // Row 0 keeps IMG_000000.JPG and shows as unchanged on the right; row 1 gets a
                    // dated name containing 000001.
                    rows.append({original, i % 10 == 0 ? original
                                                       : QStringLiteral("2023-05-01_%1_2023-05-01_12.00.00___LIVE.JPG")
                                                             .arg(i, 6, 10, QLatin1Char('0'))});
                }
                made = true;
            });
            const bool ready = wait_until([&made] { return made.load(); }, 120000);
            // Joined even after a timeout, because the thread writes to locals and destroying a
            // joinable std::thread ends the process.
            maker.join();
            if (!ready)
                return false;
            // Qt::Window makes this a separate window despite its parent; the views become its
            // children through the layout and are deleted with it.
            auto holder = std::make_unique<QWidget>(&window, Qt::Window);
            auto *layout = new QHBoxLayout(holder.get());
            QTableView *views[2] = {new QTableView, new QTableView};
            PreviewRowsModel left_model(rows, false);
            PreviewRowsModel right_model(rows, true);
            QElapsedTimer clock;
            qint64 last_tick = 0;
            qint64 longest_gap = 0;
            QTimer ticker;
            ticker.setInterval(5);
            ticker.setTimerType(Qt::PreciseTimer);
            // last_tick starts at 0 together with the clock, so the first gap also covers the
            // setup and show() calls that run before the event loop does.
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                const qint64 now = clock.nsecsElapsed();
                longest_gap = std::max(longest_gap, now - last_tick);
                last_tick = now;
            });
            clock.start();
            ticker.start();
            for (int side = 0; side < 2; ++side) {
                QTableView *view = views[side];
                // Row heights never depend on contents: at 18 pixels, at most 33 full rows fit
                // into the 600-pixel height.
                view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
                view->verticalHeader()->setDefaultSectionSize(18);
                view->verticalHeader()->hide();
                view->horizontalHeader()->hide();
                view->setModel(side == 0 ? static_cast<QAbstractItemModel *>(&left_model) : &right_model);
                layout->addWidget(view);
            }
            holder->resize(1000, 600);
            holder->show();
            // The condition is never met, so events run for the full 200 ms, which lets the ticker
            // fire.
            wait_until([] { return false; }, 200);
            report(QStringLiteral("longest stall while the views fill"),
                QStringLiteral("%1 ms").arg(double(longest_gap) / 1e6, 0, 'f', 1));
            report(QStringLiteral("last row shown after"),
                QStringLiteral("%1 s").arg(double(clock.nsecsElapsed()) / 1e9, 0, 'f', 3));
            return views[1]->model()->rowCount() == ROWS;
        } });
