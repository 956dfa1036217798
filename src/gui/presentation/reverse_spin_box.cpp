#include "presentation/reverse_spin_box.h"

void ReverseSpinBox::stepBy(int steps)
{
    QSpinBox::stepBy(-steps);
}

QAbstractSpinBox::StepEnabled ReverseSpinBox::stepEnabled() const
{
    const StepEnabled normal = QSpinBox::stepEnabled();
    StepEnabled swapped = StepNone;
    if (normal & StepDownEnabled)
        swapped |= StepUpEnabled;
    if (normal & StepUpEnabled)
        swapped |= StepDownEnabled;
    return swapped;
}
