#include "presentation/dotted_splitter.h"

#include "presentation/ui_palette.h"

#include <QPainter>

namespace {

constexpr double DOT_RADIUS = 1.6;
constexpr int DOT_SPACING = 5;
constexpr int DOT_ALPHA_HOT = 200;
constexpr int DOT_ALPHA_IDLE = 160;
constexpr int LINE_ALPHA_PRESSED = 190;
constexpr int LINE_ALPHA_HOVER = 130;

} // namespace

DottedSplitterHandle::DottedSplitterHandle(Qt::Orientation orientation, QSplitter *parent)
    : QSplitterHandle(orientation, parent)
{
    // Qt repaints a handle on enter and leave only when it tracks hover.
    setAttribute(Qt::WA_Hover, true);
}

bool DottedSplitterHandle::is_hot() const
{
    return _pressed || underMouse();
}

void DottedSplitterHandle::mousePressEvent(QMouseEvent *event)
{
    _pressed = true;
    update();
    QSplitterHandle::mousePressEvent(event);
}

void DottedSplitterHandle::mouseReleaseEvent(QMouseEvent *event)
{
    _pressed = false;
    update();
    QSplitterHandle::mouseReleaseEvent(event);
}

void DottedSplitterHandle::paintEvent(QPaintEvent *event)
{
    QSplitterHandle::paintEvent(event);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const bool hot = is_hot();

    QColor dot(QString::fromLatin1(hot ? UI_COLOR_TEXT_ON_ACCENT : UI_COLOR_INFO_TEXT_PRIMARY));
    dot.setAlpha(hot ? DOT_ALPHA_HOT : DOT_ALPHA_IDLE);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);

    const QRect r = rect();
    const int cx = r.center().x();
    const int cy = r.center().y();
    const bool vertical_strip = orientation() == Qt::Horizontal;
    const int side = static_cast<int>(DOT_RADIUS * 2);
    for (int step : {-DOT_SPACING, 0, DOT_SPACING}) {
        const double x = vertical_strip ? cx : cx + step;
        const double y = vertical_strip ? cy + step : cy;
        painter.drawEllipse(QRect(static_cast<int>(x - DOT_RADIUS), static_cast<int>(y - DOT_RADIUS), side, side));
    }

    if (hot) {
        QColor line(QString::fromLatin1(UI_COLOR_ACCENT));
        line.setAlpha(_pressed ? LINE_ALPHA_PRESSED : LINE_ALPHA_HOVER);
        painter.setPen(QPen(line, 1));
        if (vertical_strip)
            painter.drawLine(cx, r.top(), cx, r.bottom());
        else
            painter.drawLine(r.left(), cy, r.right(), cy);
    }
}

DottedSplitter::DottedSplitter(Qt::Orientation orientation, QWidget *parent)
    : QSplitter(orientation, parent)
{
}

QSplitterHandle *DottedSplitter::createHandle()
{
    return new DottedSplitterHandle(orientation(), this);
}
