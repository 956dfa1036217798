// Which disks give their files a trusted identity for the metadata cache: those whose file system
// keeps a status-change time that a write moves. FAT, exFAT and FUSE file systems do not; a type
// not known either way is probed once per device.
#include "cache/file_stamp.h"
#include "card_mount.h"
#include "test_support.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

long g_type = 0;
int g_type_asked = 0;
long seam_type(const QByteArray &)
{
    ++g_type_asked;
    return g_type;
}

std::optional<bool> g_probe_answer;
int g_probe_asked = 0;
std::optional<bool> seam_probe(const QByteArray &folder)
{
    ++g_probe_asked;
    if (!QFileInfo(QFile::decodeName(folder)).isDir())
        qFatal("the probe was not handed a folder");
    return g_probe_answer;
}

} // namespace

class TestFileStamp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { isolate_home(); }
    void file_system_types_data();
    void file_system_types();
    void probe_on_real_disks();
};

void TestFileStamp::file_system_types_data()
{
    QTest::addColumn<qlonglong>("type");
    QTest::addColumn<int>("probe_answer"); // 1 kept, 0 not kept, -1 cannot probe
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("probed");

    QTest::newRow("ext4") << qlonglong(0xEF53) << 0 << true << false;
    QTest::newRow("xfs") << qlonglong(0x58465342) << 0 << true << false;
    QTest::newRow("btrfs") << qlonglong(0x9123683E) << 0 << true << false;
    QTest::newRow("tmpfs") << qlonglong(0x01021994) << 0 << true << false;
    QTest::newRow("nfs") << qlonglong(0x6969) << 0 << true << false;
    QTest::newRow("vfat") << qlonglong(0x4D44) << 1 << false << false;
    QTest::newRow("exfat") << qlonglong(0x2011BAB0) << 1 << false << false;
    QTest::newRow("fuseblk (exfat-fuse, ntfs-3g), fuse.sshfs")
        << qlonglong(0x65735546) << 1 << false << false;
    QTest::newRow("unknown type, the probe sees the time move") << qlonglong(0x12345678) << 1 << true << true;
    QTest::newRow("unknown type, the time stays") << qlonglong(0x12345678) << 0 << false << true;
    QTest::newRow("unknown type, no file can be made to probe")
        << qlonglong(0x12345678) << -1 << false << true;
    QTest::newRow("statfs failed") << qlonglong(0) << 0 << false << true;
}

void TestFileStamp::file_system_types()
{
    QFETCH(qlonglong, type);
    QFETCH(int, probe_answer);
    QFETCH(bool, trusted);
    QFETCH(bool, probed);
    QTemporaryDir dir;
    const QString first = write_file(dir.filePath(QStringLiteral("a/IMG_1.JPG")));
    const QString second = write_file(dir.filePath(QStringLiteral("b/IMG_2.JPG")));
    g_type = long(type);
    g_probe_answer = probe_answer < 0 ? std::nullopt : std::optional<bool>(probe_answer == 1);
    g_type_asked = 0;
    g_probe_asked = 0;
    cache::set_file_system_type_probe(seam_type);
    cache::set_status_change_probe(seam_probe);
    const auto restore = qScopeGuard([] {
        cache::set_file_system_type_probe(nullptr);
        cache::set_status_change_probe(nullptr);
    });

    QCOMPARE(file_stamp(first).has_value(), trusted);
    const QList<OwnStamp> stamps = file_stamps({ first, second });
    QCOMPARE(stamps.at(0).stamp.has_value(), trusted);
    QCOMPARE(stamps.at(1).stamp.has_value(), trusted);
    QCOMPARE(stamp_after_rename(second).has_value(), trusted);
    // Asked once for the device, whatever the number of files and folders.
    QCOMPARE(g_type_asked, 1);
    QCOMPARE(g_probe_asked, probed ? 1 : 0);
}

// The real probe: the disk of the temporary folder keeps the time; a read-only view of it cannot
// be probed; an exFAT card mounted through FUSE is refused by its type alone, and its own time
// does not move as a kept one does. The probe leaves nothing behind.
void TestFileStamp::probe_on_real_disks()
{
    QTemporaryDir dir;
    write_file(dir.filePath(QStringLiteral("IMG_1.JPG")));
    QCOMPARE(cache::probe_status_change_time(QFile::encodeName(dir.path())), std::optional<bool>(true));
    QCOMPARE(list_names(dir.path()), QStringList { QStringLiteral("IMG_1.JPG") });
    QCOMPARE(cache::probe_status_change_time(QFile::encodeName(dir.filePath(QStringLiteral("gone")))),
        std::optional<bool>());

    ReadOnlyView view(dir.path());
    if (view.ok())
        QCOMPARE(cache::probe_status_change_time(QFile::encodeName(view.path())), std::optional<bool>());

    CardMount card;
    if (!card.mount())
        QSKIP(qPrintable(QStringLiteral("no card can be mounted here: ") + card.why_not()));
    const QString on_card = write_file(QDir(card.path()).filePath(QStringLiteral("DCIM/IMG_2.JPG")));
    QVERIFY(!file_stamp(on_card));
    QVERIFY(!file_stamps({ on_card }).at(0).stamp);
    QCOMPARE(cache::probe_status_change_time(QFile::encodeName(card.path() + QStringLiteral("/DCIM"))),
        std::optional<bool>(false));
    QCOMPARE(list_names(card.path() + QStringLiteral("/DCIM")), QStringList { QStringLiteral("IMG_2.JPG") });
}

QTEST_GUILESS_MAIN(TestFileStamp)
#include "test_file_stamp.moc"
