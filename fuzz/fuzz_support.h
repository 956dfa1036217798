#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// Shared pieces of the fuzz targets: the input as bytes, split into fields, and a scratch file.
namespace fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// Fields separated by the unit separator byte 0x1F; missing fields are empty.
inline QList<QByteArray> fields(const QByteArray &input, int count)
{
    QList<QByteArray> parts = input.split('\x1f');
    while (parts.size() < count)
        parts.append(QByteArray());
    return parts;
}

// A scratch folder of this fuzzing process under the temporary folder, removed when it exits.
inline QString scratch_folder()
{
    struct Folder {
        QString path = QDir::tempPath() + QStringLiteral("/vellamorine-fuzz-%1").arg(::getpid());
        Folder() { QDir().mkpath(path); }
        ~Folder() { QDir(path).removeRecursively(); }
    };
    static const Folder folder;
    return folder.path;
}

// A file in the scratch folder (relative name, folders made as needed), rewritten for every input.
inline QString scratch_file(const QString &name, const QByteArray &content)
{
    const QString path = scratch_folder() + u'/' + name;
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    return path;
}

// A broken invariant: stop the run so libFuzzer keeps the input.
[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

} // namespace fuzz
