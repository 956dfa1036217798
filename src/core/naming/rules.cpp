#include "naming/rules.h"

#include "records/name_template.h"
#include "naming/shot_units.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace naming {

namespace {

const QString kPieceSeparator = QStringLiteral("___");
const QString kTokenSeparator = QStringLiteral("__");

QRegularExpression unicode_regex(const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::UseUnicodePropertiesOption);
}

bool is_separator(QChar c, OsPlatform platform)
{
    return c == u'/' || (platform == OsPlatform::Windows && c == u'\\');
}

// Collapses separators, drops "." and resolves ".." purely on the text, as POSIX path rules read it.
QString normalize_posix(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral(".");
    int initial_slashes = path.startsWith(u'/') ? 1 : 0;
    // POSIX leaves the meaning of exactly two leading slashes to the system; keep them.
    if (path.startsWith(QLatin1String("//")) && !path.startsWith(QLatin1String("///")))
        initial_slashes = 2;
    // A path that is normal already is given back as it is, sharing its text: most paths are, and
    // every record and plan step holds one.
    bool normal = true;
    for (qsizetype start = initial_slashes; normal && start < path.size();) {
        qsizetype end = path.indexOf(u'/', start);
        if (end < 0)
            end = path.size();
        const QStringView part = QStringView(path).mid(start, end - start);
        normal = !part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..")
            && !(end == path.size() - 1);
        start = end + 1;
    }
    if (normal)
        return path;
    QStringList parts;
    for (const QString &part : path.split(u'/')) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part != QLatin1String("..") || (initial_slashes == 0 && parts.isEmpty())
            || (!parts.isEmpty() && parts.last() == QLatin1String(".."))) {
            parts.append(part);
        } else if (!parts.isEmpty()) {
            parts.removeLast();
        }
    }
    QString result = QString(initial_slashes, u'/') + parts.join(u'/');
    return result.isEmpty() ? QStringLiteral(".") : result;
}

// Splits "C:\x", "\\server\share\x" and "\x" into (drive, root, rest); input uses backslashes only.
void split_windows_drive(const QString &path, QString &drive, QString &root, QString &rest)
{
    drive.clear();
    root.clear();
    rest = path;
    if (path.startsWith(QLatin1String("\\\\")) && !path.startsWith(QLatin1String("\\\\\\"))) {
        // UNC: \\server\share is the drive.
        const int server_end = path.indexOf(u'\\', 2);
        if (server_end > 2) {
            int share_end = path.indexOf(u'\\', server_end + 1);
            if (share_end < 0)
                share_end = path.size();
            if (share_end > server_end + 1) {
                drive = path.left(share_end);
                rest = path.mid(share_end);
            }
        }
    } else if (path.size() >= 2 && path.at(1) == u':') {
        drive = path.left(2);
        rest = path.mid(2);
    }
    if (rest.startsWith(u'\\')) {
        root = QStringLiteral("\\");
        int i = 0;
        while (i < rest.size() && rest.at(i) == u'\\')
            ++i;
        rest = rest.mid(i);
    }
}

QString normalize_windows(const QString &input)
{
    QString path = input;
    path.replace(u'/', u'\\');
    QString drive, root, rest;
    split_windows_drive(path, drive, root, rest);
    QStringList parts = rest.split(u'\\');
    int i = 0;
    while (i < parts.size()) {
        const QString &part = parts.at(i);
        if (part.isEmpty() || part == QLatin1String(".")) {
            parts.removeAt(i);
        } else if (part == QLatin1String("..")) {
            if (i > 0 && parts.at(i - 1) != QLatin1String("..")) {
                parts.remove(i - 1, 2);
                --i;
            } else if (i == 0 && !root.isEmpty()) {
                parts.removeAt(i);
            } else {
                ++i;
            }
        } else {
            ++i;
        }
    }
    const QString prefix = drive + root;
    if (prefix.isEmpty() && parts.isEmpty())
        parts.append(QStringLiteral("."));
    return prefix + parts.join(u'\\');
}

// Reads a run of decimal digits of any script as a number; false when it is none or too large.
bool unicode_digits_to_int(const QString &text, long long &value)
{
    value = 0;
    if (text.isEmpty())
        return false;
    for (const uint code : text.toUcs4()) {
        const int digit = QChar::digitValue(char32_t(code));
        if (digit < 0 || value > (std::numeric_limits<long long>::max() - digit) / 10) {
            value = 0;
            return false;
        }
        value = value * 10 + digit;
    }
    return true;
}

QString two_digits(long long value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString norm_path(const QString &path, OsPlatform platform)
{
    if (platform == OsPlatform::Windows)
        return normalize_windows(path).toLower();
    return normalize_posix(path);
}

std::pair<QString, QString> split_ext(const QString &file_name)
{
    const int dot = file_name.lastIndexOf(u'.');
    if (dot <= 0)
        return {file_name, QString()};
    for (int i = 0; i < dot; ++i) {
        if (file_name.at(i) != u'.')
            return {file_name.left(dot), file_name.mid(dot)};
    }
    return {file_name, QString()};
}

QString base_name(const QString &path, OsPlatform platform)
{
    for (int i = path.size() - 1; i >= 0; --i) {
        if (is_separator(path.at(i), platform))
            return path.mid(i + 1);
    }
    return path;
}

bool is_temporary_name(const QString &path)
{
    // As the executor writes them: the prefix, then the moment in nanoseconds.
    const QString name = base_name(path);
    const QLatin1String prefix(TEMPORARY_NAME_PREFIX);
    return name.startsWith(prefix) && name.size() > prefix.size() && name.at(prefix.size()).isDigit();
}

QString join_path(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    const bool separated = folder.endsWith(u'/') || folder.endsWith(QDir::separator());
    QString path;
    path.reserve(folder.size() + (separated ? 0 : 1) + name.size());
    path += folder;
    if (!separated)
        path += QDir::separator();
    path += name;
    return path;
}

QString parent_path(const QString &path, OsPlatform platform)
{
    int i = path.size() - 1;
    while (i >= 0 && !is_separator(path.at(i), platform))
        --i;
    if (i < 0)
        return QString();
    // Trailing separators of the parent go, unless the parent is the root itself.
    int end = i;
    while (end > 0 && is_separator(path.at(end - 1), platform))
        --end;
    return end == 0 ? path.left(i + 1) : path.left(end);
}

QString parent_name(const QString &path, OsPlatform platform)
{
    return base_name(parent_path(path, platform), platform);
}

QStringList get_allowed_template_ids()
{
    QStringList ids;
    for (NameTemplate name_template : all_name_templates())
        ids.append(name_template_text(name_template));
    return ids;
}

QString format_daily_index(long long index_value, int digits)
{
    const int width = std::max(1, digits);
    QString text = QString::number(std::llabs(index_value));
    if (text.size() < width)
        text.prepend(QString(width - text.size(), u'0'));
    return index_value < 0 ? QStringLiteral("-") + text : text;
}

namespace {

// The camera patterns, tried in this order at each position; the leftmost match wins.
const QRegularExpression &camera_pattern()
{
    static const QRegularExpression pattern = unicode_regex(QStringLiteral(
        "(?:IMG|VID)_[A-Z]{1,2}\\d+"
        "|(?:IMG|VID)_?\\d+"
        "|PXL_\\d{8}_\\d{6}(?:_\\d+)?"
        "|MVIMG_\\d+"
        "|DJI_\\d+"
        "|GOPR\\d+"
        "|DSCF\\d+"
        "|DSCN\\d+"
        "|_?DSC\\d+"
        "|DSC_\\d+"
        "|IMAG\\d+"
        "|P\\d+"
        "|C\\d+"
        "|R\\d+"
        "|DSC\\w*"));
    return pattern;
}

const QRegularExpression &conflict_suffix()
{
    static const QRegularExpression suffix = unicode_regex(QStringLiteral("__DUP\\d+$"));
    return suffix;
}

// The bodies the three templates build, each followed by "__" and the original part (captured), with
// a time part and without. A label is cleaned folder text without "." or "___" and without "_" at its
// end, so that an original part beginning with "_" (_DSC0166) is not read as the end of a label.
struct OwnBodyShapes {
    QRegularExpression time_part;
    QList<QRegularExpression> timed;
    QList<QRegularExpression> untimed;
};

const OwnBodyShapes &own_body_shapes()
{
    static const OwnBodyShapes shapes = [] {
        const QString date = QStringLiteral("(?:\\d{4}-\\d{2}-\\d{2}|\\d{8})");
        const QString index = QStringLiteral("___[0-9]+");
        const QString label = QStringLiteral("(?:____*[^_.]+(?:__?[^_.]+)*?)?");
        const QString time
            = QStringLiteral("___\\d{2}\\.\\d{2}\\.\\d{2}(?:___PANO)?(?:___[0-9]+)?(?:___LIVE)?");
        const auto shape = [](const QString &body) {
            return QRegularExpression(QStringLiteral("^") + body + QStringLiteral("__(.*)$"),
                QRegularExpression::UseUnicodePropertiesOption
                    | QRegularExpression::DotMatchesEverythingOption);
        };
        OwnBodyShapes result;
        result.time_part = unicode_regex(time);
        result.timed = {
            shape(date + index + label + label + time), // A1
            shape(date + index + label + time + label), // A2
            shape(date + label + index + label + time), // A3
        };
        result.untimed = {
            shape(date + index + label + label), // A1, A2
            shape(date + label + index + label), // A3
        };
        return result;
    }();
    return shapes;
}

// The original part of a stem this program wrote ("2016-08-16___…___08.22.31__IMG_1001__DUP1" gives
// "IMG_1001"), so that a later run neither nests names nor reads a token out of a folder label.
// Absent for a stem in any other shape, or one without the separator before the original part.
std::optional<QString> own_original_part(const QString &stem)
{
    static const QRegularExpression own_shape
        = unicode_regex(QStringLiteral("^(?:\\d{4}-\\d{2}-\\d{2}|\\d{8})___"));
    if (!own_shape.match(stem).hasMatch())
        return std::nullopt;
    QString name = stem;
    name.remove(conflict_suffix());
    // The part follows the longest body one of the templates could have built; a name with a time
    // part is read only by the bodies that have one.
    const OwnBodyShapes &shapes = own_body_shapes();
    std::optional<QString> part;
    for (const QRegularExpression &shape :
        shapes.time_part.match(name).hasMatch() ? shapes.timed : shapes.untimed) {
        const QRegularExpressionMatch match = shape.match(name);
        if (match.hasMatch() && (!part || match.capturedLength(1) < part->size()))
            part = match.captured(1);
    }
    if (part)
        return part;

    // A body in no template's shape (an older layout, or edited by hand): the text after the first
    // "__" of its last piece.
    const QString last_piece = stem.mid(stem.lastIndexOf(kPieceSeparator) + kPieceSeparator.size());
    const int separator = last_piece.indexOf(kTokenSeparator);
    if (separator < 0)
        return std::nullopt;
    QString rest = last_piece.mid(separator + kTokenSeparator.size());
    rest.remove(conflict_suffix());
    return rest;
}

} // namespace

QString extract_original_token(const QString &file_name, const QString &fallback_stem)
{
    if (const std::optional<QString> part = own_original_part(fallback_stem)) {
        // A part this program wrote is clean already; it is kept whole even where cleaning joined a
        // camera-like piece ("Trip-P1"), and an empty one stays empty rather than nesting the name.
        if (sanitize_name_part(*part) == *part)
            return *part;
        const QRegularExpressionMatch match = camera_pattern().match(*part);
        if (match.hasMatch())
            return match.captured(0);
        const QString cleaned = sanitize_name_part(*part);
        if (!cleaned.isEmpty())
            return cleaned;
    }

    const QRegularExpressionMatch match = camera_pattern().match(file_name);
    if (match.hasMatch())
        return match.captured(0);
    return sanitize_name_part(fallback_stem);
}

QString build_new_filename(const QString &file_path, const QString &date_time, long long index,
    bool is_panorama, bool is_live_photo, const QString &video_duration, int daily_index_digits,
    NameTemplate name_template)
{
    const QStringList date_pieces = date_time.split(u'_');
    const QString date_part = date_pieces.value(0);
    const QString time_part = date_pieces.size() >= 2 ? date_pieces.at(1) : QString();

    const auto [location, moment] = parse_folder_location_activity(parent_name(file_path));
    const QString file_name = base_name(file_path);
    const auto [stem, extension] = split_ext(file_name);
    const QString token = extract_original_token(file_name, stem);
    const QString index_text = format_daily_index(index, daily_index_digits);

    QString time_component;
    if (!time_part.isEmpty()) {
        time_component = time_part;
        if (is_panorama)
            time_component += QStringLiteral("___PANO");
        if (!video_duration.isEmpty())
            time_component += kPieceSeparator + video_duration;
        if (is_live_photo)
            time_component += LIVE_MARKER;
    }

    QStringList pieces;
    switch (name_template) {
    case NameTemplate::A2:
        pieces = {date_part, index_text, location, time_component, moment};
        break;
    case NameTemplate::A3:
        pieces = {date_part, location, index_text, moment, time_component};
        break;
    case NameTemplate::A1:
        pieces = {date_part, index_text, location, moment, time_component};
        break;
    }

    QStringList kept;
    for (const QString &piece : pieces) {
        if (!piece.trimmed().isEmpty())
            kept.append(piece);
    }
    const QString new_name = kept.join(kPieceSeparator) + kTokenSeparator + token + extension;

    // A conflict copy that already carries its planned name keeps its counter: that name is held by
    // another file, and trading counters at every run would rename it for nothing.
    const QRegularExpressionMatch dup = conflict_suffix().match(stem);
    if (dup.hasMatch() && stem.left(dup.capturedStart()) + extension == new_name)
        return file_name;
    return new_name;
}

bool detect_panorama(const QHash<QString, QString> &metadata, const QString &file_suffix)
{
    // A size that is missing, "-" or no whole number takes no part.
    const auto number = [&metadata](const char *column) -> std::optional<qint64> {
        const QString text = metadata.value(QString::fromLatin1(column));
        bool ok = false;
        const qint64 value = text.trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(value) : std::nullopt;
    };
    QStringList texts;
    for (const char *field : { "Keywords", "ImageDescription", "UserComment" })
        texts.append(metadata.value(QString::fromLatin1(field)));
    return is_panorama(texts, number("ImageWidth"), number("ImageHeight"), file_suffix);
}

bool is_panorama(const QStringList &texts, std::optional<qint64> width, std::optional<qint64> height,
    const QString &file_suffix)
{
    static const QStringList kPanoramaSuffixes = { QStringLiteral(".heic"), QStringLiteral(".jpg"),
        QStringLiteral(".jpeg"), QStringLiteral(".png") };
    if (!kPanoramaSuffixes.contains(file_suffix.toLower()))
        return false;

    for (const QString &field : texts) {
        const QString text = field.toLower();
        if (text.isEmpty())
            continue;
        if (text.contains(QLatin1String("panorama")) || text.contains(QLatin1String("pano"))
            || text.contains(QStringLiteral("全景")))
            return true;
    }
    // A missing side counts as 0.
    const qint64 w = width.value_or(0);
    const qint64 h = height.value_or(0);
    return h > 0 && double(w) / double(h) > 2.5;
}

std::pair<QString, std::optional<QString>> parse_video_duration_str(const QString &duration_str)
{
    static const QRegularExpression hms = unicode_regex(QStringLiteral("^(\\d+):(\\d{2}):(\\d{2})$"));
    static const QRegularExpression ms = unicode_regex(QStringLiteral("^(\\d+):(\\d{2})$"));
    static const QRegularExpression seconds = unicode_regex(QStringLiteral("^([\\d.]+)(?:\\s*s)?$"));

    const QString text = duration_str.trimmed();
    if (text.isEmpty() || text == QLatin1String("-"))
        return {QString(), std::nullopt};

    const auto out_of_range = [] {
        return std::pair<QString, std::optional<QString>>(
            QString(), QString::fromLatin1(QT_TRANSLATE_NOOP("Log", "it is longer than any video")));
    };
    long long h = 0, m = 0, s = 0;
    if (const auto match = hms.match(text); match.hasMatch()) {
        if (!unicode_digits_to_int(match.captured(1), h) || !unicode_digits_to_int(match.captured(2), m)
            || !unicode_digits_to_int(match.captured(3), s))
            return out_of_range();
    } else if (const auto match = ms.match(text); match.hasMatch()) {
        if (!unicode_digits_to_int(match.captured(1), m) || !unicode_digits_to_int(match.captured(2), s))
            return out_of_range();
    } else if (const auto match = seconds.match(text); match.hasMatch()) {
        // Keep only ASCII so that "1.2.3" or "." fail the conversion as a number.
        QString number;
        for (const uint code : match.captured(1).toUcs4()) {
            const int digit = QChar::digitValue(char32_t(code));
            number += digit >= 0 ? QChar(u'0' + digit) : QChar(u'.');
        }
        bool ok = false;
        const double value = number.count(u'.') <= 1 && number != QLatin1String(".") ? number.toDouble(&ok) : 0.0;
        if (!ok || !std::isfinite(value))
            return { QString(),
                QString::fromLatin1(QT_TRANSLATE_NOOP("Log", "it is not a number of seconds")) };
        // Far beyond any video; the whole seconds would not fit the integer below.
        if (value >= 9.0e18)
            return out_of_range();
        const long long total = static_cast<long long>(std::nearbyint(value)); // a half goes to the even side
        h = total / 3600;
        m = (total % 3600) / 60;
        s = total % 60;
    } else {
        return {QString(), std::nullopt};
    }
    return {two_digits(h) + two_digits(m) + two_digits(s), std::nullopt};
}

QString sanitize_name_part(const std::optional<QString> &text)
{
    if (!text)
        return QString();
    QString result;
    result.reserve(text->size());
    for (const QChar c : *text) {
        const char16_t u = c.unicode();
        if (u == u' ')
            result += u'-';
        else if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
                 || u == u'-' || (u >= 0x4E00 && u <= 0x9FFF))
            result += c;
    }
    return result;
}

QString strip_folder_date_prefix(const std::optional<QString> &folder_name)
{
    static const QRegularExpression date_prefix = unicode_regex(QStringLiteral("^\\d{8}"));
    const QString name = folder_name.value_or(QString());
    const QRegularExpressionMatch match = date_prefix.match(name);
    if (!match.hasMatch())
        return name;
    QString rest = name.mid(match.capturedLength(0));
    if (rest.startsWith(kPieceSeparator))
        rest = rest.mid(3);
    else if (rest.startsWith(u'_'))
        rest = rest.mid(1);
    int i = 0;
    while (i < rest.size() && rest.at(i) == u'_')
        ++i;
    return rest.mid(i);
}

std::pair<QString, QString> parse_folder_location_activity(const QString &folder_name)
{
    const QStringList pieces = strip_folder_date_prefix(folder_name).split(kPieceSeparator);
    const QString location = sanitize_name_part(pieces.value(0));
    const QString moment = pieces.size() >= 2 ? sanitize_name_part(pieces.at(1)) : QString();
    return {location, moment};
}

QString parse_city_name(const QString &folder_name)
{
    return parse_folder_location_activity(folder_name).first;
}

QString fallback_manual_date_event(const QString &folder_name)
{
    return parse_city_name(folder_name);
}

long long compute_fallback_start_index(long long max_real_index, int daily_index_digits, long long block)
{
    if (block <= 0)
        block = 100;
    if (max_real_index <= 0)
        return 1;
    const long long candidate = (max_real_index / block + 1) * block;
    const int width = std::max(1, daily_index_digits);
    // Widths beyond 18 digits never limit a real index.
    const long long limit = width >= 18 ? std::numeric_limits<long long>::max()
                                        : static_cast<long long>(std::pow(10.0, width)) - 1;
    return candidate > limit ? max_real_index + 1 : candidate;
}

std::optional<QString> resolve_conflict_dst(
    const QString &dst, const QSet<QString> &reserved_norms, const QString &conflict_policy)
{
    if (conflict_policy.trimmed().toLower() != QLatin1String("unique_suffix"))
        return std::nullopt;
    const QString folder = parent_path(dst);
    const auto [stem, extension] = split_ext(base_name(dst));
    for (int counter = 1; counter <= 9999; ++counter) {
        const QString name = stem + QStringLiteral("__DUP") + QString::number(counter) + extension;
        const QString candidate = folder.isEmpty() || is_separator(folder.back(), current_platform())
            ? folder + name
            : folder + QDir::separator() + name;
        if (reserved_norms.contains(norm_path(candidate)))
            continue;
        if (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink())
            continue;
        return candidate;
    }
    return std::nullopt;
}

} // namespace naming
