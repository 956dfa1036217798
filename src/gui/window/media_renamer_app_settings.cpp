// The window's side of the settings file: stored values into the controls, the three rename
// parameters, and the configuration of each worker run.
#include "window/media_renamer_app.h"

#include "naming/rules.h"
#include "records/app_config.h"

#include <QComboBox>

// Until the settings file is read, the controls show the window's initial values.
void MediaRenamerApp::apply_app_config_to_ui()
{
    _config_applying = true;
    if (rename_template_combo) {
        const QString current = ren_media_normalize_template_id(naming_template_id);
        rename_template_combo->clear();
        rename_template_combo->addItems(ren_media_get_allowed_template_ids());
        const int index = rename_template_combo->findText(current);
        rename_template_combo->setCurrentIndex(index >= 0 ? index : 0);
    }
    _config_applying = false;
}
void MediaRenamerApp::on_daily_index_digits_changed(int) { }
void MediaRenamerApp::on_naming_template_changed(const QString &) { }
void MediaRenamerApp::on_tz_offset_changed(double) { }

AppConfig MediaRenamerApp::_build_worker_config()
{
    AppConfig config;
    config.daily_index_digits = daily_index_digits > 0 ? daily_index_digits : DAILY_INDEX_DIGITS;
    config.naming_template_id = ren_media_normalize_template_id(naming_template_id);
    config.tz_offset_minutes = tz_offset_minutes;
    return config;
}
