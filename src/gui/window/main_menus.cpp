// The window's menu bar and the colour of its title bar.
#include "window/main_window.h"

#include "records/language.h"
#include "controllers/undo_ui_controller.h"

#include "presentation/titlebar_color.h"
#include "presentation/ui_metrics.h"
#include "presentation/ui_style_sheets.h"

#include <QCoreApplication>
#include <QAction>
#include <QActionGroup>
#include <QGraphicsDropShadowEffect>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTranslator>
#include <QTimer>

// Runs in the constructor after the settings are read but before the layout and the undo
// controller exist. Code here may use m_settings directly, while anything touching panels or
// m_undo_ui has to wait inside a handler.
void MainWindow::build_menus()
{
    QMenu *file_menu = menuBar()->addMenu(QCoreApplication::translate("MainWindow", "&File"));
    file_menu->setObjectName(QStringLiteral("file_menu"));
    style_menu(file_menu);
    m_select_folder_action
        = file_menu->addAction(QCoreApplication::translate("MainWindow", "Select &Folder…"));
    m_select_folder_action->setObjectName(QStringLiteral("select_folder_action"));
    // The platform's standard Open shortcut, Ctrl+O on Windows.
    m_select_folder_action->setShortcut(QKeySequence::Open);
    m_select_files_action = file_menu->addAction(QCoreApplication::translate("MainWindow", "Select F&iles…"));
    m_select_files_action->setObjectName(QStringLiteral("select_files_action"));
    file_menu->addSeparator();
    QAction *quit = file_menu->addAction(QCoreApplication::translate("MainWindow", "&Quit"));
    quit->setObjectName(QStringLiteral("quit_action"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // On macOS this role moves the entry into the application menu, where people look for it.
    quit->setMenuRole(QAction::QuitRole);
    // Quitting mid-run is a close: the run stops after the step in progress, then the window goes.
    connect(quit, &QAction::triggered, this, &QWidget::close);
    connect(m_select_folder_action, &QAction::triggered, this, &MainWindow::select_folder);
    connect(m_select_files_action, &QAction::triggered, this, &MainWindow::select_files);

    // File, Recovery, then Help last, as desktops order their menus.
    QMenu *recovery_menu = menuBar()->addMenu(QCoreApplication::translate("MainWindow", "&Recovery"));
    QMenu *help_menu = menuBar()->addMenu(QCoreApplication::translate("MainWindow", "&Help"));
    recovery_menu->setObjectName(QStringLiteral("recovery_menu"));
    help_menu->setObjectName(QStringLiteral("help_menu"));
    style_menu(help_menu);
    style_menu(recovery_menu);

    // The help tabs can be folded away; the choice is stored for the next start.
    m_help_pane_action = help_menu->addAction(QCoreApplication::translate("MainWindow", "Show Help &Pane"));
    m_help_pane_action->setObjectName(QStringLiteral("help_pane_action"));
    m_help_pane_action->setCheckable(true);
    // Set before the connection below: checking the action emits toggled, and the handler would
    // then fold help tabs that are not built yet. The constructor folds a collapsed pane later,
    // from a zero timer.
    m_help_pane_action->setChecked(!m_settings.help_pane_collapsed);
    m_help_pane_action->setShortcut(QKeySequence(Qt::Key_F1));
    // The action says "shown" while the setting stores "collapsed", hence the negations. The pane
    // is updated each time, but the settings are marked as changed just when the stored value
    // differs.
    connect(m_help_pane_action, &QAction::toggled, this, [this](bool shown) {
        set_help_pane_collapsed(!shown);
        if (m_settings.help_pane_collapsed == !shown)
            return;
        m_settings.help_pane_collapsed = !shown;
        note_setting_changed();
    });
    help_menu->addSeparator();

    // QT_TRANSLATE_NOOP at the calls merely marks the text for the translation tools; the lookup
    // happens here at run time. The window, not the menu, is the parent of the action.
    auto add = [this](QMenu *menu, const char *text) {
        auto *action = new QAction(QCoreApplication::translate("MainWindow", text), this);
        menu->addAction(action);
        return action;
    };
    QAction *about = add(help_menu, QT_TRANSLATE_NOOP("MainWindow", "&About…"));
    QAction *release_notes = add(help_menu, QT_TRANSLATE_NOOP("MainWindow", "&Release Notes…"));
    QAction *compliance = add(help_menu, QT_TRANSLATE_NOOP("MainWindow", "Li&censes Compliance…"));
    QAction *formats = add(help_menu, QT_TRANSLATE_NOOP("MainWindow", "Supported Media &Formats…"));
    QAction *exiftool_setup = add(help_menu, QT_TRANSLATE_NOOP("MainWindow", "E&xifTool Setup…"));
    // Kept as members because update_controls() reaches some of these actions later, and
    // can_start_undo_from_log() asks whether the restore action is enabled.
    m_open_undo_dir_action = add(recovery_menu, QT_TRANSLATE_NOOP("MainWindow", "&Open Recovery Folder"));
    m_export_undo_action = add(recovery_menu, QT_TRANSLATE_NOOP("MainWindow", "&Export Latest Recovery Log…"));
    m_undo_from_file_action = add(recovery_menu, QT_TRANSLATE_NOOP("MainWindow", "Restore From &Log File…"));
    m_run_history_action = add(recovery_menu, QT_TRANSLATE_NOOP("MainWindow", "Run &History…"));
    m_open_undo_dir_action->setObjectName(QStringLiteral("open_undo_dir_action"));
    m_export_undo_action->setObjectName(QStringLiteral("export_undo_action"));
    m_undo_from_file_action->setObjectName(QStringLiteral("undo_from_file_action"));
    m_run_history_action->setObjectName(QStringLiteral("run_history_action"));

    // The five handlers share one signature, so a plain entry is added by extending this table.
    // The recovery actions call another object and are connected one by one below.
    const std::pair<QAction *, void (MainWindow::*)()> bindings[] = {
        {about, &MainWindow::show_about},
        {release_notes, &MainWindow::show_release_notes},
        {compliance, &MainWindow::show_compliance},
        {formats, &MainWindow::show_supported_media_formats},
        {exiftool_setup, &MainWindow::show_exiftool_setup},
    };
    for (const auto &[action, handler] : bindings)
        connect(action, &QAction::triggered, this, handler);
    build_language_menu(help_menu);
    // The undo controller is made after the menus: each action reaches it when triggered.
    connect(m_open_undo_dir_action, &QAction::triggered, this, [this] { m_undo_ui->open_undo_log_dir(); });
    connect(m_export_undo_action, &QAction::triggered, this, [this] { m_undo_ui->export_latest_undo_log(); });
    connect(m_undo_from_file_action, &QAction::triggered, this, [this] { m_undo_ui->undo_from_log_file(); });
    connect(m_run_history_action, &QAction::triggered, this, [this] { m_undo_ui->show_run_history(); });

    // F10 enters the menu bar at its first menu, as on other desktops.
    auto *enter_menus = new QShortcut(QKeySequence(Qt::Key_F10), this);
    enter_menus->setObjectName(QStringLiteral("menu_bar_shortcut"));
    // With a menu already active the key changes nothing, so the person keeps their place in the
    // menu bar.
    connect(enter_menus, &QShortcut::activated, this, [this] {
        const QList<QAction *> menus = menuBar()->actions();
        if (!menus.isEmpty() && !menuBar()->activeAction())
            menuBar()->setActiveAction(menus.first());
    });
}

// Fills the language submenu from m_settings, which must already be read. The stored code, not the
// label, identifies a choice, so labels may change freely.
void MainWindow::build_language_menu(QMenu *parent)
{
    // The language is read once at start: a choice is stored and takes effect at the next start.
    QMenu *menu = parent->addMenu(QCoreApplication::translate("MainWindow", "&Language"));
    menu->setObjectName(QStringLiteral("language_menu"));
    style_menu(menu);
    // An action group is exclusive by default: checking one language unchecks the previous one.
    // The menu owns the group.
    auto *group = new QActionGroup(menu);
    // English and Chinese are named in their own language and left untranslated, so a reader finds
    // theirs whatever the window shows now.
    const std::pair<const char *, QString> choices[] = {
        { LANGUAGE_SYSTEM, QCoreApplication::translate("MainWindow", "&System") },
        { LANGUAGE_ENGLISH, QStringLiteral("&English") },
        { LANGUAGE_CHINESE, QStringLiteral("中文(&C)") },
    };
    for (const auto &[code, label] : choices) {
        QAction *action = menu->addAction(label);
        action->setCheckable(true);
        action->setData(QString::fromLatin1(code));
        action->setObjectName(QStringLiteral("language_%1_action").arg(QString::fromLatin1(code)));
        // A stored code that matches none of the three leaves every entry unchecked.
        action->setChecked(m_settings.language == QLatin1String(code));
        group->addAction(action);
        // Listens to triggered rather than toggled: setChecked() above and the group's unchecking
        // of the old entry do not emit it, so one choice gives one call. The lambda holds its own
        // QString of the code.
        connect(action, &QAction::triggered, this, [this, language = QString::fromLatin1(code)] {
            // Choosing the language already checked still emits triggered; returning here avoids a
            // pointless restart question.
            if (m_settings.language == language)
                return;
            // Stored before the offer, because a restart writes m_settings to the file and the new
            // process reads the language from there.
            m_settings.language = language;
            note_setting_changed();
            offer_restart_for_language(language);
        });
    }
}

namespace {

// A text of the window in a language other than the one it shows (the question after a language
// choice speaks the language chosen).
QString text_in_language(const QString &choice, const char *source)
{
    // Turns the "system" choice into an actual language, since the translation file is named after
    // that.
    const QString language = resolve_language(choice);
    // A local translator that is never installed: it answers this one lookup and leaves the
    // window's own texts as they are. When the file does not load or has no entry, the source text
    // is returned.
    QTranslator translator;
    if (translator.load(QStringLiteral(":/i18n/vellamorine_%1.qm").arg(language))) {
        const QString text = translator.translate("MainWindow", source);
        if (!text.isEmpty())
            return text;
    }
    return QString::fromUtf8(source);
}

} // namespace

// Called after the choice is stored, so each early return below leaves a valid state: the language
// simply applies at the next start. The Renamed phase counts as busy too, as that rename still
// awaits its confirmation.
void MainWindow::offer_restart_for_language(const QString &language)
{
    // A run in progress is never cut short for a language: the choice waits for the next start.
    if (is_worker_running() || m_state.phase == Phase::Renamed) {
        show_status(text_in_language(language, QT_TRANSLATE_NOOP("MainWindow",
                        "The language changes at the next start.")),
            8000);
        return;
    }
    QMessageBox box(QMessageBox::Question,
        text_in_language(language, QT_TRANSLATE_NOOP("MainWindow", "Language")),
        text_in_language(language,
            QT_TRANSLATE_NOOP("MainWindow",
                "The window shows the new language after a restart. Restart Vellamorine now?")),
        QMessageBox::NoButton, this);
    QPushButton *restart
        = box.addButton(text_in_language(language, QT_TRANSLATE_NOOP("MainWindow", "Restart now")),
            QMessageBox::AcceptRole);
    QPushButton *later = box.addButton(
        text_in_language(language, QT_TRANSLATE_NOOP("MainWindow", "Later")), QMessageBox::RejectRole);
    // Enter and Escape both lead to the choice that changes nothing, so a restart takes a
    // deliberate click or key press.
    box.setDefaultButton(later);
    box.setEscapeButton(later);
    box.exec();
    if (box.clickedButton() != restart) {
        show_status(text_in_language(language, QT_TRANSLATE_NOOP("MainWindow",
                        "The language changes at the next start.")),
            8000);
        return;
    }
    // The settings reach the file before the new window reads them; the new window opens on the
    // same selection.
    write_app_config();
    // The new process is started before this window closes; if that fails, the person keeps a
    // working window and is told when the language changes.
    if (!start_detached_program(QCoreApplication::applicationFilePath(), m_selected_paths)) {
        show_status(text_in_language(language, QT_TRANSLATE_NOOP("MainWindow",
                        "The language changes at the next start.")),
            8000);
        return;
    }
    // Goes through closeEvent(), which also writes the settings if they are still marked as
    // changed.
    close();
}

// A null menu is ignored. The menu takes ownership of the shadow effect, so nothing has to be
// deleted here.
void MainWindow::style_menu(QMenu *menu)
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

void MainWindow::schedule_apply_titlebar_caption_color()
{
    // A zero timer runs this once control is back in the event loop, after the constructor that
    // schedules it. The active state is read at that moment, and the call is dropped if the window
    // is destroyed first.
    QTimer::singleShot(0, this, [this] { apply_titlebar_caption_color(isActiveWindow()); });
}

// Reached from the timer above and from changeEvent() whenever the window gains or loses
// activation, so the caption follows the focus.
void MainWindow::apply_titlebar_caption_color(bool is_active)
{
    // Returns before winId(), which would otherwise force a native window handle to be created on
    // platforms that have no use for it here.
    if (current_platform() != OsPlatform::Windows)
        return;
    titlebar::apply_caption_color(winId(), is_active);
}
