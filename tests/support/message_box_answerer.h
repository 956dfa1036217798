#pragma once

// Header-only: used by GUI tests, which link the widgets.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <initializer_list>
#include <variant>

// What a message box showed before the test answered it.
struct SeenBox {
    QString title;
    QString text;
    QStringList buttons; // button texts in the box's order, without mnemonics
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool planned = true; // false: no answer was planned for it
};

// Answers the modal message boxes a window opens, in order, the way a person would: a timer finds
// the active box, records it and clicks the next planned answer, given as a button's text ("" takes
// the box's escape button) or as a standard button. A box beyond the planned answers is recorded as
// unplanned and closed with its escape button (or No), so a test never hangs.
class MessageBoxAnswerer final : public QObject
{
public:
    using Answer = std::variant<QString, QMessageBox::StandardButton>;

    explicit MessageBoxAnswerer(const QStringList &texts = {})
    {
        for (const QString &text : texts)
            answers.append(text);
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { poll(); });
        timer.start();
    }

    // Plans standard buttons for the next boxes, after the answers planned so far.
    void plan(std::initializer_list<QMessageBox::StandardButton> buttons)
    {
        for (QMessageBox::StandardButton button : buttons)
            answers.append(button);
    }
    bool all_answered() const { return answers.isEmpty(); }

    QList<SeenBox> seen;

    QStringList titles() const
    {
        QStringList list;
        for (const SeenBox &box : seen)
            list.append(box.title);
        return list;
    }

    // "Title|Text" of every box so far, "unplanned: Title|Text" for one no answer was planned for.
    QStringList shown() const
    {
        QStringList list;
        for (const SeenBox &box : seen)
            list.append(
                (box.planned ? QString() : QStringLiteral("unplanned: ")) + box.title + u'|' + box.text);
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
        SeenBox record { box->windowTitle(), box->text(), {}, box->icon(), !answers.isEmpty() };
        const QList<QAbstractButton *> buttons = box->buttons();
        for (QAbstractButton *button : buttons)
            record.buttons.append(plain(button->text()));
        seen.append(record);

        QAbstractButton *target = nullptr;
        if (!answers.isEmpty()) {
            const Answer answer = answers.takeFirst();
            if (const auto *standard = std::get_if<QMessageBox::StandardButton>(&answer)) {
                target = box->button(*standard);
            } else {
                const QString &text = std::get<QString>(answer);
                for (QAbstractButton *button : buttons) {
                    if (!text.isEmpty() && plain(button->text()) == text)
                        target = button;
                }
            }
        }
        if (!target)
            target = box->escapeButton();
        if (target)
            QMetaObject::invokeMethod(target, "click", Qt::QueuedConnection);
        else
            box->done(QMessageBox::No);
    }

    QList<Answer> answers;
    QTimer timer;
    QPointer<QMessageBox> answered;
};
