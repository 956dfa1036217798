#include "controllers/log_progress_ui_controller.h"

#include "presentation/button_factory.h"
#include "window/media_renamer_app.h"
#include "presentation/ui_palette.h"
#include "presentation/ui_style_sheets.h"

#include <QDateTime>
#include <QProgressBar>

LogProgressUIController::LogProgressUIController(MediaRenamerApp &app)
    : QObject(&app)
    , app(app)
{
}

void LogProgressUIController::set_progress_bar_theme(const QString &color)
{
    if (!app.progress_bar)
        return;
    const QString base = color.isEmpty() ? QString::fromLatin1(UI_COLOR_ACTION_RENAME) : color;
    QHash<QString, QString> values = theme_values();
    values.insert(QStringLiteral("base"), base);
    values.insert(QStringLiteral("light"), lighten_color(base, 40));
    values.insert(QStringLiteral("text"), QString::fromLatin1(UI_COLOR_BUTTON_TEXT));
    app.progress_bar->setStyleSheet(fill_qss_template(QStringLiteral(R"(
QProgressBar { border: 0px solid %{UI_COLOR_BORDER}; border-radius: 5px; text-align: center; background-color: %{UI_COLOR_BG_PANEL}; height: 20px; color: %{text}; font-weight: %{Font_Weight_Emphasis}; }
QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %{base}, stop:1 %{light}); border-radius: 3px; }
)"),
        values));
}

QString LogProgressUIController::now_timestamp() const
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The log and progress behaviour arrives with the operations that produce log lines; until then
// these do nothing.
void LogProgressUIController::update_progress(int) { }
void LogProgressUIController::append_log(const QString &) { }
void LogProgressUIController::ensure_log_horizontal_left() { }
void LogProgressUIController::start_log_session(const QString &) { }
void LogProgressUIController::append_log_session_end() { }
bool LogProgressUIController::is_summary_log(const QString &) const { return false; }
void LogProgressUIController::copy_log_to_clipboard() { }
void LogProgressUIController::on_log_detail_toggled() { }
void LogProgressUIController::update_status(int, int) { }
void LogProgressUIController::update_undo_status(int, int) { }
void LogProgressUIController::save_log() { }
void LogProgressUIController::clear_log() { }
