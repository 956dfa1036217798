#pragma once

#include <QWidget>

#include <algorithm>

// A column of the main window's splitter. It is never narrower than its floor, nor than what its
// rows need once the style has set their fonts: a fixed minimum width alone would let a narrow
// window squeeze the rows' labels ("Timezone offset:" read "Timezor").
class ColumnWidget : public QWidget
{
public:
    explicit ColumnWidget(int floor_width, QWidget *parent = nullptr)
        : QWidget(parent), m_floor_width(floor_width)
    {
    }

    void set_floor_width(int width)
    {
        m_floor_width = width;
        updateGeometry();
    }

    QSize minimumSizeHint() const override
    {
        QSize size = QWidget::minimumSizeHint();
        size.setWidth(std::max(size.width(), m_floor_width));
        return size;
    }

private:
    int m_floor_width = 0;
};
