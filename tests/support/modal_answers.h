#pragma once

// Answers the window's message boxes the way a person would: a timer finds the active modal box and
// clicks the next planned button. Header-only, for GUI tests (links Qt Widgets).

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class ModalAnswers final
{
public:
    ModalAnswers()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] { poll(); });
        timer.start();
    }

    // Plans the buttons for the next boxes, in order.
    void plan(std::initializer_list<QMessageBox::StandardButton> buttons) { answers.append(QList(buttons)); }
    // "Title|Text" of every box answered so far ("unplanned: ..." for a box with no answer planned).
    QStringList seen;
    bool all_answered() const { return answers.isEmpty(); }

private:
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == last || !box->isVisible())
            return;
        last = box;
        const QString shown = box->windowTitle() + QLatin1Char('|') + box->text();
        QAbstractButton *button = answers.isEmpty() ? nullptr : box->button(answers.takeFirst());
        if (!button) {
            // An unplanned box must not hang the test: it is refused and shows up in `seen`.
            seen.append(QStringLiteral("unplanned: ") + shown);
            box->done(QMessageBox::No);
            return;
        }
        seen.append(shown);
        button->click();
    }

    QTimer timer;
    QList<QMessageBox::StandardButton> answers;
    QPointer<QMessageBox> last;
};
