// The window's menu bar and the colour of its title bar.
#include "window/media_renamer_app.h"

#include "presentation/titlebar_color.h"
#include "presentation/ui_metrics.h"
#include "presentation/ui_style_sheets.h"

#include <QAction>
#include <QGraphicsDropShadowEffect>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

void MediaRenamerApp::_build_menus()
{
    QMenu *help_menu = menuBar()->addMenu(QStringLiteral("Help"));
    QMenu *recovery_menu = menuBar()->addMenu(QStringLiteral("Recovery"));
    _style_menu(help_menu);
    _style_menu(recovery_menu);

    auto add = [this](QMenu *menu, const char *text) {
        auto *action = new QAction(QString::fromUtf8(text), this);
        menu->addAction(action);
        return action;
    };
    QAction *about = add(help_menu, "About");
    QAction *release_notes = add(help_menu, "Release Notes");
    QAction *compliance = add(help_menu, "Licenses Compliance");
    QAction *formats = add(help_menu, "Supported Media Formats");
    QAction *exiftool_setup = add(help_menu, "ExifTool Setup");
    open_undo_dir_action = add(recovery_menu, "Open Recovery Folder");
    export_undo_action = add(recovery_menu, "Export Latest Recovery Log");
    undo_from_file_action = add(recovery_menu, "Restore From Log File...");
    _bind_menu_actions(about, release_notes, compliance, formats, exiftool_setup, open_undo_dir_action,
        export_undo_action, undo_from_file_action);
    run_history_action = add(recovery_menu, "Run History...");
    connect(run_history_action, &QAction::triggered, this, &MediaRenamerApp::show_run_history);
}

void MediaRenamerApp::_style_menu(QMenu *menu)
{
    if (!menu)
        return;
    menu->setStyleSheet(menu_qss());
    auto *shadow = new QGraphicsDropShadowEffect(menu);
    shadow->setBlurRadius(UI_PX_MENU_SHADOW_BLUR);
    shadow->setOffset(0, UI_PX_MENU_SHADOW_OFFSET_Y);
    shadow->setColor(QColor(0, 0, 0, UI_MENU_SHADOW_ALPHA));
    menu->setGraphicsEffect(shadow);
}

void MediaRenamerApp::_bind_menu_actions(QAction *about, QAction *release_notes, QAction *compliance,
    QAction *formats, QAction *exiftool_setup, QAction *open_dir, QAction *export_log, QAction *undo_from_file)
{
    const std::pair<QAction *, void (MediaRenamerApp::*)()> bindings[] = {
        {about, &MediaRenamerApp::show_about},
        {release_notes, &MediaRenamerApp::show_release_notes},
        {compliance, &MediaRenamerApp::show_compliance},
        {formats, &MediaRenamerApp::show_supported_media_formats},
        {exiftool_setup, &MediaRenamerApp::show_exiftool_setup},
        {open_dir, &MediaRenamerApp::open_undo_log_dir},
        {export_log, &MediaRenamerApp::export_latest_undo_log},
        {undo_from_file, &MediaRenamerApp::undo_from_log_file},
    };
    for (const auto &[action, handler] : bindings) {
        if (action)
            connect(action, &QAction::triggered, this, handler);
    }
}

void MediaRenamerApp::_schedule_apply_titlebar_caption_color()
{
    QTimer::singleShot(0, this, [this] { _apply_titlebar_caption_color(isActiveWindow()); });
}

void MediaRenamerApp::_apply_titlebar_caption_color(bool is_active)
{
    if (current_platform() != OsPlatform::Windows)
        return;
    titlebar::apply_caption_color(winId(), is_active);
}

std::optional<quint32> MediaRenamerApp::_hex_rgb_to_colorref(const QString &hex_color)
{
    return titlebar::hex_rgb_to_colorref(hex_color);
}
