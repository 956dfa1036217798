#pragma once

#include "config/app_config_io.h"
#include "records/name_template.h"

#include <QWidget>

class QFrame;

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

// The settings of a rename: the template, the width of the day's index, the time-zone offset (the
// "Rename" row above the preview) and the switches of how files are read, the metadata cache and
// "ExifTool only" (the window places them among the log's run options). A change a person makes is announced;
// settings shown with show_settings are not.
class RenameSettingsPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RenameSettingsPanel)

public:
    explicit RenameSettingsPanel(const StartupSettings &initial, QWidget *parent = nullptr);

    bool eventFilter(QObject *watched, QEvent *event) override;

    QComboBox *template_combo() const { return m_template_combo; }
    QSpinBox *digits_spin() const { return m_digits_spin; }
    QDoubleSpinBox *tz_offset_spin() const { return m_tz_offset_spin; }
    QCheckBox *metadata_cache_check() const { return m_metadata_cache_check; }
    QCheckBox *exiftool_only_check() const { return m_exiftool_only_check; }

    // Shows the rename settings of `settings` in the controls without announcing a change. An
    // offset off the half-hour grid (5:45, say) is kept as it is.
    void show_settings(const StartupSettings &settings);
    void set_controls_enabled(bool enabled);
    // Marks the Index box when the last preview found days whose index outgrows its digits (the
    // warning in its tooltip); an empty text takes the mark away.
    void set_index_warning(const QString &warning);
    const QString &index_warning() const { return m_index_warning; }

signals:
    void naming_template_changed(NameTemplate name_template);
    void daily_index_digits_changed(int digits);
    // A typed offset is held to whole and half hours within -12 to 14 hours.
    void tz_offset_changed(int minutes);
    void metadata_cache_toggled(bool on);
    void exiftool_only_toggled(bool on);

private:
    QString m_index_warning;
    QString m_digits_tooltip;
    void on_tz_offset_value_changed(double hours);
    void show_digits_border(const QString &color);

    QComboBox *m_template_combo = nullptr;
    QSpinBox *m_digits_spin = nullptr;
    // The warning border, laid over the index box (which keeps its arrows and its label).
    QFrame *m_digits_frame = nullptr;
    QDoubleSpinBox *m_tz_offset_spin = nullptr;
    QCheckBox *m_metadata_cache_check = nullptr;
    QCheckBox *m_exiftool_only_check = nullptr;
    bool m_showing = false;
};
