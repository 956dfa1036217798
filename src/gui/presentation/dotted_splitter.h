#pragma once

#include <QSplitter>
#include <QSplitterHandle>

// A splitter handle that shows where it is: three small dots, and under the mouse or while
// dragged brighter dots with a thin accent line along the handle.
class DottedSplitterHandle final : public QSplitterHandle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DottedSplitterHandle)

public:
    DottedSplitterHandle(Qt::Orientation orientation, QSplitter *parent);

    bool _pressed = false;

    // Hot while hovered or held; a held handle stays hot when the pointer leaves it mid-drag.
    bool is_hot() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

class DottedSplitter final : public QSplitter
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DottedSplitter)

public:
    explicit DottedSplitter(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    QSplitterHandle *createHandle() override;
};
