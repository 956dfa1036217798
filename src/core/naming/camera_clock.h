#pragma once

#include "records/app_types.h"
#include "records/local_date_time.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A camera as its files name it, and the correction of its clock: a signed number of seconds added
// to every capture time read from that camera's files before they are named.

// The tags that name a file's camera, as the metadata holds them (empty when absent).
struct CameraTags {
    QString make;
    QString model;
    QString serial;
};

// The name of files that carry neither make nor model. It is also their key in the settings.
QString unknown_camera_name();

// The model, with the make in front when the model does not already start with the make's first
// word ("Apple" + "iPhone 12"; "NIKON CORPORATION" + "NIKON D5100" stays "NIKON D5100").
QString camera_model_name(const CameraTags &tags);

// One name per entry of `tags`, in their order: the model name, followed by the body's serial
// number ("Canon EOS 40D (1234567)") only where files of one model carry different serials.
QStringList camera_names(const QList<CameraTags> &tags);

// Reads "[+|-]H:MM[:SS]" (any number of hours): "+1:03:12", "-0:04", "49:00". On bad text, returns
// nothing and says why in English in `error`.
std::optional<qint64> parse_clock_correction(const QString &text, QString *error = nullptr);

// The largest correction taken, in seconds: far beyond any clock's error, and never near an overflow.
qint64 max_clock_correction_seconds();

// The form parse_clock_correction() reads: a sign always, seconds only when not zero.
QString format_clock_correction(qint64 seconds);

// Reads one "CAMERA=CORRECTION" option. The camera is everything before the last '='.
struct ClockOption {
    QString camera;
    qint64 seconds = 0;
};
std::optional<ClockOption> parse_clock_option(const QString &text, QString *error = nullptr);

// The corrections in effect for one run: those given for this run win over the saved ones.
QHash<QString, qint64> merged_clock_corrections(
    const QHash<QString, qint64> &saved, const QList<ClockOption> &given);

// The tags of `record` that name its camera.
CameraTags camera_tags(const FileInfo &record);

// One camera of a selection: its files and their first and last capture time as read (after the
// time-zone offset, before any clock correction).
struct CameraFiles {
    QString name;
    int files = 0;
    LocalDateTime first;
    LocalDateTime last;
    qint64 clock_seconds = 0; // the correction in effect for it, 0 for none
};

// The cameras of `records` (each record counted once), in the order of their first capture time,
// with the corrections of `corrections` that name them. `names`, when given, receives each record's
// camera name.
QList<CameraFiles> cameras_of(const FileInfoList &records, const QHash<QString, qint64> &corrections,
    QHash<const FileInfo *, QString> *names = nullptr);

// The correction that makes `other`'s camera read the moment `reference`'s camera read, for two
// files showing one moment; `reference_seconds` is the correction already in effect for the
// reference's camera, so that the other camera joins its corrected time.
qint64 matching_clock_correction(
    const LocalDateTime &reference, qint64 reference_seconds, const LocalDateTime &other);
