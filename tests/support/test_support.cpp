#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

QString isolate_home()
{
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vellamorine-home-XXXXXX"));
    const QString path = home.path();
    qputenv("HOME", path.toUtf8());
    qputenv("RENAME_MEDIA_CONFIG_PATH", (path + QStringLiteral("/rename_media_config.json")).toUtf8());
    qunsetenv("RENAME_MEDIA_GUI_CONFIG");
    qunsetenv("RENAME_MEDIA_PORTABLE");
    return path;
}

QString write_file(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write test file %s", qPrintable(path));
    return QFileInfo(path).absoluteFilePath();
}

QString corpus_dir()
{
    const QString from_env = qEnvironmentVariable("VELLAMORINE_CORPUS_DIR");
    for (const QString &candidate : {from_env, QStringLiteral("/work/shared/corpus")}) {
        if (!candidate.isEmpty() && QFileInfo(candidate).isDir())
            return candidate;
    }
    return QString();
}

QStringList list_names(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QByteArray read_all(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList folder_state(const QString &folder)
{
    QStringList state;
    for (const QString &name : list_names(folder))
        state << name + u'=' + QString::fromUtf8(read_all(QDir(folder).filePath(name)));
    return state;
}

QStringList unstamped(const QStringList &lines)
{
    static const QRegularExpression stamp(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\] "));
    QStringList result;
    for (const QString &line : lines)
        result << QString(line).remove(stamp);
    return result;
}
