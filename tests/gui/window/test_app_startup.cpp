/*
 * Checks that apply_application_theme() gives the running application the Fusion style, a dark
 * palette and an 11-point Segoe UI font, by reading each back through QApplication's static
 * getters.
 */
#include "window/app_startup.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QTest>

class TestAppStartup : public QObject
{
    Q_OBJECT

private slots:
    void theme_installs_fusion_dark_palette_and_font()
    {
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        // The cast gives null if the test's main() made a plain QCoreApplication, which has no
        // widget style or palette to set.
        QVERIFY(app);
        apply_application_theme(*app);
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
        const QPalette palette = QApplication::palette();
        QCOMPARE(palette.color(QPalette::Window), QColor(30, 30, 30));
        QCOMPARE(palette.color(QPalette::WindowText), QColor(224, 224, 224));
        QCOMPARE(palette.color(QPalette::Base), QColor(45, 45, 45));
        QCOMPARE(palette.color(QPalette::AlternateBase), QColor(30, 30, 30));
        QCOMPARE(palette.color(QPalette::Text), QColor(224, 224, 224));
        QCOMPARE(palette.color(QPalette::Button), QColor(45, 45, 45));
        QCOMPARE(palette.color(QPalette::ButtonText), QColor(224, 224, 224));
        QCOMPARE(QApplication::font().family(), QStringLiteral("Segoe UI"));
        QCOMPARE(QApplication::font().pointSize(), 11);
    }
};

QTEST_MAIN(TestAppStartup)
#include "test_app_startup.moc"
