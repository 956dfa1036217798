/*
 * Prepares the application around the main window: scaling first, then language and look, and last
 * the paths to open. The language is read from the stored configuration here, apart from the
 * window's own reading of it.
 */
#include "window/app_startup.h"

#include "config/app_config_io.h"
#include "records/language.h"
#include "presentation/ui_typography.h"
#include "window/main_window.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QStyle>
#include <QUrl>

void prepare_application_attributes()
{
    // PassThrough keeps a fractional scale: at 150 percent the factor stays 1.5.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
}

void apply_application_language(QApplication &app)
{
    install_translators(app, resolve_language(read_startup_settings(load_app_config()).language));
}

void apply_application_theme(QApplication &app)
{
    QApplication::setStyle(QStringLiteral("Fusion"));

    // Starting from the style's own palette leaves roles not set below, such as highlights, at
    // valid colours.
    QPalette palette = QApplication::style() ? QApplication::style()->standardPalette() : QPalette();
    palette.setColor(QPalette::Window, QColor(30, 30, 30));
    palette.setColor(QPalette::WindowText, QColor(224, 224, 224));
    palette.setColor(QPalette::Base, QColor(45, 45, 45));
    palette.setColor(QPalette::AlternateBase, QColor(30, 30, 30));
    palette.setColor(QPalette::Text, QColor(224, 224, 224));
    palette.setColor(QPalette::Button, QColor(45, 45, 45));
    palette.setColor(QPalette::ButtonText, QColor(224, 224, 224));
    QApplication::setPalette(palette);

    app.setFont(qfont_ui(Font_Size_PT_BASE_APP));
}

void apply_command_line_paths(MainWindow &window, const QStringList &arguments)
{
    QStringList paths;
    for (const QString &argument : arguments) {
        const QUrl url(argument);
        paths.append(argument.startsWith(QStringLiteral("file:")) && url.isLocalFile() ? url.toLocalFile() : argument);
    }
    window.select_paths(paths);
}
