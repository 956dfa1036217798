#pragma once

// Header-only: used by GUI tests, which link the widgets.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

// What a message box showed before the test answered it.
struct SeenBox {
    QString title;
    QString text;
    QStringList buttons; // button texts in the box's order, without mnemonics
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers the modal message boxes a window opens, in order: each box is recorded and the button
// with the next answer's text is clicked ("" takes the box's escape button). A box beyond the
// given answers is recorded and closed with its escape button, so a test never hangs.
class MessageBoxAnswerer final : public QObject
{
public:
    explicit MessageBoxAnswerer(QStringList answers = {})
        : answers(std::move(answers))
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { poll(); });
        timer.start();
    }

    QList<SeenBox> seen;

    QStringList titles() const
    {
        QStringList list;
        for (const SeenBox &box : seen)
            list.append(box.title);
        return list;
    }

private:
    static QString plain(QString text) { return text.remove(QLatin1Char('&')); }

    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == answered || !box->isVisible())
            return;
        answered = box;
        SeenBox record { box->windowTitle(), box->text(), {}, box->icon() };
        const QList<QAbstractButton *> buttons = box->buttons();
        for (QAbstractButton *button : buttons)
            record.buttons.append(plain(button->text()));
        seen.append(record);

        const QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
        QAbstractButton *target = nullptr;
        for (QAbstractButton *button : buttons) {
            if (!answer.isEmpty() && plain(button->text()) == answer)
                target = button;
        }
        if (!target)
            target
                = box->escapeButton() ? box->escapeButton() : (buttons.isEmpty() ? nullptr : buttons.last());
        if (target)
            QMetaObject::invokeMethod(target, "click", Qt::QueuedConnection);
        else
            box->reject();
    }

    QStringList answers;
    QTimer timer;
    QPointer<QMessageBox> answered;
};
