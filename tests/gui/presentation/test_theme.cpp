/*
 * Tests the helpers that turn a base colour, a font weight or a hex string into what the widgets
 * show: shifted colours, button style sheets, fonts and a Windows colour number. Table-driven
 * tests pair a "_data" function, which fills the rows, with a function of the same name that QTest
 * runs once per row. Sheets are checked by searching their text for exact gradient stops and
 * paddings. Where text cannot prove the effect, widgets are polished or grabbed and their palette
 * or pixels compared. The tests hand no state to each other, apart from the isolate_home() call
 * made once before the first.
 */
#include "presentation/button_factory.h"
#include "window/main_window.h"
#include "panels/file_list_panel.h"
#include "panels/log_panel.h"
#include "panels/preview_panel.h"
#include "panels/rename_settings_panel.h"
#include "presentation/dotted_splitter.h"
#include "test_support.h"
#include "presentation/titlebar_color.h"
#include "presentation/ui_style_sheets.h"
#include "presentation/ui_text_styles.h"
#include "presentation/ui_typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTest>

// Colour arithmetic, the button sheets built from it, font weights and the title-bar colour value.
class TestTheme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { isolate_home(); }

    // The step is added to or taken from each of the three channels, and the result is held within
    // 0 to 255. For #2196F3 and 26, red 33 becomes 59 (3b) or 7 (07), while blue 243 would become
    // 269 and stops at 255 (ff). A colour name or bad hex digits come back as they went in.
    void color_steps_data()
    {
        QTest::addColumn<QString>("color");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QString>("lightened");
        QTest::addColumn<QString>("darkened");
        QTest::newRow("preview blue, top step") << "#2196F3" << 26 << "#3bb0ff" << "#077cd9";
        QTest::newRow("stop orange, shadow step") << "#FF9800" << 28 << "#ffb41c" << "#e37c00";
        QTest::newRow("undo red saturates") << "#FF5050" << 26 << "#ff6a6a" << "#e53636";
        QTest::newRow("dark floors at zero") << "#1e1e1e" << 40 << "#464646" << "#000000";
        QTest::newRow("colour name unchanged") << "orange" << 40 << "orange" << "orange";
        QTest::newRow("bad hex digits unchanged") << "#zz0000" << 10 << "#zz0000" << "#zz0000";
    }

    void color_steps()
    {
        QFETCH(QString, color);
        QFETCH(int, delta);
        QFETCH(QString, lightened);
        QFETCH(QString, darkened);
        QCOMPARE(lighten_color(color, delta), lightened);
        QCOMPARE(darken_color(color, delta), darkened);
    }

    // The channels 76, 175 and 80 each gain 40 and become 116, 215 and 120, which is 74, d7 and 78
    // in hex.
    void default_step_is_forty() { QCOMPARE(lighten_color(QStringLiteral("#4CAF50")), QStringLiteral("#74d778")); }

    // The worked example of the "Preview Renames" button: every derived colour lands in its state.
    void preview_button_sheet_carries_worked_colours()
    {
        // The gradient stops are fixed offsets from 33, 150, 243. The normal state uses +26, -18
        // and -28, so its middle stop is 15, 132, 225 or #0f84e1. Hover uses +34, +10 and -18,
        // pressed uses -8, -22 and -28. Changing an offset in the sheet means changing the
        // matching string here.
        const QString sheet = button_style_sheet(QStringLiteral("#2196F3"), 38);
        // Cuts out one rule, from its selector up to the closing brace. The " {" after the
        // selector keeps "QPushButton" from also matching "QPushButton:hover". An unknown selector
        // gives an empty string, which then fails the contains() checks.
        const auto rule = [&sheet](const QString &selector) {
            const qsizetype start = sheet.indexOf(selector + QStringLiteral(" {"));
            return start < 0 ? QString() : sheet.mid(start, sheet.indexOf(QLatin1Char('}'), start) - start);
        };
        const QString normal = rule(QStringLiteral("QPushButton"));
        QVERIFY2(normal.contains(QStringLiteral("stop:0 #3bb0ff, stop:0.65 #0f84e1, stop:0.85 #057ad7")), qPrintable(normal));
        QVERIFY(normal.contains(QStringLiteral("padding: 2px 15px")));
        QVERIFY(normal.contains(QStringLiteral("color: #ffffff")));
        QVERIFY(normal.contains(QStringLiteral("border-radius: 6px")));
        const QString hover = rule(QStringLiteral("QPushButton:hover"));
        QVERIFY2(hover.contains(QStringLiteral("stop:0 #43b8ff, stop:0.75 #2ba0fd, stop:1 #0f84e1")), qPrintable(hover));
        const QString pressed = rule(QStringLiteral("QPushButton:pressed"));
        QVERIFY2(pressed.contains(QStringLiteral("stop:0 #198eeb, stop:0.95 #0b80dd, stop:1 #057ad7")), qPrintable(pressed));
        QVERIFY(pressed.contains(QStringLiteral("padding: 3px 15px")));
        const QString disabled = rule(QStringLiteral("QPushButton:disabled"));
        // These two greys are not offsets of the blue, so a disabled button shows no trace of its
        // base colour.
        QVERIFY(disabled.contains(QStringLiteral("#555555")) && disabled.contains(QStringLiteral("#888888")));
        // Later rules win: pressed after disabled after hover after normal.
        QVERIFY(sheet.indexOf(QStringLiteral("QPushButton:hover")) < sheet.indexOf(QStringLiteral("QPushButton:disabled")));
        QVERIFY(sheet.indexOf(QStringLiteral("QPushButton:disabled")) < sheet.indexOf(QStringLiteral("QPushButton:pressed")));
    }

    void button_padding_and_faces_data()
    {
        // Vertical padding follows the height: 38 gives 2px and 34 gives 0px, with one pixel more
        // while pressed. The last row uses a colour the arithmetic cannot shift, so no gradient is
        // expected.
        QTest::addColumn<QString>("color");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("padding");
        QTest::addColumn<QString>("pressed_padding");
        QTest::addColumn<bool>("gradient");
        QTest::newRow("standard height") << "#607D8B" << 38 << "padding: 2px 15px" << "padding: 3px 15px" << true;
        QTest::newRow("compact height") << "#607D8B" << 34 << "padding: 0px 15px" << "padding: 1px 15px" << true;
        QTest::newRow("colour name gives flat faces") << "orange" << 38 << "padding: 2px 15px" << "padding: 3px 15px" << false;
    }

    void button_padding_and_faces()
    {
        QFETCH(QString, color);
        QFETCH(int, height);
        QFETCH(bool, gradient);
        QFETCH(QString, padding);
        QFETCH(QString, pressed_padding);
        // The button has no parent, so the unique_ptr owns it. Equal minimum and maximum heights
        // show that a layout cannot stretch or squeeze it.
        std::unique_ptr<QPushButton> button(create_button(QStringLiteral("x"), color, false, height));
        QCOMPARE(button->height(), height);
        QCOMPARE(button->minimumHeight(), height);
        QCOMPARE(button->maximumHeight(), height);
        const QString sheet = button->styleSheet();
        QVERIFY(sheet.contains(padding));
        QVERIFY(sheet.contains(pressed_padding));
        QCOMPARE(sheet.contains(QStringLiteral("qlineargradient")), gradient);
        // Without shades to blend, the name itself is the background in exactly three places.
        if (!gradient)
            QCOMPARE(sheet.count(QStringLiteral("background: orange")), 3);
    }

    // A keyboard user sees which button Space or Return would press.
    void focused_button_looks_different()
    {
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        QPushButton *first = create_button(QStringLiteral("Preview Renames"), QStringLiteral("#2196F3"), true);
        QPushButton *second = create_button(QStringLiteral("Start Rename"), QStringLiteral("#4CAF50"), true);
        // Adding the buttons to the layout makes them children of the window, which deletes them.
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        window.activateWindow();
        // hasFocus() needs an active window, so without this wait the focus checks below could
        // time out.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Focus goes to the other button first, because showing the window may already have given
        // it to the first one. Both pictures are then of the same button, so label and colour
        // cannot explain a difference.
        second->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(second->hasFocus());
        const QImage unfocused = first->grab().toImage();
        first->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(first->hasFocus());
        QVERIFY(first->grab().toImage() != unfocused);
    }

    void icon_button_is_square_without_padding()
    {
        std::unique_ptr<QPushButton> button(create_button(QStringLiteral("🡻"), QStringLiteral("#607D8B"), true));
        make_icon_button(button.get(), QStringLiteral("#607D8B"), 38);
        QCOMPARE(button->size(), QSize(38, 38));
        QCOMPARE(button->font().pointSize(), 15);
        // 15px is the side padding of the text buttons. Kept on a 38-pixel square it would take 30
        // pixels and leave 8 for the symbol.
        QVERIFY(!button->styleSheet().contains(QStringLiteral("15px")));
        QVERIFY(button->styleSheet().contains(QStringLiteral("qlineargradient")));
    }

    void font_weights_data()
    {
        // A weight between two named steps falls to the lower one, so 650 gives DemiBold (600).
        // Above 900 the result stays Black, and 450 and 50 both give Normal, not a lighter weight.
        QTest::addColumn<int>("weight");
        QTest::addColumn<int>("expected");
        QTest::newRow("650 DemiBold") << 650 << int(QFont::DemiBold);
        QTest::newRow("1000 Black") << 1000 << int(QFont::Black);
        QTest::newRow("900 Black") << 900 << int(QFont::Black);
        QTest::newRow("800 ExtraBold") << 800 << int(QFont::ExtraBold);
        QTest::newRow("700 Bold") << 700 << int(QFont::Bold);
        QTest::newRow("500 Medium") << 500 << int(QFont::Medium);
        QTest::newRow("450 Normal") << 450 << int(QFont::Normal);
        QTest::newRow("50 Normal") << 50 << int(QFont::Normal);
        QTest::newRow("Qt Bold unchanged") << int(QFont::Bold) << int(QFont::Bold);
    }

    void font_weights()
    {
        QFETCH(int, weight);
        QFETCH(int, expected);
        QCOMPARE(int(qfont_ui(11, weight).weight()), expected);
        QCOMPARE(int(qfont_mono(10, weight).weight()), expected);
        QCOMPARE(int(qfont_symbol(15, weight).weight()), expected);
    }

    void font_factories()
    {
        // family() returns the name that was asked for, not the font Qt falls back to, so this
        // also passes where these fonts are not installed.
        QCOMPARE(qfont_ui(11).family(), QStringLiteral("Segoe UI"));
        QCOMPARE(qfont_ui(11).pointSize(), 11);
        QCOMPARE(qfont_mono(10).family(), QStringLiteral("Cascadia Mono"));
        QCOMPARE(qfont_symbol(15).family(), QStringLiteral("Segoe UI Symbol"));
        QCOMPARE(pt(10), QStringLiteral("10pt"));
    }

    // The window sheet gives plain labels the softer text colour; a label style overrides it.
    void label_styles_over_window_sheet()
    {
        QWidget host;
        host.setStyleSheet(main_qss());
        auto *layout = new QHBoxLayout(&host);
        auto *plain = new QLabel(QStringLiteral("Filter"));
        auto *titled = new QLabel(QStringLiteral("Files"));
        titled->setStyleSheet(qss_label_section_title());
        layout->addWidget(plain);
        layout->addWidget(titled);
        // A style sheet takes effect when a widget is polished, which normally happens on first
        // show. The host is never shown, so the palette would not yet hold the sheet's colours
        // without these calls.
        plain->ensurePolished();
        titled->ensurePolished();
        QCOMPARE(plain->palette().color(QPalette::WindowText), QColor(QStringLiteral("#D0D6DE")));
        QCOMPARE(titled->palette().color(QPalette::WindowText), QColor(QStringLiteral("#e0e0e0")));
        QCOMPARE(titled->font().pointSize(), 13);
        QCOMPARE(qss_label_emphasis_text(), QStringLiteral("font-weight: 600; font-size: 11pt; color: #e0e0e0;"));
    }

    void sheets_have_no_unfilled_placeholders()
    {
        for (const QString &sheet : {main_qss(), tab_qss(), scrollbar_10_qss(), tab_textedit_qss(11), menu_qss(),
                 button_style_sheet(QStringLiteral("#2196F3"), 38)})
            QVERIFY2(!sheet.contains(QStringLiteral("%{")), qPrintable(sheet));
    }

    void colorref_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<quint32>("value");
        QTest::newRow("active caption") << "#171717" << true << quint32(0x00171717);
        // The bytes run blue, green, red from high to low, as in a Windows COLORREF: red 00, green
        // 7a and blue cc give 0x00CC7A00. Equal channels, as in the row above, could not reveal a
        // swapped order.
        QTest::newRow("accent, red lowest") << "#007acc" << true << quint32(0x00CC7A00);
        QTest::newRow("blanks and no hash") << "  ff0000 " << true << quint32(0x000000FF);
        QTest::newRow("five digits") << "#17171" << false << quint32(0);
        QTest::newRow("not hexadecimal") << "#17171g" << false << quint32(0);
        // A number parser that accepts signs would read each "+1" as 1, so the length alone does
        // not prove six hex digits.
        QTest::newRow("sign inside") << "#+1+1+1" << false << quint32(0);
        QTest::newRow("two hashes") << "##171717" << false << quint32(0);
        QTest::newRow("empty") << "" << false << quint32(0);
    }

    void colorref()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(quint32, value);
        const std::optional<quint32> result = titlebar::hex_rgb_to_colorref(text);
        // A mismatch ends the test here, so the optional is read below only when it holds a value.
        // The zeros in the invalid rows are fillers and are not compared.
        QCOMPARE(result.has_value(), valid);
        if (valid)
            QCOMPARE(*result, value);
    }

    void caption_colour_only_on_windows()
    {
        // The made-up id 1234 is paired with platforms other than Windows only. On Windows the
        // null id 0 has to be turned down as well.
        QVERIFY(!titlebar::apply_caption_color(WId(1234), true, OsPlatform::Other));
        QVERIFY(!titlebar::apply_caption_color(WId(1234), false, OsPlatform::MacOS));
        QVERIFY(!titlebar::apply_caption_color(WId(0), true, OsPlatform::Windows));
    }
};

// The macro supplies a main() with the application object the widgets need. The moc include must
// follow because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestTheme)
#include "test_theme.moc"
