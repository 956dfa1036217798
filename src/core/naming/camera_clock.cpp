/*
 * Turns the make, model and serial tags of files into camera names, and reads, writes and merges
 * the clock corrections kept under those names. The name is the only link between a file and its
 * correction, so both sides must spell it alike; lookups are exact and case-sensitive.
 * cameras_of() joins the two halves: it takes tags from the records, names them all in one call,
 * then groups files by name and looks up each group's correction. Corrections are reported with
 * the groups here, not added to capture times.
 */
#include "naming/camera_clock.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

// Trims the ends and collapses inner whitespace runs, so padded tags give the same name and serial
// as unpadded ones.
QString simplified(const QString &text)
{
    return text.simplified();
}

// A correction's hours are bounded far beyond any clock's error, so that the seconds never overflow
// (the error text below spells the bound).
constexpr qint64 max_correction_hours = 999999;

} // namespace

QString unknown_camera_name()
{
    return QStringLiteral("Unknown camera");
}

QString camera_model_name(const CameraTags &tags)
{
    const QString make = simplified(tags.make);
    const QString model = simplified(tags.model);
    if (model.isEmpty())
        return make.isEmpty() ? unknown_camera_name() : make;
    if (make.isEmpty())
        return model;
    const QString make_word = make.section(u' ', 0, 0);
    // The make's first word must end at a word boundary in the model: with make "Canon", "Canon
    // EOS 40D" stays as it is, but "Canonet" becomes "Canon Canonet".
    if (model.startsWith(make_word, Qt::CaseInsensitive)
        && (model.size() == make_word.size() || !model.at(make_word.size()).isLetterOrNumber()))
        return model;
    return make + u' ' + model;
}

QStringList camera_names(const QList<CameraTags> &tags)
{
    QStringList models;
    models.reserve(tags.size());
    QHash<QString, QSet<QString>> serials_of_model;
    for (const CameraTags &entry : tags) {
        models.append(camera_model_name(entry));
        // An empty serial counts as a value of its own: if one file has serial 123 and another of
        // that model has none, the first gets the suffix and the second keeps the bare model.
        serials_of_model[models.constLast()].insert(simplified(entry.serial));
    }
    QStringList names;
    names.reserve(tags.size());
    for (qsizetype i = 0; i < tags.size(); ++i) {
        const QString serial = simplified(tags.at(i).serial);
        if (serials_of_model.value(models.at(i)).size() > 1 && !serial.isEmpty())
            names.append(QStringLiteral("%1 (%2)").arg(models.at(i), serial));
        else
            names.append(models.at(i));
    }
    return names;
}

std::optional<qint64> parse_clock_correction(const QString &text, QString *error)
{
    static const QRegularExpression form(QStringLiteral("^([+-]?)(\\d+):([0-5]\\d)(?::([0-5]\\d))?$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch()) {
        if (error)
            *error = QString::fromUtf8(QT_TRANSLATE_NOOP(
                "Cli", "a clock correction is written [+|-]H:MM[:SS], such as +1:03:12 or -0:04"));
        return std::nullopt;
    }
    const QString hours_text = match.captured(2);
    bool ok = false;
    const qint64 hours = hours_text.toLongLong(&ok);
    // The length test also refuses zero-padded hours such as "0000001"; `ok` is false when the
    // digits overflow.
    if (!ok || hours_text.size() > 6 || hours > max_correction_hours) {
        if (error)
            *error = QString::fromUtf8(QT_TRANSLATE_NOOP(
                "Cli", "a clock correction of more than 999999 hours is not a clock's error"));
        return std::nullopt;
    }
    // Without a seconds part the fourth capture is empty and converts to 0. "+1:03:12" gives 3600
    // + 180 + 12 = 3792.
    const qint64 seconds
        = hours * 3600 + match.captured(3).toLongLong() * 60 + match.captured(4).toLongLong();
    return match.captured(1) == QLatin1String("-") ? -seconds : seconds;
}

// 999999:59:59, or 3599999999 seconds, which needs more than 32 bits.
qint64 max_clock_correction_seconds()
{
    return max_correction_hours * 3600 + 59 * 60 + 59;
}

// Splits the magnitude, not the signed value, so that -240 gives "-0:04" with its sign kept
// although the hours are 0; zero gives "+0:00".
QString format_clock_correction(qint64 seconds)
{
    const QChar sign = seconds < 0 ? u'-' : u'+';
    const qint64 magnitude = seconds < 0 ? -seconds : seconds;
    QString text = QStringLiteral("%1%2:%3")
                       .arg(sign)
                       .arg(magnitude / 3600)
                       .arg(magnitude / 60 % 60, 2, 10, QLatin1Char('0'));
    if (magnitude % 60 != 0)
        text += QStringLiteral(":%1").arg(magnitude % 60, 2, 10, QLatin1Char('0'));
    return text;
}

std::optional<ClockOption> parse_clock_option(const QString &text, QString *error)
{
    const qsizetype equals = text.lastIndexOf(u'=');
    const QString camera = equals < 0 ? QString() : simplified(text.left(equals));
    // Catches both a missing '=' and nothing but whitespace before it.
    if (camera.isEmpty()) {
        if (error)
            *error = QString::fromUtf8(QT_TRANSLATE_NOOP(
                "Cli", "a clock is given as \"CAMERA=CORRECTION\", such as \"NIKON D5100=+1:03:12\""));
        return std::nullopt;
    }
    const std::optional<qint64> seconds = parse_clock_correction(text.mid(equals + 1), error);
    if (!seconds)
        return std::nullopt;
    return ClockOption { camera, *seconds };
}

// When one camera is given twice, the later option wins.
QHash<QString, qint64> merged_clock_corrections(
    const QHash<QString, qint64> &saved, const QList<ClockOption> &given)
{
    QHash<QString, qint64> merged = saved;
    for (const ClockOption &option : given)
        merged.insert(option.camera, option.seconds);
    return merged;
}

CameraTags camera_tags(const FileInfo &record)
{
    return CameraTags { record.make, record.model, record.serial };
}

// The keys put in `names` are plain pointers into `records`, valid only while those records live.
QList<CameraFiles> cameras_of(const FileInfoList &records, const QHash<QString, qint64> &corrections,
    QHash<const FileInfo *, QString> *names)
{
    // A sidecar's row holds its media file's record: each record counts once.
    QList<const FileInfo *> unique;
    QSet<const FileInfo *> seen;
    for (const FileInfoPtr &record : records) {
        if (record && !seen.contains(record.get())) {
            seen.insert(record.get());
            unique.append(record.get());
        }
    }
    QList<CameraTags> tags;
    tags.reserve(unique.size());
    for (const FileInfo *record : std::as_const(unique))
        tags.append(camera_tags(*record));
    const QStringList record_names = camera_names(tags);

    QList<CameraFiles> cameras;
    QHash<QString, qsizetype> index_of;
    for (qsizetype i = 0; i < unique.size(); ++i) {
        const QString &name = record_names.at(i);
        if (names)
            names->insert(unique.at(i), name);
        auto found = index_of.constFind(name);
        if (found == index_of.constEnd()) {
            // Positions are stored, not pointers, because appending may move the list's elements;
            // the size is read before the append, so it is the new entry's position.
            found = index_of.insert(name, cameras.size());
            cameras.append(CameraFiles { name, 0, {}, {}, corrections.value(name) });
        }
        CameraFiles &camera = cameras[*found];
        const LocalDateTime &time = unique.at(i)->capture_time;
        // The first file sets both ends, so the default times of a new entry never take part in
        // the comparison.
        camera.first = camera.files == 0 ? time : std::min(camera.first, time);
        camera.last = camera.files == 0 ? time : std::max(camera.last, time);
        ++camera.files;
    }
    std::stable_sort(cameras.begin(), cameras.end(), [](const CameraFiles &a, const CameraFiles &b) {
        return a.first != b.first ? a.first < b.first : a.name < b.name;
    });
    return cameras;
}

// With the reference at 12:00:00 corrected by 60 and the other at 11:58:30, the result is 90 + 60
// = 150: both then read 12:01:00. The division drops fractions towards zero.
qint64 matching_clock_correction(
    const LocalDateTime &reference, qint64 reference_seconds, const LocalDateTime &other)
{
    // Whole seconds: a name shows seconds, and a correction is written in them.
    const qint64 difference = (reference.to_microseconds() - other.to_microseconds()) / 1000000;
    return difference + reference_seconds;
}
