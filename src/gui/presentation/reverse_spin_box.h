#pragma once

#include <QSpinBox>

// The page box of the file list: its up arrow (and every step up) goes to the previous page and
// is enabled only when there is one; the down arrow goes to the next page.
class ReverseSpinBox final : public QSpinBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReverseSpinBox)

public:
    using QSpinBox::QSpinBox;

    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;
};
