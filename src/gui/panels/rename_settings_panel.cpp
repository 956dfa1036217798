/*
 * Builds the row of rename settings, fills it from stored settings and reports the user's edits as
 * signals. Values set by the code itself are kept apart from edits by m_showing: while it is true,
 * the handlers return without emitting. The time zone box also corrects what was typed before
 * reporting it in minutes. A warning about the index digits is shown by a frame laid over the box
 * and by a longer tooltip, and an event filter keeps that frame on the box as the layout moves it.
 */
#include "panels/rename_settings_panel.h"

#include "presentation/ui_palette.h"

#include "presentation/ui_builder_main.h"
#include "presentation/ui_metrics.h"
#include "presentation/ui_style_sheets.h"
#include "presentation/ui_text_styles.h"
#include "presentation/ui_typography.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

// The order of steps matters: the controls are created, filled, placed in the layout, and only
// then connected. The warning frame comes after the layout because it needs the parent that the
// digits box has once it is placed. The two check boxes are created and connected here but not
// added to this row's layout.
RenameSettingsPanel::RenameSettingsPanel(const StartupSettings &initial, QWidget *parent)
    : QWidget(parent)
{
    auto *title = new QLabel(QCoreApplication::translate("RenameSettingsPanel", "Rename"));
    title->setStyleSheet(qss_label_screen_title() + QStringLiteral("margin-top: 0px;"));
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_template_combo = new QComboBox;
    m_template_combo->setObjectName(QStringLiteral("rename_template_combo"));
    m_template_combo->setFont(qfont_ui(Font_Size_PT_CONTROL_TEXT));
    m_template_combo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Equal minimum and maximum widths fix the box's width, whatever the length of its items.
    m_template_combo->setMinimumWidth(UI_PX_NUMBER_SPIN_MIN_WIDTH);
    m_template_combo->setMaximumWidth(UI_PX_NUMBER_SPIN_MIN_WIDTH);
    m_template_combo->setMinimumHeight(UI_PX_CONTROL_MIN_HEIGHT);
    align_combo_items(
        m_template_combo, Qt::AlignRight | Qt::AlignVCenter, 0, UI_PX_COMBO_TEXT_MARGIN_RIGHT_TEMPLATE);
    // Each template's order of the name's parts, with the name it gives one photo.
    const std::pair<NameTemplate, QString> template_examples[] = {
        { NameTemplate::A1,
            QCoreApplication::translate("RenameSettingsPanel",
                "A1: date, index, event or place, moment, time\n"
                "2016-08-16___001___Paris___Eiffel_Tower___08.22.31__IMG_1001.HEIC") },
        { NameTemplate::A2,
            QCoreApplication::translate("RenameSettingsPanel",
                "A2: date, index, event or place, time, moment\n"
                "2016-08-16___001___Paris___08.22.31___Eiffel_Tower__IMG_1001.HEIC") },
        { NameTemplate::A3,
            QCoreApplication::translate("RenameSettingsPanel",
                "A3: date, event or place, index, moment, time (numbered events such as 01_Paris sort "
                "first)\n2016-08-16___Paris___001___Eiffel_Tower___08.22.31__IMG_1001.HEIC") },
    };
    QStringList template_lines;
    for (NameTemplate name_template : all_name_templates()) {
        // The enum's number is stored as the item's data. show_settings finds the item by it and
        // the change handler turns it back into a NameTemplate, so neither depends on the order of
        // the items.
        m_template_combo->addItem(name_template_text(name_template), int(name_template));
        for (const auto &[known, example] : template_examples) {
            if (known == name_template) {
                // count() - 1 is the item just added. The same example goes into the box's own
                // tooltip, which lists the templates together; a template without an example here
                // gets neither.
                m_template_combo->setItemData(m_template_combo->count() - 1, example, Qt::ToolTipRole);
                template_lines << example;
            }
        }
    }
    m_template_combo->setToolTip(QCoreApplication::translate("RenameSettingsPanel",
                                     "How a new name is built from the capture time and the folder's name "
                                     "(event or place, then moment, as in Paris___Eiffel_Tower):")
        + QStringLiteral("\n\n") + template_lines.join(QStringLiteral("\n\n")));

    m_digits_spin = new QSpinBox;
    m_digits_spin->setObjectName(QStringLiteral("daily_index_digits_spin"));
    // The box limits any value set on it to this range, so a stored 0 would show as 1 and a stored
    // 9 as 5.
    m_digits_spin->setRange(1, 5);
    m_digits_spin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_digits_spin->setMinimumWidth(UI_PX_NUMBER_SPIN_MIN_WIDTH);
    m_digits_spin->setToolTip(QCoreApplication::translate("RenameSettingsPanel",
        "Digits of the per-day index (3 gives 001 to 999). Choose enough for the busiest day: on a day "
        "with more files than the digits hold, the names no longer sort in capture order."));

    m_tz_offset_spin = new QDoubleSpinBox;
    m_tz_offset_spin->setObjectName(QStringLiteral("tz_offset_spin"));
    // These limits in hours match the -720 to 840 minutes in on_tz_offset_value_changed; change
    // them together.
    m_tz_offset_spin->setRange(-12.0, 14.0);
    // One decimal lets values between the half-hour steps be typed, which is why the change
    // handler rounds them.
    m_tz_offset_spin->setDecimals(1);
    m_tz_offset_spin->setSingleStep(0.5);
    m_tz_offset_spin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_tz_offset_spin->setMinimumWidth(UI_PX_NUMBER_SPIN_MIN_WIDTH);
    m_tz_offset_spin->setToolTip(QCoreApplication::translate("RenameSettingsPanel",
        "Hours added to every capture time, of photos and videos alike (for a camera clock set to the "
        "wrong zone). The value is saved and the command-line tool uses it too."));

    // Capture times of files unchanged since an earlier run come from the metadata cache.
    m_metadata_cache_check
        = new QCheckBox(QCoreApplication::translate("RenameSettingsPanel", "Use metadata cache"));
    m_metadata_cache_check->setObjectName(QStringLiteral("metadata_cache_check"));
    m_metadata_cache_check->setFont(qfont_ui(Font_Size_PT_LABEL_TEXT));
    m_metadata_cache_check->setToolTip(QCoreApplication::translate(
        "RenameSettingsPanel", "Reuse the capture times read before from files that have not changed since"));

    // Stills are read natively with libexiv2 where it gives ExifTool's answer; this switch sends
    // every photo to ExifTool, the reference reader, at the cost of speed.
    m_exiftool_only_check = new QCheckBox(tr("Read photos with ExifTool only"));
    m_exiftool_only_check->setObjectName(QStringLiteral("exiftool_only_check"));
    m_exiftool_only_check->setFont(qfont_ui(Font_Size_PT_LABEL_TEXT));
    m_exiftool_only_check->setAccessibleName(tr("Read photos with ExifTool only"));
    m_exiftool_only_check->setToolTip(
        tr("By default photos are read natively with libexiv2, which is fast and gives the same capture "
           "times. Turn this on to read every photo with ExifTool, the reference reader; it is slower."));

    // The plain tooltip is kept so that set_index_warning can add a warning to it and later take
    // it away again.
    m_digits_tooltip = m_digits_spin->toolTip();


    // Runs before the connections below are made, so the initial values are not reported as
    // changes.
    show_settings(initial);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(build_title_row(title, {},
        { build_param_row(QCoreApplication::translate("RenameSettingsPanel", "Template:"), m_template_combo),
            build_param_row(QCoreApplication::translate("RenameSettingsPanel", "Index:"), m_digits_spin,
                UI_PX_TZ_LABEL_LEFT_MARGIN),
            build_param_row(QCoreApplication::translate("RenameSettingsPanel", "Timezone offset:"),
                m_tz_offset_spin, UI_PX_TZ_LABEL_LEFT_MARGIN) },
        UI_PX_HEADER_ROW_SPACING));

    // The warning border lies over the box: a border set on the box itself would make the style
    // draw it without its up and down arrows.
    m_digits_frame = new QFrame(m_digits_spin->parentWidget());
    // The style sheet in show_digits_border selects the frame by this name, so the two must stay
    // the same.
    m_digits_frame->setObjectName(QStringLiteral("daily_index_digits_frame"));
    // The frame covers the whole box, so clicks and the wheel have to pass through it to reach the
    // box.
    m_digits_frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_digits_frame->setFocusPolicy(Qt::NoFocus);
    m_digits_frame->hide();
    // Installed once the frame exists, as the filter's work is to move it.
    m_digits_spin->installEventFilter(this);

    // The index is -1 when nothing is selected, and there is then no item data to report.
    connect(m_template_combo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_showing && index >= 0)
            emit naming_template_changed(NameTemplate(m_template_combo->itemData(index).toInt()));
    });
    connect(m_digits_spin, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_showing)
            emit daily_index_digits_changed(std::max(1, value));
    });
    connect(m_tz_offset_spin, &QDoubleSpinBox::valueChanged, this,
        &RenameSettingsPanel::on_tz_offset_value_changed);
    connect(m_metadata_cache_check, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_showing)
            emit metadata_cache_toggled(on);
    });
    connect(m_exiftool_only_check, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_showing)
            emit exiftool_only_toggled(on);
    });
}

void RenameSettingsPanel::show_settings(const StartupSettings &settings)
{
    // Each setter below can fire its control's change signal; the flag keeps these from being
    // emitted as the user's edits. A new control's setter belongs between the two assignments, and
    // its handler has to test the flag.
    m_showing = true;
    // findData gives -1 for a template that is not in the list, and max turns that into 0, the
    // first item.
    m_template_combo->setCurrentIndex(std::max(0, m_template_combo->findData(int(settings.naming_template))));
    m_digits_spin->setValue(settings.daily_index_digits);
    // Settings hold minutes while the box shows hours; dividing by 60.0 keeps the fraction, so 330
    // shows as 5.5.
    m_tz_offset_spin->setValue(settings.tz_offset_minutes / 60.0);
    m_metadata_cache_check->setChecked(settings.use_metadata_cache);
    m_exiftool_only_check->setChecked(settings.exiftool_only);
    m_showing = false;
}

void RenameSettingsPanel::set_controls_enabled(bool enabled)
{
    // The controls have different types, so the list names their common base class explicitly.
    for (QWidget *control : std::initializer_list<QWidget *> { m_template_combo, m_digits_spin,
             m_tz_offset_spin, m_metadata_cache_check, m_exiftool_only_check })
        control->setEnabled(enabled);
}

// Hours are turned into a count of half hours, rounded, and then into minutes. For 5.7 the count
// is 11.4, rounded to 11, which gives 330 minutes; -0.3 gives -0.6, rounded to -1, so -30 minutes.
// A value that is not finite counts as 0.
void RenameSettingsPanel::on_tz_offset_value_changed(double hours)
{
    if (m_showing)
        return;
    // The control holds whole and half hours: a typed 5.7 becomes 5.5, 5.8 becomes 6.0.
    const double half_hours = std::isfinite(hours) ? std::round(hours * 60.0 / 30.0) : 0.0;
    const int minutes = int(std::clamp(half_hours * 30.0, -720.0, 840.0));
    // The box is written only when its value differs from the rounded one. The small tolerance
    // keeps floating-point noise from counting as a difference.
    if (std::fabs(m_tz_offset_spin->value() - minutes / 60.0) > 0.000000001) {
        // setValue calls this handler again at once; the flag makes that inner call return, so one
        // edit emits one signal.
        m_showing = true;
        m_tz_offset_spin->setValue(minutes / 60.0);
        m_showing = false;
    }
    // Emitted even if rounding leads back to the earlier value: going from 5.5 to 5.6 restores 5.5
    // and reports 330 again.
    emit tz_offset_changed(minutes);
}

void RenameSettingsPanel::set_index_warning(const QString &warning)
{
    // An unchanged warning returns early, so callers can repeat it without the style sheet being
    // set again.
    if (warning == m_index_warning)
        return;
    m_index_warning = warning;
    m_digits_spin->setProperty("index_warning", !warning.isEmpty());
    show_digits_border(warning.isEmpty() ? QString() : QString::fromLatin1(UI_COLOR_ACTION_STOP));
    // Always built from the plain tooltip, so a new warning replaces the last one instead of being
    // added to it, and an empty one restores the plain text.
    m_digits_spin->setToolTip(
        warning.isEmpty() ? m_digits_tooltip : m_digits_tooltip + QStringLiteral("\n\n") + warning);
}

// An empty colour hides the frame; any other is put into its style sheet as the border colour.
void RenameSettingsPanel::show_digits_border(const QString &color)
{
    if (color.isEmpty()) {
        m_digits_frame->hide();
        return;
    }
    m_digits_frame->setStyleSheet(
        QStringLiteral("QFrame#daily_index_digits_frame { border: 2px solid %1; border-radius: 3px; "
                       "background: transparent; }")
            .arg(color));
    // Both widgets have the same parent, so the box's geometry can be used for the frame without
    // converting coordinates.
    m_digits_frame->setGeometry(m_digits_spin->geometry());
    m_digits_frame->show();
    // Puts the frame above its siblings; otherwise the box could be drawn over the border.
    m_digits_frame->raise();
}

bool RenameSettingsPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends Move and Resize after the geometry has changed, so geometry() is already the new
    // one. The frame follows even while hidden.
    if (watched == m_digits_spin && m_digits_frame
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        m_digits_frame->setGeometry(m_digits_spin->geometry());
    // The event is only observed: the base class decides the result, so the box still handles its
    // own move or resize.
    return QWidget::eventFilter(watched, event);
}
